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
  // The bytes the terminal's erase key may send (its settings' erase
  // character, terminfo's backspace key): Backspace, as 8 always is.
  std::string eraseBytes = "\x7f";
};

// Turns terminal input, fed a byte at a time, into KeyCodes: one key per
// escape sequence (CSI, SS3, ESC + a character), a character per decodable
// byte sequence, nothing for bytes that are no character. A lone ESC stays
// held until the next byte or until the escape delay passes (expire()).
class KeyDecoder {
 public:
  // Longest sequence kept whole; a longer CSI is one key and its remaining
  // parameter bytes are skipped.
  static constexpr std::size_t kMaxSequence = 32;

  explicit KeyDecoder(KeyDecoderSetup setup = {});

  void feed(std::uint8_t byte);
  void feed(std::string_view bytes);

  // The escape delay passed with no byte: what is held counts as complete
  // (a lone ESC is Esc, a cut-off sequence one extended key, a cut-off
  // character nothing).
  void expire();

  // The next decoded key, if any.
  std::optional<KeyCode> nextKey();

  // Bytes are held for a sequence or character not yet complete; the
  // caller reads on only for the escape delay before calling expire().
  bool waiting() const { return !held_.empty() || skipping_; }

  // Forgets held bytes and keys not yet taken (type-ahead thrown away).
  void reset();

 private:
  void startByte(std::uint8_t byte);
  void continueCharacter(std::uint8_t byte);
  void resolveSequence();
  void takeSequence(std::size_t length, bool complete);
  void emit(KeyCode key);
  std::optional<KeyCode> terminalKey(std::string_view sequence) const;
  bool terminalKeyContinues(std::string_view sequence) const;
  KeyCode sequenceKey(std::string_view sequence) const;

  KeyDecoderSetup setup_;
  std::string held_;  // ESC and what followed, or the start of a UTF-8 character
  bool skipping_ = false;
  std::deque<KeyCode> ready_;
};

}  // namespace trevanox
