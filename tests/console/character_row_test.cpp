#include "console/character_row.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace trevanox {
namespace {

// Terminals as their locales measure characters: a UTF-8 one (CJK two
// columns wide, a combining mark none) and the C locale (ASCII only).
int utf8Width(char32_t ch) {
  if (ch >= 0x0300 && ch <= 0x036F) {
    return 0;
  }
  return ch >= 0x4E00 && ch <= 0x9FFF ? 2 : 1;
}
int asciiWidth(char32_t ch) { return ch < 0x80 ? 1 : 0; }

// What lands in the 80 columns of a row, as UTF-8-ish text: each placed
// character, and "." for the second column of a wide one.
std::string shown(const std::vector<PlacedCharacter>& placed) {
  std::u32string row(80, U' ');
  for (const PlacedCharacter& p : placed) {
    row[static_cast<std::size_t>(p.column - 1)] = p.character;
    if (p.width == 2) {
      row[static_cast<std::size_t>(p.column)] = U'.';
    }
  }
  std::string out;
  for (char32_t ch : row) {
    out += ch < 0x80 ? std::string(1, static_cast<char>(ch)) : "#";
  }
  while (!out.empty() && out.back() == ' ') {
    out.pop_back();
  }
  return out;
}

TEST(CharacterRowTest, CharactersTakeTheirColumnsAndTheRestIsEscaped) {
  struct Case {
    const char* what;
    std::u32string text;
    int column;
    GlyphWidth width;
    std::string row;
  };
  const std::string pad71(71, ' ');
  const Case cases[] = {
      {"Cyrillic under UTF-8", U"\u0417\u044b\u043a", 5, utf8Width, "    ###"},
      {"Cyrillic in the C locale", U"\u0417\u044b", 1, asciiWidth, "\\u0417\\u044B"},
      {"past U+FFFF", U"\U0001F600", 1, asciiWidth, "\\U0001F600"},
      {"a control character, whatever the locale", U"A\tB", 1, utf8Width, "A\\u0009B"},
      {"a C1 control", U"\u0085", 1, utf8Width, "\\u0085"},
      {"a lone combining mark", U"e\u0301", 1, utf8Width, "e\\u0301"},
      {"wide characters", U"\u738b\u738bA", 1, utf8Width, "#.#.A"},
      // At column 80 a wide character has no room: nothing spills over.
      {"a wide character at the last column", U"A\u738bB", 79, utf8Width,
       std::string(78, ' ') + "A"},
      {"a wide character ending at column 80", U"\u738b", 79, utf8Width,
       std::string(78, ' ') + "#."},
      // An escape is written whole or not at all.
      {"an escape cut at the row's end", U"ABCD\u0417", 72, asciiWidth, pad71 + "ABCD"},
      {"code page 437's glyphs", U"M\u00fcller\u263a", 1, codePage437Width, "M#ller#"},
      {"what code page 437 lacks", U"\u0417", 1, codePage437Width, "\\u0417"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(shown(layOutCharacters(c.text, c.column, c.width)), c.row) << c.what;
  }
}

TEST(CharacterRowTest, AWideTextIsCutAtTheRowsEndInWholeCharacters) {
  const std::u32string han(30, U'\u738b');
  const auto placed = layOutCharacters(han, 28, utf8Width);
  ASSERT_EQ(placed.size(), 26u);  // 52 of the 53 columns from 28
  EXPECT_EQ(placed.back(), (PlacedCharacter{78, U'\u738b', 2}));
}

}  // namespace
}  // namespace trevanox
