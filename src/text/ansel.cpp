#include "text/ansel.hpp"

#include <array>

namespace trevanox {

namespace {

constexpr char32_t kNone = 0xFFFD;

// 0xA0 to 0xFF; 0xBE, 0xBF, 0xCD, 0xCE and 0xCF are GEDCOM's, 0xC7 and 0xC8
// the later ANSEL's.
// clang-format off
constexpr std::array<char32_t, 96> kUpper = {
    //  _0      _1      _2      _3      _4      _5      _6      _7      _8      _9      _A      _B      _C      _D      _E      _F
    kNone,  0x0141, 0x00D8, 0x0110, 0x00DE, 0x00C6, 0x0152, 0x02B9, 0x00B7, 0x266D, 0x00AE, 0x00B1, 0x01A0, 0x01AF, 0x02BC, kNone,   // A_
    0x02BB, 0x0142, 0x00F8, 0x0111, 0x00FE, 0x00E6, 0x0153, 0x02BA, 0x0131, 0x00A3, 0x00F0, kNone,  0x01A1, 0x01B0, 0x25A1, 0x25A0,  // B_
    0x00B0, 0x2113, 0x2117, 0x00A9, 0x266F, 0x00BF, 0x00A1, 0x00DF, 0x20AC, kNone,  kNone,  kNone,  kNone,  0x0065, 0x006F, 0x00DF,  // C_
    kNone,  kNone,  kNone,  kNone,  kNone,  kNone,  kNone,  kNone,  kNone,  kNone,  kNone,  kNone,  kNone,  kNone,  kNone,  kNone,   // D_
    0x0309, 0x0300, 0x0301, 0x0302, 0x0303, 0x0304, 0x0306, 0x0307, 0x0308, 0x030C, 0x030A, 0xFE20, 0xFE21, 0x0315, 0x030B, 0x0310,  // E_
    0x0327, 0x0328, 0x0323, 0x0324, 0x0325, 0x0333, 0x0332, 0x0326, 0x031C, 0x032E, 0xFE22, 0xFE23, kNone,  kNone,  0x0313, kNone,   // F_
};
// clang-format on

}  // namespace

char32_t anselCharacter(std::uint8_t byte) {
  if (byte < 0x80) {
    return byte;
  }
  if (byte < 0xA0) {
    return kNone;
  }
  return kUpper[byte - 0xA0];
}

std::u32string decodeAnsel(std::string_view bytes) {
  std::u32string text;
  text.reserve(bytes.size());
  std::u32string marks;
  for (const char c : bytes) {
    const auto byte = static_cast<std::uint8_t>(c);
    const char32_t ch = anselCharacter(byte);
    if (isAnselCombining(byte) && ch != kNone) {
      marks.push_back(ch);
      continue;
    }
    text.push_back(ch);
    text += marks;
    marks.clear();
  }
  text += marks;
  return text;
}

}  // namespace trevanox
