#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/keys.hpp"

namespace trevanox {

// How the terminal's bytes are to be read, as the Terminal finds it.
struct KeyDecoderSetup {
  // The terminal's own key strings (terminfo), each led by ESC. They are
  // matched before the common forms.
  std::vector<std::pair<std::string, KeyCode>> terminalKeys;
  // Bytes 128-255 in an 8-bit locale: the code page 437 byte of the
  // character the locale makes of each, or -1 where there is none. Without
  // a table those bytes are UTF-8.
  std::optional<std::array<std::int16_t, 128>> singleByte;
  // Bytes the terminal's erase key may send besides 127 and 8 (its
  // settings' erase character, terminfo's backspace key): Backspace too.
  std::string eraseBytes;
};

// Turns terminal input, fed a byte at a time, into KeyCodes: one key per
// escape sequence (CSI, SS3, ESC + a character), a character per decodable
// byte sequence, nothing for bytes that are no character. What the terminal
// sends on its own (OSC, DCS, APC, PM and SOS strings, mouse and focus
// reports) gives no key at all, nor do Ctrl-C, Ctrl-\ and Ctrl-Z should
// their bytes arrive. A bracketed paste gives its characters marked as
// pasted, without line ends or other control bytes. A lone ESC stays held
// until the next byte or until the escape delay passes (expire()).
class KeyDecoder {
 public:
  // Longest sequence kept whole; a longer CSI is one key and its remaining
  // parameter bytes are skipped.
  static constexpr std::size_t kMaxSequence = 32;
  // Longest rest of a string held after a pause cut it short; a string
  // itself is swallowed to its terminator, however long.
  static constexpr std::size_t kMaxString = 64 * 1024;

  explicit KeyDecoder(KeyDecoderSetup setup = {});

  void feed(std::uint8_t byte);
  void feed(std::string_view bytes);

  // The escape delay passed with no byte: what is held counts as complete
  // (a lone ESC is Esc, ESC ESC two of them, a cut-off sequence one
  // extended key, a cut-off character nothing, a string or paste ended).
  void expire();

  // The next decoded key, if any.
  std::optional<KeyCode> nextKey();
  // The key nextKey() gave last came from a paste: text, not an answer.
  bool lastKeyPasted() const { return lastPasted_; }

  // Bytes are held for a sequence or character not yet complete; the
  // caller reads on only for the escape delay before calling expire().
  bool waiting() const { return !held_.empty() || skipping_ || mode_ != Mode::Keys; }
  // More than a lone ESC (or ESC ESC) has come: a sequence, string or
  // paste under way, which a slow link may have split; worth a longer wait.
  bool midSequence() const;

  // Forgets held bytes and keys not yet taken (type-ahead thrown away).
  void reset();

 private:
  // Tail: after a pause cut a report or a string short, the bytes that
  // follow are held until they show themselves its rest (a final byte, a
  // terminator: dropped) or typing (anything else, or another pause: keys).
  enum class Mode { Keys, String, Paste, Tail };
  enum class Tail { Sequence, String };
  struct Ready {
    KeyCode key;
    bool pasted;
  };

  void startByte(std::uint8_t byte);
  void pasteByte(std::uint8_t byte);
  void continueCharacter(std::uint8_t byte);
  void continueString(std::uint8_t byte);
  void continuePaste(std::uint8_t byte);
  void startC1(std::uint32_t control);
  void resolveSequence();
  void takeSequence(std::size_t length, bool complete);
  void endString();
  void startTail(Tail kind);
  void continueTail(std::uint8_t byte);
  void releaseTail();
  void emit(KeyCode key);
  std::optional<KeyCode> terminalKey(std::string_view sequence) const;
  bool terminalKeyContinues(std::string_view sequence) const;
  KeyCode sequenceKey(std::string_view sequence) const;

  KeyDecoderSetup setup_;
  std::string held_;  // ESC and what followed, or the start of a UTF-8 character
  bool skipping_ = false;
  Mode mode_ = Mode::Keys;
  std::size_t stringLength_ = 0;
  bool stringEsc_ = false;  // ESC inside a string: ST (ESC and a backslash) if a backslash follows
  bool stringC2_ = false;   // UTF-8's first byte of ST (C2 9C) inside a string
  std::size_t pasteEndMatched_ = 0;
  Tail tailKind_ = Tail::Sequence;
  std::string tail_;
  std::deque<Ready> ready_;
  bool lastPasted_ = false;
};

}  // namespace trevanox
