#include "console/key_decoder.hpp"

#include <algorithm>

#include "text/code_page.hpp"
#include "text/utf8.hpp"

namespace trevanox {

namespace {

constexpr char kEscByte = '\x1b';

bool isParameter(unsigned char c) { return c >= 0x30 && c <= 0x3F; }
bool isIntermediate(unsigned char c) { return c >= 0x20 && c <= 0x2F; }
bool isFinal(unsigned char c) { return c >= 0x40 && c <= 0x7E; }
// Where the escape sequence at the start of `seq` ends. `length` counts
// the sequence's bytes when it is complete, and the bytes before the one
// that broke it when it is broken.
struct Scan {
  enum Kind { Incomplete, Complete, Broken } kind;
  std::size_t length;
};

Scan scanSequence(std::string_view seq, bool utf8) {
  const auto at = [&](std::size_t i) { return static_cast<unsigned char>(seq[i]); };
  const std::size_t size = seq.size();
  if (size < 2) {
    return {Scan::Incomplete, 0};
  }
  std::size_t i = 1;
  if (seq[1] == kEscByte) {
    // ESC ESC: Alt with the sequence that follows, else two Esc presses:
    // the first is Esc on its own, the second is read afresh.
    if (size < 3) {
      return {Scan::Incomplete, 0};
    }
    if (seq[2] != '[' && seq[2] != 'O') {
      return {Scan::Complete, 1};
    }
    i = 2;
  }
  if (seq[i] == '[') {
    std::size_t j = i + 1;
    if (j < size && seq[j] == '[') {
      // The Linux console's F1-F5: ESC [ [ and one letter.
      if (j + 1 == size) {
        return {Scan::Incomplete, 0};
      }
      return isFinal(at(j + 1)) ? Scan{Scan::Complete, j + 2} : Scan{Scan::Broken, j + 1};
    }
    const std::size_t parametersStart = j;
    if (j < size && seq[j] == 'M') {
      // An X10 mouse report: ESC [ M and three bytes of any value; with
      // UTF-8 coordinates (mode 1005) a value past 127 takes two bytes.
      std::size_t end = j + 1;
      for (int value = 0; value < 3; ++value) {
        if (end >= size) {
          return {Scan::Incomplete, 0};
        }
        const bool lead = utf8 && at(end) >= 0xC2 && at(end) <= 0xDF;
        if (lead && end + 1 >= size) {
          return {Scan::Incomplete, 0};
        }
        end += lead && isUtf8Continuation(at(end + 1)) ? 2 : 1;
      }
      return end <= size ? Scan{Scan::Complete, end} : Scan{Scan::Incomplete, 0};
    }
    while (j < size && isParameter(at(j))) {
      ++j;
    }
    // rxvt's Shift forms end in '$', which is an intermediate byte in the
    // standard grammar: ESC [ 2 $ is Shift-Ins, nothing follows.
    if (j < size && seq[j] == '$' && j > parametersStart &&
        std::all_of(seq.begin() + static_cast<std::ptrdiff_t>(parametersStart),
                    seq.begin() + static_cast<std::ptrdiff_t>(j),
                    [](char c) { return c >= '0' && c <= '9'; })) {
      return {Scan::Complete, j + 1};
    }
    while (j < size && isIntermediate(at(j))) {
      ++j;
    }
    if (j == size) {
      return {Scan::Incomplete, 0};
    }
    return isFinal(at(j)) ? Scan{Scan::Complete, j + 1} : Scan{Scan::Broken, j};
  }
  if (seq[i] == 'O') {
    // SS3 and one byte; some terminals put a modifier digit in between.
    std::size_t j = i + 1;
    while (j < size && isParameter(at(j))) {
      ++j;
    }
    if (j == size) {
      return {Scan::Incomplete, 0};
    }
    return at(j) >= 0x20 && at(j) <= 0x7E ? Scan{Scan::Complete, j + 1} : Scan{Scan::Broken, j};
  }
  // ESC and one character: an Alt key. A UTF-8 character is taken whole.
  const int extra = utf8 ? utf8ContinuationCount(at(1)) : -1;
  if (extra <= 0) {
    return {Scan::Complete, 2};
  }
  for (std::size_t j = 2; j < 2 + static_cast<std::size_t>(extra); ++j) {
    if (j == size) {
      return {Scan::Incomplete, 0};
    }
    if (!isUtf8Continuation(at(j))) {
      return {Scan::Broken, j};
    }
  }
  return {Scan::Complete, 2 + static_cast<std::size_t>(extra)};
}

// The keys that have PC codes, and those codes with Shift, Ctrl and Alt
// (scan codes; 0 where the PC has none). Shift leaves the grey keys as they
// are, as the PC's BIOS does; Alt counts before Ctrl, Ctrl before Shift.
enum Base {
  kUpKey,
  kDownKey,
  kRightKey,
  kLeftKey,
  kHomeKey,
  kEndKey,
  kInsKey,
  kDelKey,
  kPgUpKey,
  kPgDnKey,
  kCentreKey,
  kBackTabKey,
  kF1Key,  // F1..F12 follow
};
constexpr int kBaseCount = kF1Key + 12;
constexpr std::array<std::array<std::uint8_t, 4>, kBaseCount> kPcCodes = {{
    {72, 72, 141, 152},  // Up
    {80, 80, 145, 160},  // Down
    {77, 77, 116, 157},  // Right
    {75, 75, 115, 155},  // Left
    {71, 71, 119, 151},  // Home
    {79, 79, 117, 159},  // End
    {82, 82, 146, 162},  // Ins
    {83, 83, 147, 163},  // Del
    {73, 73, 132, 153},  // PgUp
    {81, 81, 118, 161},  // PgDn
    {76, 76, 143, 0},    // keypad centre
    {15, 15, 0, 0},      // Shift-Tab
    {59, 84, 94, 104},  {60, 85, 95, 105},  {61, 86, 96, 106},    {62, 87, 97, 107},
    {63, 88, 98, 108},  {64, 89, 99, 109},  {65, 90, 100, 110},   {66, 91, 101, 111},
    {67, 92, 102, 112}, {68, 93, 103, 113}, {133, 135, 137, 139}, {134, 136, 138, 140},
}};

constexpr int kShift = 1;
constexpr int kAlt = 2;
constexpr int kCtrl = 4;

// `modifiers`: xterm's bits (1 Shift, 2 Alt, 4 Ctrl, 8 and up Meta and
// the like, which the PC lacks).
KeyCode pcKey(int base, int modifiers) {
  if (base < 0) {
    return keys::kNone;  // no key of the PC's keyboard: a report, or a key it lacks
  }
  if ((modifiers & ~(kShift | kAlt | kCtrl)) != 0) {
    return keys::kOtherExtended;  // a PC key held with Meta, Super or the like
  }
  const int column = (modifiers & kAlt)     ? 3
                     : (modifiers & kCtrl)  ? 2
                     : (modifiers & kShift) ? 1
                                            : 0;
  const int code = kPcCodes[static_cast<std::size_t>(base)][static_cast<std::size_t>(column)];
  return code != 0 ? static_cast<KeyCode>(-code) : keys::kOtherExtended;
}

// ESC [ n ~ (and rxvt's $ ^ @ forms).
int tildeBase(int n) {
  static constexpr std::array<int, 9> kEditing = {-1,       kHomeKey, kInsKey,  kDelKey, kEndKey,
                                                  kPgUpKey, kPgDnKey, kHomeKey, kEndKey};
  if (n >= 1 && n <= 8) {
    return kEditing[static_cast<std::size_t>(n)];
  }
  if (n >= 11 && n <= 15) {
    return kF1Key + (n - 11);
  }
  if (n >= 17 && n <= 21) {
    return kF1Key + 5 + (n - 17);
  }
  if (n == 23 || n == 24) {
    return kF1Key + 10 + (n - 23);
  }
  return -1;
}

// The final letter of ESC [ ... x or ESC O ... x.
int letterBase(char c) {
  switch (c) {
    case 'A':
      return kUpKey;
    case 'B':
      return kDownKey;
    case 'C':
      return kRightKey;
    case 'D':
      return kLeftKey;
    case 'H':
      return kHomeKey;
    case 'F':
      return kEndKey;
    case 'E':
    case 'G':  // the Linux console's keypad 5
      return kCentreKey;
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
      return kF1Key + (c - 'P');
    case 'Z':
      return kBackTabKey;
    default:
      return -1;
  }
}

// rxvt's a-d: Up, Down, Right, Left with Shift (CSI) or Ctrl (SS3).
int rxvtArrowBase(char c) { return c >= 'a' && c <= 'd' ? kUpKey + (c - 'a') : -1; }

// Numbers of a parameter string ("1;5"); an empty field is -1. Nothing
// when it holds bytes that are no digits or separators.
std::optional<std::vector<int>> parseParameters(std::string_view text) {
  std::vector<int> out;
  if (text.empty()) {
    return out;
  }
  int value = -1;
  bool inSubParameter = false;
  for (char c : text) {
    if (c == ';') {
      out.push_back(value);
      value = -1;
      inSubParameter = false;
    } else if (c == ':') {
      inSubParameter = true;  // only the main value counts
    } else if (c >= '0' && c <= '9') {
      if (!inSubParameter) {
        value = std::min((value < 0 ? 0 : value) * 10 + (c - '0'), 9999);
      }
    } else {
      return std::nullopt;
    }
  }
  out.push_back(value);
  return out;
}

// xterm's modifier parameter: 1 + the modifier bits.
int modifierBits(int parameter) { return parameter > 1 ? parameter - 1 : 0; }

KeyCode csiKey(std::string_view body, int extraModifiers) {
  // body: ESC [ ... final
  if (body.size() == 4 && body[2] == '[') {
    const char c = body[3];
    return c >= 'A' && c <= 'E' ? pcKey(kF1Key + (c - 'A'), extraModifiers) : keys::kNone;
  }
  const char final = body.back();
  if (body.size() >= 6 && body[2] == 'M') {
    return keys::kNone;  // an X10 mouse report, its values one or two bytes
  }
  if ((final == 'M' || final == 'm') && body[2] == '<') {
    return keys::kNone;  // an SGR mouse report
  }
  if ((final == 'I' || final == 'O') && body.size() == 3) {
    return keys::kNone;  // focus in and out
  }
  const auto params = parseParameters(body.substr(2, body.size() - 3));
  if (!params) {
    // Private markers and intermediates: device attributes (CSI ? 1;2 c,
    // CSI > 0;276;0 c), mode reports (CSI ? 2004;1 $ y), keyboard protocol
    // replies (CSI ? 0 u). Terminals send them, not keys.
    return keys::kNone;
  }
  const std::vector<int>& p = *params;
  if (final == 'M' && p.size() == 3) {
    return keys::kNone;  // an urxvt mouse report
  }
  switch (final) {
    case '~':
    case '$':
    case '^':
    case '@': {
      if (p.empty() || p.size() > 2 || (final != '~' && p.size() != 1)) {
        return keys::kNone;
      }
      int modifiers = p.size() == 2 ? modifierBits(p[1]) : 0;
      modifiers |= final == '$' ? kShift : final == '^' ? kCtrl : final == '@' ? kCtrl | kShift : 0;
      return pcKey(tildeBase(p[0]), modifiers | extraModifiers);
    }
    default:
      break;
  }
  if (const int base = rxvtArrowBase(final); base >= 0) {
    return p.empty() ? pcKey(base, kShift | extraModifiers) : keys::kNone;
  }
  // A cursor position report, CSI row ; column R, has the shape of a
  // modified F3 (CSI 1 ; 5 R is Ctrl-F3 or the cursor at row 1, column 5).
  // Any program on the terminal may ask for one, so the shape is a report;
  // F3 with modifiers still comes as SS3 or CSI 13 ; m ~.
  if (final == 'R' && !p.empty()) {
    return keys::kNone;
  }
  const int base = letterBase(final);
  if (base < 0) {
    return keys::kNone;  // window reports (CSI 8 ; 25 ; 80 t) and the like
  }
  if (p.empty()) {
    return pcKey(base, extraModifiers);
  }
  if (p.size() == 2 && p[0] == 1) {
    return pcKey(base, modifierBits(p[1]) | extraModifiers);
  }
  return keys::kNone;
}

KeyCode ss3Key(std::string_view body, int extraModifiers) {
  // body: ESC O ... final
  const char final = body.back();
  const auto params = parseParameters(body.substr(2, body.size() - 3));
  if (!params || params->size() > 2) {
    return keys::kNone;
  }
  const int modifiers = (params->empty() ? 0 : modifierBits(params->back())) | extraModifiers;
  // The keypad in application mode sends its characters this way.
  static constexpr std::string_view kKeypad = "*+,-./0123456789";
  KeyCode character = 0;
  if (final >= 'j' && final <= 'y') {
    character = static_cast<KeyCode>(kKeypad[static_cast<std::size_t>(final - 'j')]);
  } else if (final == 'M') {
    character = keys::kEnter;
  } else if (final == 'I') {
    character = keys::kTab;
  } else if (final == 'X') {
    character = '=';
  } else if (final == ' ') {
    character = ' ';
  }
  if (character != 0) {
    return modifiers == 0 ? character : keys::kOtherExtended;
  }
  if (const int base = rxvtArrowBase(final); base >= 0) {
    return params->empty() ? pcKey(base, kCtrl | extraModifiers) : keys::kNone;
  }
  const int base = letterBase(final);
  return base >= 0 && base != kBackTabKey ? pcKey(base, modifiers) : keys::kNone;
}

// The 8-bit forms of CSI, SS3 and the string openers, with the character
// that follows ESC in their 7-bit forms.
std::optional<char> c1Introducer(std::uint32_t control) {
  switch (control) {
    case 0x9B:  // CSI
    case 0x8F:  // SS3
    case 0x90:  // DCS
    case 0x9D:  // OSC
    case 0x9E:  // PM
    case 0x9F:  // APC
    case 0x98:  // SOS
      return static_cast<char>(control - 0x40);
    default:
      return std::nullopt;
  }
}

// ESC and one of these opens a string the terminal sends (a reply to a
// query, a title): OSC, DCS, APC, PM, SOS.
bool opensString(char c) { return c == ']' || c == 'P' || c == '_' || c == '^' || c == 'X'; }

constexpr std::string_view kPasteStart = "\x1b[200~";
constexpr std::string_view kPasteEnd = "\x1b[201~";
constexpr std::uint8_t kBel = 0x07;
constexpr std::uint8_t kCan = 0x18;
constexpr std::uint8_t kSub = 0x1A;
constexpr std::uint8_t kStringTerminator = 0x9C;

// Ctrl-C, Ctrl-\ and Ctrl-Z are signals; their bytes, should they come
// (ISIG off, a terminal that sends them as text), are no keys.
bool isSignalByte(std::uint8_t byte) { return byte == 0x03 || byte == 0x1C || byte == 0x1A; }

}  // namespace

KeyDecoder::KeyDecoder(KeyDecoderSetup setup) : setup_(std::move(setup)) {
  // A terminal key shaped like a cursor report (ESC [ 1 ; 2 R, Shift-F3 in
  // some descriptions) would let a report be that key.
  std::erase_if(setup_.terminalKeys, [](const auto& entry) {
    const std::string_view bytes = entry.first;
    const bool reportShaped = bytes.size() > 3 && bytes.starts_with("\x1b[") &&
                              bytes.back() == 'R' &&
                              bytes.find_first_not_of("0123456789;", 2) == bytes.size() - 1;
    return bytes.size() < 2 || bytes[0] != kEscByte || reportShaped;
  });
}

void KeyDecoder::feed(std::string_view bytes) {
  for (char c : bytes) {
    feed(static_cast<std::uint8_t>(c));
  }
}

void KeyDecoder::feed(std::uint8_t byte) {
  if (mode_ == Mode::String) {
    continueString(byte);
    return;
  }
  if (mode_ == Mode::Paste) {
    continuePaste(byte);
    return;
  }
  if (mode_ == Mode::Tail) {
    continueTail(byte);
    return;
  }
  if (skipping_) {
    // The rest of an over-long CSI: its parameters up to the final byte.
    if (byte >= 0x20 && byte <= 0x3F) {
      return;
    }
    skipping_ = false;
    if (isFinal(byte)) {
      return;
    }
  }
  if (held_.empty()) {
    startByte(byte);
  } else if (held_[0] != kEscByte) {
    continueCharacter(byte);
  } else {
    held_.push_back(static_cast<char>(byte));
    resolveSequence();
  }
}

bool KeyDecoder::midSequence() const {
  if (mode_ != Mode::Keys || skipping_) {
    return true;
  }
  return held_.size() >= 2 && held_[0] == kEscByte && held_ != "\x1b\x1b";
}

void KeyDecoder::startByte(std::uint8_t byte) {
  if (byte == kEscByte) {
    held_.push_back(kEscByte);
    return;
  }
  if (byte < 0x80) {
    // DEL and ^H are Backspace whatever the terminal's erase character is.
    if (byte == 0x7F || byte == 0x08 ||
        setup_.eraseBytes.find(static_cast<char>(byte)) != std::string::npos) {
      emit(keys::kBackspace);
    } else if (byte != 0 && !isSignalByte(byte)) {  // Ctrl-Space: the PC has no such key
      emit(static_cast<KeyCode>(byte));
    }
    return;
  }
  if (setup_.singleByte) {
    const std::int16_t ch = (*setup_.singleByte)[byte - 0x80];
    if (ch >= 0x20) {
      emit(ch);
    } else if (c1Introducer(byte)) {
      startC1(byte);  // the locale reads it as a C1 control
    }
    return;
  }
  if (utf8ContinuationCount(byte) > 0) {
    held_.push_back(static_cast<char>(byte));
  } else if (c1Introducer(byte)) {
    // No UTF-8 at all: a terminal sending 8-bit controls.
    startC1(byte);
  }
  // Any other byte starts no UTF-8 character and is dropped.
}

// A character of a paste: text only, so no line end or control byte of it
// can answer a prompt.
void KeyDecoder::pasteByte(std::uint8_t byte) {
  if (byte < 0x80) {
    if (byte >= 0x20 && byte != 0x7F) {
      emit(static_cast<KeyCode>(byte));
    }
    return;
  }
  if (setup_.singleByte) {
    const std::int16_t ch = (*setup_.singleByte)[byte - 0x80];
    if (ch >= 0x20) {
      emit(ch);
    }
    return;
  }
  if (utf8ContinuationCount(byte) > 0) {
    held_.push_back(static_cast<char>(byte));
  }
}

void KeyDecoder::continueCharacter(std::uint8_t byte) {
  if (!isUtf8Continuation(byte)) {
    // The character was cut short: drop it, the byte starts afresh.
    held_.clear();
    if (mode_ == Mode::Paste) {
      pasteByte(byte);
    } else {
      startByte(byte);
    }
    return;
  }
  held_.push_back(static_cast<char>(byte));
  const auto lead = static_cast<unsigned char>(held_[0]);
  if (held_.size() < 1 + static_cast<std::size_t>(utf8ContinuationCount(lead))) {
    return;
  }
  const auto cp = decodeUtf8Character(held_);
  held_.clear();
  if (!cp) {
    return;
  }
  if (*cp >= 0x80 && *cp <= 0x9F) {
    // A C1 control as UTF-8: what it opens is read as its 7-bit form.
    if (mode_ == Mode::Keys && c1Introducer(*cp)) {
      startC1(*cp);
    }
    return;
  }
  // A character code page 437 lacks cannot be typed here, nor one whose
  // byte is a control key there (typed ♪ is no Enter).
  if (const auto ch = unicodeToCp437(*cp); ch && *ch >= 0x20) {
    emit(*ch);
  }
}

void KeyDecoder::startC1(std::uint32_t control) {
  held_.clear();
  feed(static_cast<std::uint8_t>(kEscByte));
  feed(static_cast<std::uint8_t>(*c1Introducer(control)));
}

void KeyDecoder::continueString(std::uint8_t byte) {
  ++stringLength_;
  if (stringEsc_) {
    endString();
    // ESC \ ends the string; an ESC and anything else starts afresh.
    if (byte != '\\') {
      feed(static_cast<std::uint8_t>(kEscByte));
      feed(byte);
    }
    return;
  }
  const bool utf8 = !setup_.singleByte;
  if (byte == kBel || byte == kCan || byte == kSub || (!utf8 && byte == kStringTerminator) ||
      (utf8 && stringC2_ && byte == kStringTerminator)) {
    endString();
    return;
  }
  // Read to its terminator however long: no byte of it is typed.
  stringEsc_ = byte == kEscByte;
  stringC2_ = utf8 && byte == 0xC2;
}

void KeyDecoder::startTail(Tail kind) {
  mode_ = Mode::Tail;
  tailKind_ = kind;
  tail_.clear();
}

void KeyDecoder::releaseTail() {
  mode_ = Mode::Keys;
  const std::string held = std::move(tail_);
  tail_.clear();
  feed(held);
}

void KeyDecoder::continueTail(std::uint8_t byte) {
  if (tailKind_ == Tail::Sequence) {
    if (isFinal(byte)) {
      mode_ = Mode::Keys;  // the report's last byte: none of it was typed
      tail_.clear();
    } else if ((isParameter(byte) || isIntermediate(byte)) && tail_.size() < kMaxSequence) {
      tail_.push_back(static_cast<char>(byte));
    } else {
      releaseTail();
      feed(byte);
    }
    return;
  }
  const bool utf8 = !setup_.singleByte;
  const bool afterEsc = !tail_.empty() && tail_.back() == kEscByte;
  const bool afterC2 = utf8 && !tail_.empty() && tail_.back() == '\xC2';
  if (byte == kBel || (afterEsc && byte == '\\') || (afterC2 && byte == kStringTerminator) ||
      (!utf8 && byte == kStringTerminator)) {
    mode_ = Mode::Keys;  // the string's end: what came since the pause was its rest
    tail_.clear();
    return;
  }
  if (afterEsc || tail_.size() >= kMaxString || (byte < 0x20 && byte != kEscByte) || byte == 0x7F) {
    releaseTail();  // typed after all
    feed(byte);
    return;
  }
  tail_.push_back(static_cast<char>(byte));
}

void KeyDecoder::endString() {
  mode_ = Mode::Keys;
  stringLength_ = 0;
  stringEsc_ = false;
  stringC2_ = false;
}

void KeyDecoder::continuePaste(std::uint8_t byte) {
  if (byte == static_cast<std::uint8_t>(kPasteEnd[pasteEndMatched_])) {
    if (pasteEndMatched_ == 0) {
      held_.clear();  // a character cut short by the end
    }
    if (++pasteEndMatched_ == kPasteEnd.size()) {
      mode_ = Mode::Keys;
      pasteEndMatched_ = 0;
    }
    return;
  }
  if (pasteEndMatched_ > 0) {
    // ESC and what followed, not the end: no text of the paste.
    pasteEndMatched_ = byte == kEscByte ? 1 : 0;
    if (byte == kEscByte) {
      return;
    }
  }
  if (!held_.empty()) {
    continueCharacter(byte);
  } else {
    pasteByte(byte);
  }
}

void KeyDecoder::resolveSequence() {
  if (const auto key = terminalKey(held_); key && !terminalKeyContinues(held_)) {
    held_.clear();
    emit(*key);
    return;
  }
  if (terminalKeyContinues(held_)) {
    return;
  }
  if (held_.size() == 2 && opensString(held_[1])) {
    // Swallowed whole up to its end; no byte of it is a key.
    held_.clear();
    mode_ = Mode::String;
    return;
  }
  const Scan scan = scanSequence(held_, !setup_.singleByte);
  switch (scan.kind) {
    case Scan::Incomplete:
      if (held_.size() >= kMaxSequence) {
        held_.clear();  // no key has so many parameters: a report
        skipping_ = true;
      }
      return;
    case Scan::Complete:
    case Scan::Broken:
      takeSequence(scan.length, scan.kind == Scan::Complete);
      return;
  }
}

void KeyDecoder::takeSequence(std::size_t length, bool complete) {
  // A broken sequence is one key for what came so far; the byte that broke
  // it, and whatever followed a complete one, is read afresh.
  const std::string rest = held_.substr(length);
  const std::string_view sequence = std::string_view(held_).substr(0, length);
  const bool pasteStarts = complete && sequence == kPasteStart;
  // A sequence broken by a control byte is no key the decoder knows.
  const bool report = sequence.size() > 1 && (sequence[1] == '[' || sequence[1] == 'O');
  const KeyCode key = !complete ? (report ? keys::kNone : keys::kOtherExtended)
                      : pasteStarts || sequence == kPasteEnd ? keys::kNone
                                                             : sequenceKey(sequence);
  held_.clear();
  emit(key);
  if (pasteStarts) {
    mode_ = Mode::Paste;
  }
  feed(rest);
}

void KeyDecoder::expire() {
  skipping_ = false;
  if (mode_ == Mode::String) {
    // A string cut off by a pause: its rest may still come, and is
    // recognised by its terminator.
    const bool esc = stringEsc_;
    const bool c2 = stringC2_;
    endString();
    startTail(Tail::String);
    if (esc || c2) {
      tail_.push_back(esc ? kEscByte : '\xC2');  // the terminator's first byte came
    }
    return;
  }
  if (mode_ == Mode::Tail) {
    releaseTail();  // no terminator came: the bytes were typed
    expire();
    return;
  }
  if (mode_ == Mode::Paste) {
    // A paste whose end never came: what follows is typed again.
    mode_ = Mode::Keys;
    pasteEndMatched_ = 0;
    held_.clear();
    return;
  }
  if (held_.empty()) {
    return;
  }
  if (held_[0] != kEscByte) {
    held_.clear();  // a character cut short is no character
    return;
  }
  if (held_.size() == 1) {
    held_.clear();
    emit(keys::kEsc);
    return;
  }
  if (const auto key = terminalKey(held_)) {
    held_.clear();
    emit(*key);
    return;
  }
  if (held_ == "\x1b\x1b") {
    held_.clear();  // Esc pressed twice
    emit(keys::kEsc);
    emit(keys::kEsc);
    return;
  }
  // Held this long only while it might still become a terminal key: the
  // common forms decide now.
  const Scan scan = scanSequence(held_, !setup_.singleByte);
  if (scan.kind == Scan::Incomplete) {
    // ESC [ or ESC O alone is Alt and a key; with parameters after it, a
    // report cut off by a pause, whose rest may still come.
    const bool parameters = held_.size() > 2 && (held_[1] == '[' || held_[1] == 'O');
    held_.clear();
    if (parameters) {
      startTail(Tail::Sequence);
    } else {
      emit(keys::kOtherExtended);
    }
    return;
  }
  takeSequence(scan.length, scan.kind == Scan::Complete);
  expire();
}

std::optional<KeyCode> KeyDecoder::nextKey() {
  if (ready_.empty()) {
    return std::nullopt;
  }
  const Ready next = ready_.front();
  ready_.pop_front();
  lastPasted_ = next.pasted;
  return next.key;
}

void KeyDecoder::reset() {
  held_.clear();
  tail_.clear();
  skipping_ = false;
  endString();
  pasteEndMatched_ = 0;
  ready_.clear();
  lastPasted_ = false;
}

void KeyDecoder::emit(KeyCode key) {
  if (key != keys::kNone) {
    ready_.push_back({key, mode_ == Mode::Paste});
  }
}

std::optional<KeyCode> KeyDecoder::terminalKey(std::string_view sequence) const {
  for (const auto& [bytes, key] : setup_.terminalKeys) {
    if (bytes == sequence) {
      return key;
    }
  }
  return std::nullopt;
}

bool KeyDecoder::terminalKeyContinues(std::string_view sequence) const {
  return std::any_of(setup_.terminalKeys.begin(), setup_.terminalKeys.end(), [&](const auto& e) {
    return e.first.size() > sequence.size() && e.first.starts_with(sequence);
  });
}

KeyCode KeyDecoder::sequenceKey(std::string_view sequence) const {
  if (const auto key = terminalKey(sequence)) {
    return *key;
  }
  // ESC ESC [ ... and ESC ESC O ...: the key with Alt.
  int modifiers = 0;
  if (sequence.size() > 2 && sequence[1] == kEscByte) {
    modifiers = kAlt;
    sequence.remove_prefix(1);
  }
  if (sequence.size() == 1) {
    return keys::kEsc;  // the first of ESC ESC
  }
  if (sequence.size() < 3) {
    return keys::kOtherExtended;  // ESC and a character: Alt with no PC meaning here
  }
  if (sequence[1] == '[') {
    return csiKey(sequence, modifiers);
  }
  if (sequence[1] == 'O') {
    return ss3Key(sequence, modifiers);
  }
  return keys::kOtherExtended;  // ESC and a character: Alt with no PC meaning here
}

}  // namespace trevanox
