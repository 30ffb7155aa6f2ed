#include "batch/correction_dialog.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "batch/stop_reason.hpp"
#include "support/scripted_keys.hpp"
#include "support/temp_dir.hpp"

namespace trevanox {
namespace {

using testing::ScriptedKeys;

// A batch in edit mode, a screen and the dialog, with keys to script.
struct DialogSetUp {
  DialogSetUp() {
    list.outputName = dir.file("LIST");
    list.editMode = true;
  }
  // Runs the dialog on the name at index of the given names; returns the
  // names left in the batch.
  std::vector<std::string> correct(const std::vector<std::string>& names, std::size_t index) {
    for (const auto& n : names) batch.addName(n);
    dialog.correctName(batch, index);
    std::vector<std::string> left;
    for (std::size_t i = 1; i <= batch.count(); ++i) left.emplace_back(batch.name(i));
    return left;
  }

  testing::TempDir dir;
  TextScreen screen;
  ScriptedKeys keys;
  ListState list;
  RunError error;
  AppendWriter writer{error};
  NameBatch batch{list, writer};
  CorrectionDialog dialog{screen, keys};
};

class CorrectionDialogTest : public ::testing::Test, protected DialogSetUp {};

// Keys typed while the report was read were typed blind: the stop that
// follows throws them away. Keys typed at a stop carry over to a stop that
// comes at once after it.
TEST(CorrectionDialogTypeAhead, OnlyKeysTypedWhileReadingAreThrownAway) {
  testing::TempDir dir;
  TextScreen screen;
  ScriptedKeys keys;
  CorrectionDialog::Clock::time_point now{};
  CorrectionDialog dialog(screen, keys, [&now] { return now; });
  ListState list;
  list.outputName = dir.file("LIST");
  list.editMode = true;
  RunError error;
  AppendWriter writer{error};
  NameBatch batch{list, writer};
  for (const char* name : {"A B", "C D", "E F"}) {
    batch.addName(name);
  }
  keys.press(keys::kEnter).press(keys::kEnter).press(keys::kEnter);
  dialog.correctName(batch, 1);
  // The first also guards against the edit question's key held on.
  EXPECT_EQ(keys.heldKeyCount(), 1) << "the first stop after reading";
  EXPECT_EQ(keys.discardCount(), 0);
  now += std::chrono::milliseconds(5);
  dialog.correctName(batch, 2);
  EXPECT_EQ(keys.discardCount(), 0) << "a stop at once after another";
  now += CorrectionDialog::kReadingSeen + std::chrono::milliseconds(1);
  dialog.correctName(batch, 3);
  EXPECT_EQ(keys.discardCount(), 1) << "a stop after reading that was seen";
  EXPECT_EQ(keys.heldKeyCount(), 1);
}

TEST_F(CorrectionDialogTest, ShowsTheInstructionsAndTheNameWithTwoExtraCells) {
  keys.press(keys::kEnter);
  keys.beforeKey = [this](std::size_t) {
    EXPECT_EQ(screen.textAt(12, 10, 12), "Editing key:");
    EXPECT_EQ(screen.textAt(14, 10, 57),
              "Use Left/Right arrows, Home, End, Ins, and Delete to edit");
    EXPECT_EQ(screen.textAt(16, 10, 67),
              "Press <ENTER> to accept name as shown, <ESC> to terminate Edit mode");
    EXPECT_EQ(screen.textAt(18, 15, 13), "Correcting:  ");
    EXPECT_EQ(screen.textAt(18, 28, 10), "SMITH JR  ");
    for (int c = 28; c < 38; ++c) EXPECT_EQ(screen.cell(18, c).attribute, colors::kField);
    EXPECT_EQ(screen.cell(18, 38).attribute, colors::kNormal);
    EXPECT_EQ(screen.cursor().row, 17);
    EXPECT_EQ(screen.cursor().column, 27);
  };
  EXPECT_EQ(correct({"SMITH JR"}, 1), std::vector<std::string>{"SMITH JR"});
  // The correcting line is wiped, the help lines stay.
  EXPECT_EQ(screen.textAt(18, 15, 53), std::string(53, ' '));
  EXPECT_EQ(screen.textAt(12, 10, 12), "Editing key:");
  EXPECT_TRUE(list.editMode);
}

// Once a stop is answered the terminal is shown the wiped row at once,
// with the cursor as it was before the stop (hidden while converting): no
// field seems to take keys while the report is read on.
TEST_F(CorrectionDialogTest, TheAnsweredStopLeavesTheTerminalAtOnce) {
  screen.hideCursor();
  keys.press(keys::kEnter);
  std::string shownRow;
  bool cursorShown = true;
  keys.onRefresh = [&](int) {
    shownRow = screen.textAt(18, 15, 66);
    cursorShown = screen.cursor().visible;
  };
  correct({"SMITH JR"}, 1);
  EXPECT_EQ(keys.refreshCount(), 1);
  EXPECT_EQ(shownRow, std::string(66, ' '));
  EXPECT_FALSE(cursorShown);
}

TEST_F(CorrectionDialogTest, KeysDecideWhatBecomesOfTheName) {
  struct Case {
    std::string name;
    std::vector<KeyCode> keys;
    std::vector<std::string> left;
    bool editModeAfter;
  };
  const KeyCode del = keys::kDel;
  const std::vector<Case> cases = {
      // Enter at once: the name stays, its own trailing blanks go.
      {"SMITH   ", {keys::kEnter}, {"SMITH", "B"}, true},
      // Removing the space with Del.
      {"VAN DYKE",
       {keys::kRight, keys::kRight, keys::kRight, del, keys::kEnter},
       {"VANDYKE", "B"},
       true},
      // A cleared field drops the name; the last name takes its place.
      {"A B", {del, del, del, keys::kEnter}, {"B"}, true},
      // Typing over the name and Esc keeps the text and ends correction.
      {"X Y", {'Z', 'Z', 'Z', keys::kEsc}, {"ZZZ", "B"}, false},
      // The two extra cells take two more characters, no more.
      {"AB C", {keys::kEnd, '1', '2', '3', keys::kEnter}, {"AB C13", "B"}, true},
      // Leading blanks stay.
      {" LEAD", {keys::kEnter}, {" LEAD", "B"}, true},
  };
  for (const auto& c : cases) {
    DialogSetUp d;
    for (KeyCode key : c.keys) d.keys.press(key);
    EXPECT_EQ(d.correct({c.name, "B"}, 1), c.left) << c.name;
    EXPECT_EQ(d.list.editMode, c.editModeAfter) << c.name;
    EXPECT_EQ(d.keys.remaining(), 0u) << c.name;
  }
}

TEST_F(CorrectionDialogTest, LongNameScrollsInsideItsRowAndIsWipedToTheEnd) {
  // 69 bytes: with its two blanks, 18 more than the 53 cells from column 28.
  const std::string name = "BARTHOLOMEW-MONTGOMERY (OF THE HIGHLANDS), SIR ALEXANDER FITZGERALD J";
  ASSERT_EQ(name.size(), 69u);
  const std::string rowBelow = screen.rowText(19);
  std::vector<std::string> fields;
  std::vector<int> cursorColumns;
  keys.press(keys::kEnd).type("R.").press(keys::kEnter);
  keys.beforeKey = [&](std::size_t) {
    fields.push_back(screen.textAt(18, 28, 53));
    cursorColumns.push_back(screen.cursor().column + 1);
    EXPECT_EQ(screen.cursor().row, 17);
    EXPECT_EQ(screen.rowText(19), rowBelow) << "nothing may wrap onto row 19";
    EXPECT_EQ(screen.cell(18, 80).attribute, colors::kField);
  };

  EXPECT_EQ(correct({name}, 1), std::vector<std::string>{name + "R."});

  const std::string padded = name + "  ";
  EXPECT_EQ(fields, (std::vector<std::string>{
                        padded.substr(0, 53),          // at entry: the start
                        padded.substr(17, 53),         // End: just after the name, at column 80
                        (name + "R ").substr(18, 53),  // R typed, the cursor on the last cell
                        (name + "R.").substr(18, 53),
                    }));
  EXPECT_EQ(cursorColumns, (std::vector<int>{28, 80, 80, 80}));
  EXPECT_EQ(screen.textAt(18, 15, 66), std::string(66, ' '));
  EXPECT_EQ(screen.rowText(19), rowBelow);
}

TEST(ProgressTextTest, SaysTheLineAndHowFarThroughTheReport) {
  struct Case {
    ReportPosition where;
    std::string text;
  };
  const Case cases[] = {
      {{512, 5'120, 102'400}, "line 512, 5 % of the report"},
      {{1, 19, 20'000}, "line 1, 0 % of the report"},
      {{9, 100, 100}, "line 9, 100 % of the report"},
      // A report that grew while read never shows past 100 %.
      {{9, 150, 100}, "line 9, 100 % of the report"},
      {{70, 4'000, 0}, "line 70"},  // a pipe: no size to measure by
  };
  for (const Case& c : cases) {
    EXPECT_EQ(progressText(c.where), c.text);
  }
}

class StoppingAt : public PositionSource {
 public:
  ReportPosition position() const override { return where; }
  ReportPosition where;
};

TEST_F(CorrectionDialogTest, ShowsWhereTheStopIsAndWipesItWithTheField) {
  StoppingAt source;
  batch.setPositionSource(&source);
  source.where = {3, 60, 200};
  batch.addName("VAN DYKE");
  source.where = {5, 100, 200};
  batch.addName("DE LA CRUZ");
  std::vector<std::string> shown;
  keys.beforeKey = [&](std::size_t) { shown.push_back(screen.rowText(20)); };
  keys.press(keys::kEnter).press(keys::kEnter);
  dialog.correctName(batch, 2);
  EXPECT_EQ(screen.rowText(20), std::string(80, ' '));
  dialog.correctName(batch, 1);
  EXPECT_EQ(screen.rowText(20), std::string(80, ' '));
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].substr(14), "line 5, 50 % of the report" + std::string(40, ' '));
  EXPECT_EQ(shown[1].substr(14), "line 3, 30 % of the report" + std::string(40, ' '));
  EXPECT_EQ(shown[0].substr(0, 14), std::string(14, ' '));
}

TEST(StopReasonTest, NamesEveryMarkerFoundAndTheRespelling) {
  struct Case {
    std::string name;
    std::string read;
    bool respelled;
    std::u32string reason;
  };
  const Case cases[] = {
      {"VAN DYKE", "VAN DYKE", false, U"space"},
      {"SMITH Jr", "SMITH Jr", false, U"space, Jr"},
      {"O'Brien (Mary)", "O'Brien (Mary)", false, U"space, parenthesis"},
      {"Who?^1/Sr", "Who?^1/Sr", false, U"question mark, caret, slash, Sr"},
      {"Zykov", "\u0417\u044b\u043a\u043e\u0432", true,
       U"spelled from \u0417\u044b\u043a\u043e\u0432"},
      {"De La Cwik", "De La \u0106wik", true, U"space; spelled from De La \u0106wik"},
      // A decomposed original is shown composed: one character a letter.
      {"Zoe", "Zo\u0308e", true, U"spelled from Z\u00f6e"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(stopReason(c.name, c.read, c.respelled), c.reason) << c.name;
  }
  // A name read as it is holds code page 437 bytes.
  EXPECT_EQ(readCharacters("M\x81LLER JR", false), U"M\u00fcLLER JR");
}

// Under the field: the name as read, so that a slip shows against it, and
// why it stopped; both wiped with the field.
TEST_F(CorrectionDialogTest, ShowsTheNameAsReadAndWhyItStopped) {
  batch.addName("VAN DYKE");
  batch.addChangedName("Zykov", "\u0417\u044b\u043a\u043e\u0432");
  std::vector<std::string> fields;
  std::vector<std::u32string> read;
  std::vector<std::u32string> why;
  keys.beforeKey = [&](std::size_t) {
    fields.push_back(screen.textAt(18, 28, 10));
    EXPECT_EQ(screen.textAt(22, 15, 13), "Read:        ");
    EXPECT_EQ(screen.textAt(23, 15, 13), "Stopped for: ");
    const RowCharacters* readRow = screen.rowCharacters(22);
    const RowCharacters* whyRow = screen.rowCharacters(23);
    ASSERT_NE(readRow, nullptr);
    ASSERT_NE(whyRow, nullptr);
    EXPECT_EQ(readRow->column, 28) << "under the field";
    EXPECT_EQ(whyRow->column, 28);
    read.push_back(readRow->text);
    why.push_back(whyRow->text);
  };
  // A doubled Del takes the D too: the field against the name as read.
  keys.press(keys::kRight).press(keys::kRight).press(keys::kRight).press(keys::kDel);
  keys.press(keys::kDel).press(keys::kEnter).press(keys::kEnter);
  dialog.correctName(batch, 1);
  dialog.correctName(batch, 2);
  EXPECT_EQ(fields[5], "VANYKE    ");
  ASSERT_EQ(read.size(), 7u);
  EXPECT_EQ(std::vector<std::u32string>(read.begin(), read.begin() + 6),
            (std::vector<std::u32string>(6, U"VAN DYKE")));
  EXPECT_EQ(why.front(), U"space");
  EXPECT_EQ(read.back(), U"\u0417\u044b\u043a\u043e\u0432");
  EXPECT_EQ(why.back(), U"spelled from \u0417\u044b\u043a\u043e\u0432");
  for (int row : {22, 23}) {
    EXPECT_EQ(screen.rowText(row), std::string(80, ' ')) << row;
    EXPECT_EQ(screen.rowCharacters(row), nullptr) << row;
  }
}

}  // namespace
}  // namespace trevanox
