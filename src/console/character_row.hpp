#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace trevanox {

// Columns a terminal gives a character: 1 or 2, or 0 when it cannot show
// it (a locale without the character, a combining mark on its own).
using GlyphWidth = std::function<int(char32_t)>;

// One character of a row as it lands on the screen.
struct PlacedCharacter {
  int column = 0;  // 1-based
  char32_t character = 0;
  int width = 1;
  bool operator==(const PlacedCharacter&) const = default;
};

// The text laid out from `column` to the row's end (column 80). A character
// the terminal can show takes its 1 or 2 columns; a control character, or
// one the terminal cannot show, is written as its escape in ASCII (\u0417,
// \U0001F600 past U+FFFF), so that every character of the text can be told
// apart. Layout stops at the first character or escape that does not fit
// whole before the row's end: a wide character never spills into the next
// row or shifts what follows.
std::vector<PlacedCharacter> layOutCharacters(std::u32string_view text, int column,
                                              const GlyphWidth& width);

// What a code page 437 screen shows: 1 column for a character code page
// 437 has a glyph for, else 0.
int codePage437Width(char32_t ch);

}  // namespace trevanox
