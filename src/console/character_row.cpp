/*
 * Turns text into characters with fixed columns, asking the caller's width function what the
 * terminal can show and escaping the rest.
 */
#include "console/character_row.hpp"

#include "console/text_screen.hpp"
#include "text/code_page.hpp"

namespace trevanox {

namespace {

bool isControl(char32_t ch) { return ch < 0x20 || (ch >= 0x7F && ch < 0xA0); }

// For U+0417 the shifts 12, 8, 4 and 0 pick the digits 0, 4, 1 and 7.
std::string escapeOf(char32_t ch) {
  static constexpr std::string_view kDigits = "0123456789ABCDEF";
  const int digits = ch > 0xFFFF ? 8 : 4;
  std::string out = ch > 0xFFFF ? "\\U" : "\\u";
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) {
    out += kDigits[(ch >> shift) & 0xF];
  }
  return out;
}

}  // namespace

std::vector<PlacedCharacter> layOutCharacters(std::u32string_view text, int column,
                                              const GlyphWidth& width) {
  std::vector<PlacedCharacter> placed;
  const int last = TextScreen::kColumns;
  for (char32_t ch : text) {
    const int w = isControl(ch) ? 0 : width(ch);
    if (w == 1 || w == 2) {
      // A wide character fits at column 79 (79 + 2 - 1 = 80) but not at 80.
      if (column + w - 1 > last) {
        break;
      }
      placed.push_back({column, ch, w});
      column += w;
      continue;
    }
    const std::string escape = escapeOf(ch);
    // A six-character escape must start by column 75.
    if (column + static_cast<int>(escape.size()) - 1 > last) {
      break;
    }
    for (char c : escape) {
      placed.push_back({column++, static_cast<char32_t>(c), 1});
    }
  }
  return placed;
}

int codePage437Width(char32_t ch) {
  const auto byte = unicodeToCp437(ch);
  // The round trip turns down a character whose byte would show a different glyph; byte 0 counts
  // as not shown.
  return byte && *byte != 0 && cp437ToUnicode(*byte) == ch ? 1 : 0;
}

}  // namespace trevanox
