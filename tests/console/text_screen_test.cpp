/*
 * Exercises TextScreen as an in-memory grid of character and attribute cells, with no real
 * terminal behind it. Text goes in through the print calls, and the tests read it back cell by
 * cell, as row text or as a snapshot of the whole grid, which also shows stray writes. Colour and
 * cursor are state that carries over between calls, so a test that depends on them begins with a
 * new screen. Rows and columns count from 1 in the calls but from 0 in CursorState.
 */
#include "console/text_screen.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/screen_snapshot.hpp"

namespace trevanox {
namespace {

using namespace std::string_literals;

using testing::snapshot;

// Turns a 1-based position into an index into a snapshot, which is stored row by row: at(25, 78)
// is 24 * 80 + 77 = 1997.
std::size_t at(int row, int column) {
  return static_cast<std::size_t>(row - 1) * TextScreen::kColumns + (column - 1);
}

// An empty optional means that part is not passed to setColor, which is different from passing 0
// (black).
struct ColorCase {
  std::optional<int> startForeground;  // a setColor made first
  std::optional<int> startBackground;
  std::optional<int> foreground;
  std::optional<int> background;
  int expected;
};

TEST(TextScreen, StartsLightGreyOnBlack) {
  TextScreen screen;
  EXPECT_EQ(screen.currentAttribute(), 7);
  EXPECT_EQ(screen.rowCount(), 25);
  EXPECT_EQ(screen.cell(1, 1), (Cell{' ', 7}));
}

TEST(TextScreen, SetColorBuildsTheAttribute) {
  // Bits 0 to 3 hold the foreground, bits 4 to 6 the background and bit 7 blink, which comes from
  // foreground bit 4. So 23 (16 + 7) on 0 gives 128 + 7 = 135, and a background of 12 keeps only
  // its low three bits, 4, as in 0x4E.
  const std::vector<ColorCase> cases = {
      {std::nullopt, std::nullopt, 23, 0, 135},  // blinking light grey on black
      {std::nullopt, std::nullopt, 7, 0, 7},
      {std::nullopt, std::nullopt, 0, 0, 0},
      {std::nullopt, std::nullopt, 31, 9, 159},   // background 9 acts as 1
      {std::nullopt, std::nullopt, 0x127, 0, 7},  // foreground bits 5 and up ignored
      {std::nullopt, std::nullopt, 15, 7, 127},
      // Only a foreground: the background stays, blink follows foreground bit 4.
      {1, 4, 14, std::nullopt, 0x4E},
      {1, 4, 17, std::nullopt, 0xC1},
      {23, 4, 2, std::nullopt, 0x42},
      // Only a background: foreground and blink stay.
      {23, 0, std::nullopt, 1, 0x97},
      {14, 2, std::nullopt, 12, 0x4E},
      // Neither: nothing changes.
      {23, 3, std::nullopt, std::nullopt, 0xB7},
  };
  for (const ColorCase& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "start " << c.startForeground.value_or(-1) << ","
                 << c.startBackground.value_or(-1) << " then " << c.foreground.value_or(-1) << ","
                 << c.background.value_or(-1));
    TextScreen screen;
    // Cases without a start colour run from the screen's default attribute, 7.
    if (c.startForeground || c.startBackground) {
      screen.setColor(c.startForeground, c.startBackground);
    }
    screen.setColor(c.foreground, c.background);
    EXPECT_EQ(screen.currentAttribute(), c.expected);
  }
}

TEST(TextScreen, LongTextGoesOnInTheNextRow) {
  TextScreen screen;
  std::string text67;
  for (int i = 0; i < 67; ++i) {
    // Neighbouring letters differ, so text shifted by a column would not compare equal. The 67
    // characters from column 10 end at column 76.
    text67.push_back(static_cast<char>('A' + i % 26));
  }
  screen.printAt(text67, 3, 10);
  EXPECT_EQ(screen.textAt(3, 10, 67), text67);
  EXPECT_EQ(screen.cell(3, 76).ch, text67.back());
  EXPECT_EQ(screen.cell(3, 77), (Cell{' ', 7}));
  EXPECT_EQ(screen.textAt(4, 1, 80), std::string(80, ' '));

  // Columns 10 to 80 hold 71 characters, so the x's fill the row exactly and the four letters
  // after them must land in columns 1 to 4 of the next row.
  const std::string text75 = std::string(71, 'x') + "WXYZ";
  screen.printAt(text75, 10, 10);
  EXPECT_EQ(screen.textAt(10, 10, 71), std::string(71, 'x'));
  EXPECT_EQ(screen.textAt(11, 1, 4), "WXYZ");
  EXPECT_EQ(screen.cell(11, 5), (Cell{' ', 7}));
}

TEST(TextScreen, ControlBytesAreStoredAsGlyphs) {
  TextScreen screen;
  // The s suffix keeps the NUL inside the string; a plain literal would end there and lose the
  // last two of the six characters.
  screen.printAt("A\r\nB\0\a"s, 2, 1);
  EXPECT_EQ(screen.textAt(2, 1, 6), "A\r\nB\0\a"s);
  EXPECT_EQ(screen.rowText(3), std::string(80, ' '));
}

TEST(TextScreen, PrintAtNeverMovesTheCursor) {
  TextScreen screen;
  screen.locateCursor(7, 30);
  const CursorState cursor = screen.saveCursor();
  const std::vector<Cell> before = snapshot(screen);

  // Empty text must change neither the cells nor the cursor.
  screen.printAt("", 4, 4);
  EXPECT_EQ(snapshot(screen), before);
  EXPECT_EQ(screen.cursor(), cursor);

  screen.printAt("HELLO", 4, 4);
  EXPECT_EQ(screen.textAt(4, 4, 5), "HELLO");
  EXPECT_EQ(screen.cursor(), cursor);
}

TEST(TextScreen, PrintAtUsesTheAttributeOfItsCall) {
  TextScreen screen;
  screen.setColor(14, 1);
  screen.printAt("X", 1, 1);
  screen.setColor(7, 0);
  screen.printAt("Y", 1, 2);
  // A colour set after printing must not recolour cells already written, which keep 0x1E (14 on 1)
  // and 7.
  screen.setColor(23, 4);

  EXPECT_EQ(screen.cell(1, 1), (Cell{'X', 0x1E}));
  EXPECT_EQ(screen.cell(1, 2), (Cell{'Y', 7}));
}

TEST(TextScreen, PrintAtAttributeIgnoresTheCurrentColour) {
  TextScreen screen;
  // 112 is 0x70, black on light grey, and is stored as given without becoming the current
  // attribute.
  screen.printAtAttribute("AB", 5, 44, 112);
  EXPECT_EQ(screen.cell(5, 44), (Cell{'A', 112}));
  EXPECT_EQ(screen.cell(5, 45), (Cell{'B', 112}));
  EXPECT_EQ(screen.currentAttribute(), 7);
}

TEST(TextScreen, ClearScreenBlanksInCurrentColourAndHomesTheCursor) {
  TextScreen screen;
  screen.printAt("SOMETHING", 12, 40);
  // A tall, hidden cursor away from the corner shows that clearing resets only the position and
  // leaves shape and visibility alone.
  screen.restoreCursor(CursorState{10, 20, CursorShape::Tall, false});
  screen.setColor(0, 0);
  screen.clearScreen();

  EXPECT_EQ(snapshot(screen), std::vector<Cell>(25 * 80, Cell{' ', 0}));
  EXPECT_EQ(screen.cursor(), (CursorState{0, 0, CursorShape::Tall, false}));
}

TEST(TextScreen, CellsOutsideTheGridAreDropped) {
  struct OutsideCase {
    const char* what;
    std::string text;
    int row;
    int column;
    // Characters left of column 1 still use up their place: from column -2, ABCDE covers columns
    // -2 to 2, so only D and E appear. They must not wrap back into the row above either.
    std::vector<std::pair<std::size_t, Cell>> written;  // the only cells that change
  };
  const std::vector<OutsideCase> cases = {
      {"row 0", "ABC", 0, 1, {}},
      {"row 26", "ABC", 26, 1, {}},
      {"far below", "ABC", 400, 5, {}},
      {"past the last row",
       "ABCDE",
       25,
       78,
       {{at(25, 78), {'A', 7}}, {at(25, 79), {'B', 7}}, {at(25, 80), {'C', 7}}}},
      {"negative column", "ABCDE", 3, -2, {{at(3, 1), {'D', 7}}, {at(3, 2), {'E', 7}}}},
      {"column 0", "XY", 3, 0, {{at(3, 1), {'Y', 7}}}},
      {"column 0 on row 1", "XY", 1, 0, {{at(1, 1), {'Y', 7}}}},
  };
  for (const OutsideCase& c : cases) {
    SCOPED_TRACE(c.what);
    TextScreen screen;
    // Starts from the blank grid and overlays the listed cells, so a write anywhere else fails the
    // comparison.
    std::vector<Cell> expected = snapshot(screen);
    for (const auto& [index, cell] : c.written) {
      expected[index] = cell;
    }
    screen.printAt(c.text, c.row, c.column);
    EXPECT_EQ(snapshot(screen), expected);
  }
}

TEST(TextScreen, ClearScreenMeasuresRowsEveryTime) {
  int rows = 50;
  int measured = 0;
  // The callback captures rows by reference, so changing the variable later changes what the next
  // clearScreen measures.
  TextScreen screen([&] {
    ++measured;
    return rows;
  });
  screen.setColor(2, 1);
  screen.clearScreen();
  // A count of 1 here also shows that the constructor did not call the callback.
  EXPECT_EQ(measured, 1);
  EXPECT_EQ(screen.rowCount(), 50);
  EXPECT_EQ(snapshot(screen), std::vector<Cell>(50 * 80, Cell{' ', 0x12}));

  screen.printAt("BOTTOM", 50, 1);
  EXPECT_EQ(screen.textAt(50, 1, 6), "BOTTOM");

  rows = 10;  // never fewer than 25 rows
  screen.setColor(7, 0);
  screen.clearScreen();
  EXPECT_EQ(measured, 2);
  EXPECT_EQ(screen.rowCount(), 25);
  EXPECT_EQ(snapshot(screen), std::vector<Cell>(25 * 80, Cell{' ', 7}));
  // Row 26 existed while the screen had 50 rows; after shrinking to 25 it must be dropped like any
  // other row outside the grid.
  screen.printAt("LOST", 26, 1);
  EXPECT_EQ(snapshot(screen), std::vector<Cell>(25 * 80, Cell{' ', 7}));
}

// Hiding is a flag, not a counter: one show undoes any number of hides.
TEST(TextScreen, HideTwiceShowOnceIsVisible) {
  TextScreen screen;
  screen.setCursorShape(CursorShape::Thin);
  screen.hideCursor();
  screen.hideCursor();
  EXPECT_FALSE(screen.cursor().visible);
  EXPECT_EQ(screen.cursor().shape, CursorShape::Thin);
  screen.showCursor();
  EXPECT_TRUE(screen.cursor().visible);
  EXPECT_EQ(screen.cursor().shape, CursorShape::Thin);
}

TEST(TextScreen, RestoreCursorPutsBackWhatSaveFound) {
  for (bool visible : {true, false}) {
    SCOPED_TRACE(visible);
    TextScreen screen;
    screen.locateCursor(4, 9);
    screen.setCursorShape(CursorShape::Thin);
    if (!visible) {
      screen.hideCursor();
    }
    const CursorState saved = screen.saveCursor();
    EXPECT_EQ(saved, (CursorState{3, 8, CursorShape::Thin, visible}));

    screen.hideCursor();
    screen.locateCursor(1, 1);
    screen.setCursorShape(CursorShape::Tall);
    // Visible again before the restore, so in the hidden case restoreCursor has to hide the cursor
    // itself.
    screen.showCursor();
    screen.restoreCursor(saved);

    EXPECT_EQ(screen.cursor(), saved);
  }
}

// A row of characters beyond code page 437: the model keeps them for the
// terminal, and its cells show what a code page 437 screen would.
TEST(TextScreen, ARowOfCharactersIsKeptUntilItsCellsAreWrittenAgain) {
  TextScreen screen;
  screen.printAt("Read:", 22, 15);
  // Fills the row with x's so that the later check can tell whether printCharactersAt blanks the
  // rest of the row after its text.
  screen.printAt(std::string(80, 'x'), 22, 1);  // an old row under it
  screen.printAt("Read:", 22, 15);
  screen.setColor(7, 0);
  screen.printCharactersAt(U"\u0417\u044b\u043a M\u00fcller", 22, 28);
  const RowCharacters* characters = screen.rowCharacters(22);
  ASSERT_NE(characters, nullptr);
  EXPECT_EQ(*characters, (RowCharacters{28, U"\u0417\u044b\u043a M\u00fcller", colors::kNormal}));
  EXPECT_EQ(screen.textAt(22, 15, 5), "Read:") << "what stands before it stays";
  // Columns 28 to 80 are 53 cells. Three escapes of six, a space and the six cells of the last
  // word take 25, leaving 28 blanks; \x81 is the code page 437 byte for ü, which needs no escape.
  EXPECT_EQ(screen.textAt(22, 28, 53),
            "\\u0417\\u044B\\u043A M\x81ller" + std::string(53 - 25, ' '));
  EXPECT_EQ(screen.rowCharacters(21), nullptr);

  // Writing before the characters keeps them; writing into them ends them.
  screen.printAt("Seen:", 22, 15);
  EXPECT_NE(screen.rowCharacters(22), nullptr);
  // Column 80 lies past the visible text but inside the stretch the characters own, which runs to
  // the end of the row, so even a blank written there ends them.
  screen.printAt(" ", 22, 80);
  EXPECT_EQ(screen.rowCharacters(22), nullptr);

  screen.printCharactersAt(U"\u738b", 23, 28);
  screen.clearScreen();
  EXPECT_EQ(screen.rowCharacters(23), nullptr);
  // Outside the screen nothing is kept.
  screen.printCharactersAt(U"\u738b", 26, 1);
  screen.printCharactersAt(U"\u738b", 1, 81);
  EXPECT_EQ(screen.rowCharacters(26), nullptr);
  EXPECT_EQ(screen.rowCharacters(1), nullptr);
  EXPECT_EQ(screen.rowText(1), std::string(80, ' '));
}

// A long text of characters never wraps into the next row.
TEST(TextScreen, ARowOfCharactersIsClippedToItsRow) {
  TextScreen screen;
  // Unlike printAt, which carries on in the next row, this call cuts the text at column 80.
  screen.printCharactersAt(std::u32string(100, U'\u0417'), 10, 28);
  EXPECT_EQ(screen.rowText(11), std::string(80, ' '));
  // 53 columns: eight escapes of six, the ninth does not fit whole.
  std::string escapes;
  for (int i = 0; i < 8; ++i) escapes += "\\u0417";
  EXPECT_EQ(screen.textAt(10, 28, 53), escapes + "     ");
}

}  // namespace
}  // namespace trevanox
