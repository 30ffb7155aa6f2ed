/*
 * Feeds scripted key codes to FieldEditor::editField and checks what it leaves in the text, on the
 * screen and in the cursor. The hook in ScriptedKeys::beforeKey runs ahead of a key read, so it
 * sees the screen in the middle of an edit; it has to be set before the editField call it watches.
 * One table of cases covers fields of fixed length, a second covers texts that scroll or grow
 * inside a window, with a table-driven completer behind Tab. The single tests pin down cursor
 * shape and restoring, the cells drawn, and the screen's edges.
 */
#include "console/field_editor.hpp"

#include <gtest/gtest.h>

#include <map>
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

// Rows and columns passed to editField, textAt and cell count from 1, while screen.cursor()
// reports them from 0. That is why the checks compare the cursor with kRow - 1 and kColumn - 1.
constexpr int kRow = 5;
constexpr int kColumn = 44;

using testing::snapshot;

// One run of editField without options. Such a field keeps its length, so expectedText must have
// as many bytes as initial, trailing blanks included.
struct EditCase {
  const char* name;
  std::string initial;
  std::vector<KeyCode> keys;
  std::string expectedText;
  // The cursor's offset in the text, counted from 0. It stays on an existing byte, so the highest
  // value for a four-byte field is 3, even after End or typing on the last position.
  std::size_t expectedIndex;
  KeyCode expectedResult;
};

// GoogleTest finds this overload by argument-dependent lookup, so it must stay in the namespace of
// EditCase. Without it a failing case would be printed as raw bytes instead of its name.
void PrintTo(const EditCase& c, std::ostream* os) { *os << c.name; }

// Codes that must neither change the text nor move the cursor in a field without a completer. Tab
// belongs here only under that condition, because the scrolling cases below give it a completer
// and expect it to insert.
const std::vector<KeyCode> kIgnoredKeys = {
    keys::kTab, 1,          2,           keys::kCtrlC,        7,           10,        26,  28,
    31,         keys::kUp,  keys::kDown, keys::kPgUp,         keys::kPgDn, keys::kF1, -60, -64,
    keys::kF10, keys::kF11, keys::kF12,  keys::kOtherExtended};

// Puts the whole ignored list between two key sequences, so a case can set up a state, send the
// ignored keys, and then show with a real key that the state survived. With {kIns} before and 'x'
// after, "PQRS" must become "xPQR", which proves insert mode was still on.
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
    // A failed ASSERT leaves only this lambda, not the test body, so editing goes on and the final
    // checks still run. It comes first because the next line reads as many cells as the text has
    // bytes.
    ASSERT_EQ(text.size(), c.initial.size());
    EXPECT_EQ(screen.textAt(kRow, kColumn, static_cast<int>(text.size())), text);
    EXPECT_EQ(screen.cursor().row, kRow - 1);
    // With the field at column 44 and cursorIndex() 2, the expected zero-based column is 43 + 2 =
    // 45.
    EXPECT_EQ(screen.cursor().column, kColumn - 1 + static_cast<int>(editor.cursorIndex()));
    EXPECT_TRUE(screen.cursor().visible);
  };

  const KeyCode result = editor.editField(text, kRow, kColumn, colors::kField);

  EXPECT_EQ(result, c.expectedResult);
  EXPECT_EQ(text, c.expectedText);
  EXPECT_EQ(editor.cursorIndex(), c.expectedIndex);
  // A key that ended editing too early could still leave the right text behind; unread keys give
  // it away.
  EXPECT_EQ(keys.remaining(), 0u) << "editing ended before the last key";
  EXPECT_EQ(screen.textAt(kRow, kColumn, static_cast<int>(text.size())), text);
}

using namespace keys;

// Overwriting replaces and steps right, but on the last position the cursor stays, so End, 'x',
// 'y' turns "PQRS" into "PQRy". Inserting drops the last byte: Ins, Right, 'x' gives "PxQR". Del
// and Backspace close the gap and add a blank at the end; End then Backspace stands on S, removes
// R and gives "PQS ". End goes just behind the last byte that is not a blank, held to the last
// position: index 2 for "PQ  ", 3 for "PQRS". Case names become test names, so they must be unique
// and free of spaces and punctuation.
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
  // The shape is recorded before the key acts, so four keys give four entries: the first is the
  // starting shape and each later one is the result of the key before it.
  keys.beforeKey = [&](std::size_t) { shapes.push_back(screen.cursor().shape); };
  std::string text = "PQRS";

  editor.editField(text, kRow, kColumn, colors::kField);

  EXPECT_EQ(shapes, (std::vector<CursorShape>{CursorShape::Thin, CursorShape::Tall,
                                              CursorShape::Thin, CursorShape::Tall}));
  // The third Ins switched inserting on again, and the mode can still be read after editField has
  // returned.
  EXPECT_TRUE(editor.insertMode());
}

TEST(FieldEditor, EveryCallStartsInOverwriteOnFirstPosition) {
  TextScreen screen;
  // One script serves both calls: the first uses up keys 0 to 2 and the second starts with 'x' at
  // index 3.
  ScriptedKeys keys({kIns, kEnd, kEnter, 'x', kEnter});
  FieldEditor editor(screen, keys);
  std::string first = "AB  ";
  editor.editField(first, kRow, kColumn, colors::kField);
  // The second call proves a reset only if the first really ended in insert mode and away from
  // position 0, so these two are ASSERTs.
  ASSERT_TRUE(editor.insertMode());
  ASSERT_EQ(editor.cursorIndex(), 2u);

  // Starts with a shape the editor is not expected to set, so the check below fails if the hook
  // never reaches index 3.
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
  // 11 bytes and 25 blanks make 36, which fill columns 44 to 79. Columns 43 and 80 are therefore
  // the direct neighbours that must stay as they were.
  std::string text = "NAMCODE.NMF" + std::string(25, ' ');
  const std::vector<Cell> before = snapshot(screen);

  std::vector<CursorState> cursors;
  keys.beforeKey = [&](std::size_t index) {
    cursors.push_back(screen.cursor());
    // The cells are compared once, before the first key; for later keys only the cursor is
    // recorded.
    if (index != 0) {
      return;
    }
    for (int i = 0; i < 36; ++i) {
      EXPECT_EQ(screen.cell(5, 44 + i), (Cell{static_cast<std::uint8_t>(text[i]), 112}))
          << "column " << 44 + i;
    }
    // The snapshot is one row after another with 80 cells each, so row r and column c sit at (r -
    // 1) * 80 + c - 1. Column 43 of row 5 is index 4 * 80 + 42.
    EXPECT_EQ(screen.cell(5, 43), before[4 * 80 + 42]);
    EXPECT_EQ(screen.cell(5, 80), before[4 * 80 + 79]);
  };

  editor.editField(text, 5, 44, 112);

  // One entry for each key: Right moves the zero-based column from 43 to 44, and typing Q over the
  // A moves it to 45.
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
  // The field is drawn in attribute 112, yet the attribute the screen uses for later output must
  // not have changed.
  EXPECT_EQ(screen.currentAttribute(), colors::kNormal);
}

// Damages the screen behind the editor's back and watches when the damage goes away. It must
// outlast the ignored key and vanish with Left, which repaints although the cursor already stands
// on the first position and cannot move.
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
      // Recorded before the damage is done, so entry 0 shows the clean field, entry 1 the state
      // after the ignored key and entry 2 the state after Left.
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
  // Position, shape and visibility are all set to something other than what editing uses, so that
  // failing to restore one of them shows up in the comparison with entry.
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

// Columns 70 to 80 of row 25 hold 11 of the 20 bytes; the other 9 have no cell. They must still be
// editable without anything being written outside the grid.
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
  // The cursor position is not clamped to the grid: index 19 gives zero-based column 88, although
  // the last real one is 79.
  EXPECT_EQ(lastCursorColumn, 69 + 19);
  std::vector<Cell> expected = before;
  for (int i = 0; i < 11; ++i) {
    expected[24 * 80 + 69 + i] = Cell{static_cast<std::uint8_t>(text[i]), colors::kField};
  }
  EXPECT_EQ(snapshot(screen), expected);
}

// Columns 75 to 80 take the first 6 bytes and the remaining 8 continue at column 1 of row 4. Cell
// (4, 9), right behind them, must still be a default cell.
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

  // An empty text has no position for the cursor, so the call reports kEnter without reading a
  // key, drawing, or touching the cursor.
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

  // After 'a' the script is empty and the next read throws out of editField. The cursor must be
  // restored on this path too, not only on a normal return.
  EXPECT_THROW(editor.editField(text, kRow, kColumn, colors::kField), std::runtime_error);

  EXPECT_EQ(screen.cursor(), entry);
}

}  // namespace
}  // namespace trevanox

namespace trevanox {
namespace {

using namespace keys;
using testing::ScriptedKeys;

// Continuations by the prefix Tab was pressed after.
class TableCompleter : public Completer {
 public:
  explicit TableCompleter(std::map<std::string, std::string> table) : table_(std::move(table)) {}
  // Notes the prefix before looking it up, so asked also lists requests that found nothing. An
  // unknown prefix yields an empty string, which means there is nothing to insert.
  std::string continuation(std::string_view prefix) override {
    asked.emplace_back(prefix);
    const auto found = table_.find(std::string(prefix));
    return found == table_.end() ? std::string() : found->second;
  }
  std::vector<std::string> asked;

 private:
  std::map<std::string, std::string> table_;
};

// One run of editField with options, where the text may be longer than the part on the screen.
struct ScrollCase {
  const char* name;
  std::string initial;
  std::size_t width;
  // The length up to which typing may lengthen the text. With 0, or any value below the initial
  // size, the text keeps its initial length.
  std::size_t maxLength;
  std::vector<KeyCode> keys;
  std::string expectedText;
  std::size_t expectedIndex;
  std::size_t expectedFirst;  // the text's byte in the field's first cell
};

void PrintTo(const ScrollCase& c, std::ostream* os) { *os << c.name; }

// Goes through unsigned char because a plain char may be signed: byte 0x82 would otherwise turn
// into a negative key code instead of 130.
std::vector<KeyCode> typed(std::string_view text, std::vector<KeyCode> after = {}) {
  std::vector<KeyCode> keys;
  for (char ch : text) keys.push_back(static_cast<KeyCode>(static_cast<unsigned char>(ch)));
  keys.insert(keys.end(), after.begin(), after.end());
  return keys;
}

// The count is converted to an unsigned size, so times must not be negative.
std::vector<KeyCode> repeated(KeyCode key, int times, std::vector<KeyCode> after = {}) {
  std::vector<KeyCode> keys(static_cast<std::size_t>(times), key);
  keys.insert(keys.end(), after.begin(), after.end());
  return keys;
}

std::vector<KeyCode> joined(std::vector<KeyCode> a, const std::vector<KeyCode>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Four bytes longer than the 36-cell window, so typing it forces scrolling. The cases and their
// expected offsets depend on this exact length.
const std::string kForty = "/home/ann/Documents/genealogy/roots-1994";  // 40 bytes
const std::string kBlanks36(36, ' ');

class ScrollingFieldCase : public ::testing::TestWithParam<ScrollCase> {};

TEST_P(ScrollingFieldCase, CursorStaysInsideTheField) {
  const ScrollCase& c = GetParam();
  TextScreen screen;
  ScriptedKeys keys(c.keys);
  TableCompleter completer({{"ro", "ots.txt"}, {"/home/", "ann/Documents/genealogy/"}});
  FieldEditor editor(screen, keys);
  FieldOptions options;
  options.width = c.width;
  options.maxLength = c.maxLength;
  options.completer = &completer;
  std::string text = c.initial;
  // The upper bound for the text's length during the edit. The initial size wins where maxLength
  // is smaller, as in the fixed-length cases that pass 0.
  const std::size_t room = std::max(c.maxLength, c.initial.size());

  keys.beforeKey = [&](std::size_t) {
    // The window can be wider than the text, as with 4 bytes in 53 cells; only the cells that have
    // a byte behind them are compared.
    const std::size_t shown = std::min(c.width, text.size());
    ASSERT_LE(text.size(), room);
    // The window must not reach past the end of the text. Stopping here also keeps the substr
    // below within range.
    ASSERT_LE(editor.firstShown() + shown, text.size());
    EXPECT_EQ(screen.textAt(kRow, kColumn, static_cast<int>(shown)),
              text.substr(editor.firstShown(), shown));
    EXPECT_EQ(screen.cursor().row, kRow - 1);
    const int column = screen.cursor().column + 1;
    EXPECT_GE(column, kColumn);
    EXPECT_LT(column, kColumn + static_cast<int>(shown));
    EXPECT_EQ(column, kColumn + static_cast<int>(editor.cursorIndex() - editor.firstShown()));
  };

  EXPECT_EQ(editor.editField(text, kRow, kColumn, colors::kField, options), kEnter);

  EXPECT_EQ(text, c.expectedText);
  EXPECT_EQ(editor.cursorIndex(), c.expectedIndex);
  EXPECT_EQ(editor.firstShown(), c.expectedFirst);
  EXPECT_EQ(keys.remaining(), 0u);
}

// The cursor needs a byte to stand on, so 40 typed bytes leave a text of 41 with a blank at the
// end, and the 36-cell window starts at 40 - 35 = 5. At a limit of 6, typing "abcdefgh" overwrites
// the last position and ends as "abcdeh". Left scrolls only when the cursor would leave the
// window, while Backspace brings earlier text back: from "abcdefg" in 4 cells, three of them leave
// index 4 with the window at 1. A continuation goes in whole or not at all: "ro" plus 7 bytes
// exceeds a limit of 8.
INSTANTIATE_TEST_SUITE_P(
    Keys, ScrollingFieldCase,
    ::testing::Values(
        ScrollCase{"NameThatFitsStaysPut", kBlanks36, 36, 4095, typed("abc", {kEnd, kEnter}),
                   "abc" + std::string(33, ' '), 3, 0},
        ScrollCase{"TypingPastTheEndScrolls", kBlanks36, 36, 4095, typed(kForty, {kEnter}),
                   kForty + " ", 40, 5},
        ScrollCase{"HomeShowsTheStart", kBlanks36, 36, 4095, typed(kForty, {kHome, kEnter}),
                   kForty + " ", 0, 0},
        ScrollCase{"EndShowsTheEnd", kBlanks36, 36, 4095, typed(kForty, {kHome, kEnd, kEnter}),
                   kForty + " ", 40, 5},
        ScrollCase{"LeftScrollsBackOneByOne", kBlanks36, 36, 4095,
                   typed(kForty, repeated(kLeft, 38, {kEnter})), kForty + " ", 2, 2},
        ScrollCase{"RightStopsAtTheGrownEnd", kBlanks36, 36, 4095,
                   typed(kForty, joined({kHome}, repeated(kRight, 50, {kEnter}))), kForty + " ", 40,
                   5},
        ScrollCase{"GrowsUpToTheLimit", "    ", 4, 6, typed("abcdefgh", {kEnter}), "abcdeh", 5, 2},
        ScrollCase{"InsertAtTheLimitPushesOut", "    ", 4, 6,
                   typed("abcdef", {kHome, kIns, 'x', kEnter}), "xabcde", 1, 0},
        ScrollCase{"InsertLengthensAFullText", "abcd", 4, 10, {kIns, 'x', kEnter}, "xabcd", 1, 0},
        ScrollCase{"InsertInTheMiddleKeepsEveryByte", kBlanks36, 36, 4095,
                   typed(kForty, joined(repeated(kLeft, 4), typed("XY", {kIns, 'Z', kEnter}))),
                   kForty.substr(0, 36) + "XYZ" + kForty.substr(38) + " ", 39, 5},
        ScrollCase{"DeletingAtTheEndBringsTheStartBack", "    ", 4, 10,
                   typed("abcdefg", repeated(kBackspace, 3, {kEnter})), "abcd    ", 4, 1},
        ScrollCase{"DelInALongTextKeepsItsLength", kBlanks36, 36, 4095,
                   typed(kForty, joined({kHome}, repeated(kDel, 5, {kEnter}))),
                   kForty.substr(5) + std::string(6, ' '), 0, 0},
        // The correction field: fixed length, a window on it.
        ScrollCase{"FixedLengthEndAndType",
                   "ABCDEFGH  ",
                   5,
                   0,
                   {kEnd, 'x', 'y', 'z', kEnter},
                   "ABCDEFGHxz",
                   9,
                   5},
        ScrollCase{
            "FixedLengthHome", "ABCDEFGH  ", 5, 0, {kEnd, kHome, kEnter}, "ABCDEFGH  ", 0, 0},
        ScrollCase{"ShortTextInAWideWindow", "AB  ", 53, 0, {kEnd, 'C', kEnter}, "ABC ", 3, 0},
        // Tab inserts the completer's continuation at the cursor.
        ScrollCase{"TabCompletes", kBlanks36, 36, 4095, typed("ro", {kTab, kEnter}),
                   "roots.txt" + std::string(27, ' '), 9, 0},
        ScrollCase{"TabCompletesPastTheFieldsEnd", kBlanks36, 36, 4095,
                   typed("/home/", {kTab, 'r', kEnter}),
                   "/home/ann/Documents/genealogy/r" + std::string(5, ' '), 31, 0},
        ScrollCase{"TabCompletionScrolls", "      ", 6, 4095, typed("/home/", {kTab, kEnter}),
                   "/home/ann/Documents/genealogy/ ", 30, 25},
        ScrollCase{"TabInsertsBeforeTheRest", kBlanks36, 36, 4095,
                   typed("ro/x", {kLeft, kLeft, kTab, kEnter}),
                   "roots.txt/x" + std::string(25, ' '), 9, 0},
        ScrollCase{"TabWithNothingToAdd", kBlanks36, 36, 4095, typed("zz", {kTab, kEnter}),
                   "zz" + std::string(34, ' '), 2, 0},
        ScrollCase{"TabThatDoesNotFitAddsNothing", "      ", 4, 8, typed("ro", {kTab, kEnter}),
                   "ro    ", 2, 0},
        ScrollCase{"TabInAFixedFieldUsesItsBlanks",
                   "ro         ",
                   11,
                   0,
                   {kRight, kRight, kTab, kEnter},
                   "roots.txt  ",
                   9,
                   0}),
    [](const ::testing::TestParamInfo<ScrollCase>& info) { return std::string(info.param.name); });

TEST(FieldEditor, TabWithoutCompleterAndEmptyCompletionDrawNothing) {
  TableCompleter completer({});
  // The same key sequence runs once without a completer and once with one that knows no prefix.
  // The casts give both list elements one type.
  for (Completer* used : {static_cast<Completer*>(nullptr), static_cast<Completer*>(&completer)}) {
    TextScreen screen;
    ScriptedKeys keys({'a', kTab, kEnter});
    FieldEditor editor(screen, keys);
    FieldOptions options;
    options.width = 4;
    options.maxLength = 100;
    options.completer = used;
    std::string text = "    ";
    std::vector<std::string> seen;
    keys.beforeKey = [&](std::size_t index) {
      seen.push_back(screen.textAt(kRow, kColumn, 4));
      // Spoils a cell just before Tab is read. The '#' must still be there before Enter, since a
      // Tab that adds nothing must not repaint.
      if (index == 1) {
        screen.printAtAttribute("#", kRow, kColumn + 2, colors::kNormal);
      }
    };
    editor.editField(text, kRow, kColumn, colors::kField, options);
    EXPECT_EQ(seen, (std::vector<std::string>{"    ", "a   ", "a # "}));
    EXPECT_EQ(text, "a   ");
  }
  // The completer outlives both rounds, and its single entry comes from the second; the first had
  // no completer to ask.
  EXPECT_EQ(completer.asked, std::vector<std::string>{"a"});
}

TEST(FieldEditor, WindowCellsOnlyAreDrawn) {
  TextScreen screen;
  ScriptedKeys keys;
  keys.type(kForty).press(kEnter);
  FieldEditor editor(screen, keys);
  FieldOptions options;
  options.width = 36;
  options.maxLength = 4095;
  std::string text = kBlanks36;
  const std::vector<Cell> before = snapshot(screen);

  editor.editField(text, 5, 44, colors::kField, options);

  std::vector<Cell> expected = before;
  for (int i = 0; i < 36; ++i) {
    // The final text has 41 bytes and the window starts at 5, so the 36 cells show bytes 5 to 40,
    // the last being the blank under the cursor.
    expected[4 * 80 + 43 + i] = Cell{static_cast<std::uint8_t>(text[5 + i]), colors::kField};
  }
  EXPECT_EQ(snapshot(screen), expected);
}

}  // namespace
}  // namespace trevanox
