#include "console/field_editor.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "console/keys.hpp"
#include "console/text_screen.hpp"
#include "support/screen_snapshot.hpp"
#include "support/scripted_keys.hpp"

namespace trevanox {
namespace {

using namespace std::string_literals;
using testing::ScriptedKeys;

constexpr int kRow = 5;
constexpr int kColumn = 44;

using testing::snapshot;

struct EditCase {
  const char* name;
  std::string initial;
  std::vector<KeyCode> keys;
  std::string expectedText;
  std::size_t expectedIndex;
  KeyCode expectedResult;
};

void PrintTo(const EditCase& c, std::ostream* os) { *os << c.name; }

const std::vector<KeyCode> kIgnoredKeys = {
    keys::kTab, 1,          2,           keys::kCtrlC,        7,           10,        26,  28,
    31,         keys::kUp,  keys::kDown, keys::kPgUp,         keys::kPgDn, keys::kF1, -60, -64,
    keys::kF10, keys::kF11, keys::kF12,  keys::kOtherExtended};

std::vector<KeyCode> withIgnoredKeys(std::vector<KeyCode> before, std::vector<KeyCode> after) {
  before.insert(before.end(), kIgnoredKeys.begin(), kIgnoredKeys.end());
  before.insert(before.end(), after.begin(), after.end());
  return before;
}

class EditFieldCase : public ::testing::TestWithParam<EditCase> {};

TEST_P(EditFieldCase, EndsWithTextCursorAndKey) {
  const EditCase& c = GetParam();
  TextScreen screen;
  ScriptedKeys keys(c.keys);
  FieldEditor editor(screen, keys);
  std::string text = c.initial;

  // Before every key the field shows the text as it stands and the cursor
  // stands on the editor's position.
  keys.beforeKey = [&](std::size_t) {
    ASSERT_EQ(text.size(), c.initial.size());
    EXPECT_EQ(screen.textAt(kRow, kColumn, static_cast<int>(text.size())), text);
    EXPECT_EQ(screen.cursor().row, kRow - 1);
    EXPECT_EQ(screen.cursor().column, kColumn - 1 + static_cast<int>(editor.cursorIndex()));
    EXPECT_TRUE(screen.cursor().visible);
  };

  const KeyCode result = editor.editField(text, kRow, kColumn, colors::kField);

  EXPECT_EQ(result, c.expectedResult);
  EXPECT_EQ(text, c.expectedText);
  EXPECT_EQ(editor.cursorIndex(), c.expectedIndex);
  EXPECT_EQ(keys.remaining(), 0u) << "editing ended before the last key";
  EXPECT_EQ(screen.textAt(kRow, kColumn, static_cast<int>(text.size())), text);
}

using namespace keys;

INSTANTIATE_TEST_SUITE_P(
    Keys, EditFieldCase,
    ::testing::Values(
        EditCase{"EnterAtOnce", "ABCD", {kEnter}, "ABCD", 0, kEnter},
        EditCase{"OverwriteMovesOn", "PQRS", {'a', 'b', kEnter}, "abRS", 2, kEnter},
        EditCase{"LeftOnFirstPosition", "PQRS", {kLeft, kLeft, kEnter}, "PQRS", 0, kEnter},
        EditCase{"BackspaceOnFirstPosition", "PQRS", {kBackspace, kEnter}, "PQRS", 0, kEnter},
        EditCase{"RightStopsOnLastPosition",
                 "PQRS",
                 {kRight, kRight, kRight, kRight, kRight, kEnter},
                 "PQRS",
                 3,
                 kEnter},
        EditCase{"LeftAfterRight", "PQRS", {kRight, kRight, kLeft, kEnter}, "PQRS", 1, kEnter},
        EditCase{"Home", "PQRS", {kRight, kRight, kHome, kEnter}, "PQRS", 0, kEnter},
        EditCase{
            "TypeOnLastPositionOverwrite", "PQRS", {kEnd, 'x', 'y', kEnter}, "PQRy", 3, kEnter},
        EditCase{
            "TypeOnLastPositionInsert", "PQRS", {kIns, kEnd, 'x', 'y', kEnter}, "PQRy", 3, kEnter},
        EditCase{"InsertPushesLastByteOut", "PQRS", {kIns, kRight, 'x', kEnter}, "PxQR", 2, kEnter},
        EditCase{"InsertTwoAtStart", "AB  ", {kIns, 'x', 'y', kEnter}, "xyAB", 2, kEnter},
        EditCase{"SecondInsBackToOverwrite", "PQRS", {kIns, kIns, 'x', kEnter}, "xQRS", 1, kEnter},
        EditCase{"DelInMiddle", "PQRS", {kRight, kDel, kEnter}, "PRS ", 1, kEnter},
        EditCase{"DelOnLastPosition", "PQRS", {kEnd, kDel, kEnter}, "PQR ", 3, kEnter},
        EditCase{
            "DelEmptiesField", "PQRS", {kDel, kDel, kDel, kDel, kDel, kEnter}, "    ", 0, kEnter},
        EditCase{
            "BackspaceInMiddle", "PQRS", {kRight, kRight, kBackspace, kEnter}, "PRS ", 1, kEnter},
        EditCase{"BackspaceOnLastPosition", "PQRS", {kEnd, kBackspace, kEnter}, "PQS ", 2, kEnter},
        EditCase{"EndAfterText", "PQ  ", {kEnd, kEnter}, "PQ  ", 2, kEnter},
        EditCase{"EndOnFullField", "PQRS", {kEnd, kEnter}, "PQRS", 3, kEnter},
        EditCase{"EndAfterOneCharacter", "P   ", {kEnd, kEnter}, "P   ", 1, kEnter},
        EditCase{"EndOnBlankField", "    ", {kRight, kRight, kEnd, kEnter}, "    ", 0, kEnter},
        EditCase{"EndOnOneBlank", " ", {kEnd, kEnter}, " ", 0, kEnter},
        EditCase{"EndSkipsInnerBlank", "P Q  ", {kEnd, kEnter}, "P Q  ", 3, kEnter},
        EditCase{"EndCountsNulAsNonBlank", "P\0  "s, {kEnd, kEnter}, "P\0  "s, 2, kEnter},
        EditCase{"EndThenAppend", "AB  ", {kEnd, 'C', kEnter}, "ABC ", 3, kEnter},
        EditCase{"RemoveTrailingSuffix",
                 "SMITH JR  ",
                 {kEnd, kBackspace, kBackspace, kBackspace, kEnter},
                 "SMITH     ",
                 5,
                 kEnter},
        EditCase{"EscKeepsChanges", "PQRS", {'x', kDel, kEsc}, "xRS ", 1, kEsc},
        EditCase{"EscInInsertMode", "PQRS", {kIns, 'x', kEsc}, "xPQR", 1, kEsc},
        EditCase{"IgnoredKeysChangeNothing", "PQRS", withIgnoredKeys({kRight}, {kEnter}), "PQRS", 1,
                 kEnter},
        EditCase{"IgnoredKeysKeepInsertMode", "PQRS", withIgnoredKeys({kIns}, {'x', kEnter}),
                 "xPQR", 1, kEnter},
        EditCase{"HighCodesAreCharacters",
                 "ABCD",
                 {127, 128, 130, 255, kEnter},
                 "\x7f\x80\x82\xff",
                 3,
                 kEnter},
        EditCase{"NulAndHighBytesShown", "A\0\xff"s, {kEnter}, "A\0\xff"s, 0, kEnter},
        EditCase{
            "OneByteField", "A", {'x', 'y', kRight, kLeft, kIns, 'z', kEnter}, "z", 0, kEnter}),
    [](const ::testing::TestParamInfo<EditCase>& info) { return std::string(info.param.name); });

TEST(FieldEditor, InsCursorTallThenThin) {
  TextScreen screen;
  ScriptedKeys keys({kIns, kIns, kIns, kEnter});
  FieldEditor editor(screen, keys);
  std::vector<CursorShape> shapes;
  keys.beforeKey = [&](std::size_t) { shapes.push_back(screen.cursor().shape); };
  std::string text = "PQRS";

  editor.editField(text, kRow, kColumn, colors::kField);

  EXPECT_EQ(shapes, (std::vector<CursorShape>{CursorShape::Thin, CursorShape::Tall,
                                              CursorShape::Thin, CursorShape::Tall}));
  EXPECT_TRUE(editor.insertMode());
}

TEST(FieldEditor, EveryCallStartsInOverwriteOnFirstPosition) {
  TextScreen screen;
  ScriptedKeys keys({kIns, kEnd, kEnter, 'x', kEnter});
  FieldEditor editor(screen, keys);
  std::string first = "AB  ";
  editor.editField(first, kRow, kColumn, colors::kField);
  ASSERT_TRUE(editor.insertMode());
  ASSERT_EQ(editor.cursorIndex(), 2u);

  CursorShape shapeAtSecondStart = CursorShape::Terminal;
  keys.beforeKey = [&](std::size_t index) {
    if (index == 3) {
      shapeAtSecondStart = screen.cursor().shape;
    }
  };
  std::string second = "AB";
  editor.editField(second, kRow, kColumn, colors::kField);

  EXPECT_EQ(shapeAtSecondStart, CursorShape::Thin);
  EXPECT_EQ(second, "xB");  // overwritten, not inserted
  EXPECT_FALSE(editor.insertMode());
  EXPECT_EQ(editor.cursorIndex(), 1u);
}

TEST(FieldEditor, DrawsFieldInItsAttributeOnly) {
  TextScreen screen;
  ScriptedKeys keys;
  keys.press(kRight).type("Q").press(kEnter);
  FieldEditor editor(screen, keys);
  std::string text = "NAMCODE.NMF" + std::string(25, ' ');
  const std::vector<Cell> before = snapshot(screen);

  std::vector<CursorState> cursors;
  keys.beforeKey = [&](std::size_t index) {
    cursors.push_back(screen.cursor());
    if (index != 0) {
      return;
    }
    for (int i = 0; i < 36; ++i) {
      EXPECT_EQ(screen.cell(5, 44 + i), (Cell{static_cast<std::uint8_t>(text[i]), 112}))
          << "column " << 44 + i;
    }
    EXPECT_EQ(screen.cell(5, 43), before[4 * 80 + 42]);
    EXPECT_EQ(screen.cell(5, 80), before[4 * 80 + 79]);
  };

  editor.editField(text, 5, 44, 112);

  ASSERT_EQ(cursors.size(), 3u);
  EXPECT_EQ(cursors[0].row, 4);
  EXPECT_EQ(cursors[0].column, 43);
  EXPECT_EQ(cursors[1].column, 44);
  EXPECT_EQ(cursors[2].column, 45);
  EXPECT_EQ(text, "NQMCODE.NMF" + std::string(25, ' '));
  // The field stays as last drawn; nothing else was touched.
  std::vector<Cell> expected = before;
  for (int i = 0; i < 36; ++i) {
    expected[4 * 80 + 43 + i] = Cell{static_cast<std::uint8_t>(text[i]), 112};
  }
  EXPECT_EQ(snapshot(screen), expected);
  EXPECT_EQ(screen.currentAttribute(), colors::kNormal);
}

TEST(FieldEditor, IgnoredKeyCausesNoRedraw) {
  for (KeyCode ignored : kIgnoredKeys) {
    SCOPED_TRACE(ignored);
    TextScreen screen;
    ScriptedKeys keys({ignored, kLeft, kEnter});
    FieldEditor editor(screen, keys);
    std::string text = "PQRS";
    std::vector<std::string> fieldSeen;
    std::vector<int> cursorColumnSeen;
    keys.beforeKey = [&](std::size_t index) {
      fieldSeen.push_back(screen.textAt(kRow, kColumn, 4));
      cursorColumnSeen.push_back(screen.cursor().column);
      if (index == 0) {
        // Spoil the field and move the cursor away: only a repaint undoes it.
        screen.printAtAttribute("#", kRow, kColumn + 2, colors::kNormal);
        screen.locateCursor(1, 1);
      }
    };

    editor.editField(text, kRow, kColumn, colors::kField);

    EXPECT_EQ(fieldSeen, (std::vector<std::string>{"PQRS", "PQ#S", "PQRS"}));
    EXPECT_EQ(cursorColumnSeen, (std::vector<int>{kColumn - 1, 0, kColumn - 1}));
    EXPECT_EQ(text, "PQRS");
  }
}

TEST(FieldEditor, PutsBackTheCursorFoundAtEntry) {
  TextScreen screen;
  screen.locateCursor(12, 7);
  screen.setCursorShape(CursorShape::Terminal);
  screen.hideCursor();
  const CursorState entry = screen.saveCursor();

  ScriptedKeys keys;
  keys.type("ab").press(kIns).type("c").press(kEsc);
  FieldEditor editor(screen, keys);
  bool alwaysVisible = true;
  keys.beforeKey = [&](std::size_t) { alwaysVisible = alwaysVisible && screen.cursor().visible; };
  std::string text = "      ";

  EXPECT_EQ(editor.editField(text, 18, 28, colors::kField), kEsc);

  EXPECT_TRUE(alwaysVisible) << "the editing cursor must show while a hidden one was found";
  EXPECT_EQ(screen.cursor(), entry);
  EXPECT_FALSE(screen.cursor().visible);
  EXPECT_EQ(text, "abc   ");
}

TEST(FieldEditor, FieldPastTheLastColumnStaysInsideTheGrid) {
  TextScreen screen;
  ScriptedKeys keys({kEnd, 'x', kEnter});
  FieldEditor editor(screen, keys);
  int lastCursorColumn = 0;
  keys.beforeKey = [&](std::size_t) { lastCursorColumn = screen.cursor().column; };
  std::string text = "ABCDEFGHIJKLMNOPQRST";  // 20 bytes from column 70 of the last row
  const std::vector<Cell> before = snapshot(screen);

  EXPECT_EQ(editor.editField(text, 25, 70, colors::kField), kEnter);

  EXPECT_EQ(text, "ABCDEFGHIJKLMNOPQRSx");
  EXPECT_EQ(editor.cursorIndex(), 19u);
  EXPECT_EQ(lastCursorColumn, 69 + 19);
  std::vector<Cell> expected = before;
  for (int i = 0; i < 11; ++i) {
    expected[24 * 80 + 69 + i] = Cell{static_cast<std::uint8_t>(text[i]), colors::kField};
  }
  EXPECT_EQ(snapshot(screen), expected);
}

TEST(FieldEditor, FieldPastColumn80GoesOnInTheNextRow) {
  TextScreen screen;
  ScriptedKeys keys({kEnter});
  FieldEditor editor(screen, keys);
  std::string text = "ABCDEFGHIJKLMN";  // 14 bytes from column 75

  editor.editField(text, 3, 75, colors::kField);

  EXPECT_EQ(screen.textAt(3, 75, 6), "ABCDEF");
  EXPECT_EQ(screen.textAt(4, 1, 8), "GHIJKLMN");
  EXPECT_EQ(screen.cell(4, 8).attribute, colors::kField);
  EXPECT_EQ(screen.cell(4, 9), Cell{});
}

TEST(FieldEditor, EmptyTextReturnsAtOnce) {
  TextScreen screen;
  screen.locateCursor(3, 4);
  screen.hideCursor();
  const CursorState entry = screen.saveCursor();
  const std::vector<Cell> before = snapshot(screen);
  ScriptedKeys keys;  // reading any key would throw
  FieldEditor editor(screen, keys);
  std::string text;

  EXPECT_EQ(editor.editField(text, kRow, kColumn, colors::kField), kEnter);

  EXPECT_EQ(keys.keysRead(), 0u);
  EXPECT_TRUE(text.empty());
  EXPECT_EQ(screen.cursor(), entry);
  EXPECT_EQ(snapshot(screen), before);
}

TEST(FieldEditor, CursorPutBackWhenKeysRunOut) {
  TextScreen screen;
  screen.locateCursor(2, 2);
  screen.hideCursor();
  const CursorState entry = screen.saveCursor();
  ScriptedKeys keys({'a'});
  FieldEditor editor(screen, keys);
  std::string text = "  ";

  EXPECT_THROW(editor.editField(text, kRow, kColumn, colors::kField), std::runtime_error);

  EXPECT_EQ(screen.cursor(), entry);
}

}  // namespace
}  // namespace trevanox
