#include "run/run_driver.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "console/file_name_encoding.hpp"
#include "support/locale_guard.hpp"
#include "support/scripted_keys.hpp"
#include "support/temp_dir.hpp"

namespace trevanox {
namespace {

using testing::fileExists;
using testing::readFile;
using testing::ScriptedKeys;

// The text at a 1-based position, as long as the expected text.
#define EXPECT_TEXT(screen, row, column, text) \
  EXPECT_EQ((screen).textAt(row, column, static_cast<int>(std::string_view(text).size())), text)

const std::string kReport =
    "    1  SMITH, John\r\n"
    "    2  VAN DYKE, Peter\r\n"
    "    3  JONES, Mary\r\n";

// Runs the driver in a fresh working directory, capturing the screen at
// every key read.
class RunDriverTest : public ::testing::Test {
 protected:
  RunDriverTest() : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(dir.path());
    dir.write("report.txt", kReport);
    keys.beforeKey = [this](std::size_t) { shots.push_back(screen); };
  }
  ~RunDriverTest() override { std::filesystem::current_path(previous_); }

  static bool shows(const TextScreen& s, std::string_view text, int row, int column) {
    return s.textAt(row, column, static_cast<int>(text.size())) == text;
  }

  // The first screen seen at a key read with text at (row, column); fails
  // the test when none showed it.
  const TextScreen& shotShowing(std::string_view text, int row, int column) const {
    for (const TextScreen& s : shots) {
      if (shows(s, text, row, column)) {
        return s;
      }
    }
    ADD_FAILURE() << "no screen showed \"" << text << "\" at (" << row << ", " << column << ")";
    return screen;
  }

  // How often a screen with text at (row, column) came up: key reads in a
  // row on one such screen count once.
  int timesShown(std::string_view text, int row, int column) const {
    int times = 0;
    bool before = false;
    for (const TextScreen& s : shots) {
      const bool now = shows(s, text, row, column);
      times += now && !before ? 1 : 0;
      before = now;
    }
    return times;
  }

  RunOutcome runWith() {
    RunDriver driver(screen, keys);
    RunOutcome outcome = driver.run();
    EXPECT_EQ(keys.remaining(), 0u) << "the run ended before the script did";
    return outcome;
  }

  testing::TempDir dir;
  TextScreen screen;
  ScriptedKeys keys;
  // The screen as the user saw it at each key read, in order.
  std::vector<TextScreen> shots;

 private:
  std::filesystem::path previous_;
};

TEST_F(RunDriverTest, TitleScreenShowsItsTextsAndTheEmptyField) {
  keys.press(keys::kEnter);
  const RunOutcome outcome = runWith();
  const TextScreen& title = shots.at(0);
  EXPECT_TEXT(title, 2, 30, "T R E V A N O X  1.02");
  EXPECT_TEXT(title, 5, 1, "Enter [path]FileName of your name list:  ");
  EXPECT_NE(title.cell(24, 20).ch, ' ');
  EXPECT_LE(std::string(kCreditNotice).size(), 40u);
  for (int c = 44; c <= 79; ++c) {
    EXPECT_EQ(title.cell(5, c).attribute, colors::kField) << c;
    EXPECT_EQ(title.cell(5, c).ch, ' ');
  }
  EXPECT_EQ(title.cell(5, 80).attribute, colors::kNormal);
  EXPECT_EQ(title.cell(2, 30).attribute, colors::kNormal);
  EXPECT_TRUE(title.cursor().visible);
  EXPECT_EQ(title.cursor().row, 4);
  EXPECT_EQ(title.cursor().column, 43);

  // An empty report name ends at once: cursor as found, shown, screen clear.
  EXPECT_EQ(outcome.exitStatus, 0);
  EXPECT_FALSE(outcome.startCompanion);
  EXPECT_EQ(screen.cursor(), (CursorState{0, 0, CursorShape::Terminal, true}));
  EXPECT_EQ(screen.rowText(2), std::string(80, ' '));
}

TEST_F(RunDriverTest, DialogueChoicesDecideWhatIsConvertedAndWhere) {
  dir.write("paf.txt", "----\r\nVAN DYKE, Peter  1850\r\nJONES  1801\r\n\r\n");
  dir.write(
      "tree.ged",
      "0 HEAD\n1 CHAR UTF-8\n0 @I1@ INDI\n1 NAME Ivan /\xD0\x97\xD1\x8B\xD0\xBA\xD0\xBE\xD0\xB2/\n"
      "0 @I2@ INDI\n1 NAME Hans /M\xC3\xBCller/\n0 TRLR\n");
  struct Case {
    std::string name;
    std::vector<KeyCode> keys;
    std::string converting;  // the conversion screen's two lines
    std::string listLine;
    std::string list;                      // the list file
    std::optional<std::string> listBytes;  // nothing: no list written
    std::vector<std::string> stops;        // the names correction stopped at
    int exitStatus;
  };
  auto typed = [](std::string_view s) {
    std::vector<KeyCode> k(s.begin(), s.end());
    return k;
  };
  auto join = [](std::vector<std::vector<KeyCode>> parts) {
    std::vector<KeyCode> all;
    for (auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
  };
  const std::vector<KeyCode> enter{keys::kEnter}, esc{keys::kEsc};
  const std::string kFamilyRootsList = "SMITH\r\nVAN DYKE\r\nJONES\r\n";
  const std::vector<Case> cases = {
      // Esc in the name field accepts it; Esc at the save question takes the
      // default.
      {"esc accepts",
       join({typed("paf.txt"), esc, esc, {'2'}, {'y'}, enter, {'n'}}),
       "converting paf.txt data from PAF format to",
       "NAMCODE readable list as NAMCODE.NMF",
       "NAMCODE.NMF",
       "VAN DYKE, Peter\r\nJONES\r\n",
       {"VAN DYKE, Peter"},
       0},
      {"n asks for a name",
       join({typed("report.txt"),
             enter,
             {'n'},
             typed("out.lst"),
             enter,
             {'1'},
             {'Y'},
             enter,
             {'n'}}),
       "converting report.txt data from Family Roots format to",
       "NAMCODE readable list as out.lst",
       "out.lst",
       kFamilyRootsList,
       {"VAN DYKE"},
       0},
      // Key 3: GEDCOM; a name spelled anew stops though it holds no marker.
      {"gedcom",
       join({typed("tree.ged"), enter, enter, {'3'}, {'y'}, enter, {'n'}}),
       "converting tree.ged data from GEDCOM format to",
       "NAMCODE readable list as NAMCODE.NMF",
       "NAMCODE.NMF",
       "Zykov\r\nM\x81ller\r\n",
       {"Zykov"},
       0},
      // Enter at the edit question is a no.
      {"N asks too",
       join({typed("report.txt"), enter, {'N'}, typed("Out.Lst"), enter, {'1'}, enter, {'n'}}),
       "converting report.txt data from Family Roots format to",
       "NAMCODE readable list as Out.Lst",
       "Out.Lst",
       kFamilyRootsList,
       {},
       0},
      // A key off the menu reads nothing; the "No names found" screen takes
      // one more key.
      {"other format key",
       join({typed("report.txt"), enter, {'y'}, {'7'}, {'y'}, {'x'}}),
       "converting report.txt data from  format to",
       "NAMCODE readable list as NAMCODE.NMF",
       "NAMCODE.NMF",
       std::nullopt,
       {},
       1},
  };
  for (const auto& c : cases) {
    std::filesystem::remove(dir.file("NAMCODE.NMF"));
    ScriptedKeys script(c.keys);
    TextScreen s;
    std::string converting, listLine;
    std::vector<std::string> stops;
    script.beforeKey = [&](std::size_t) {
      if (s.textAt(5, 12, 10) == "Standby...") {
        converting = s.textAt(7, 10, static_cast<int>(c.converting.size()) + 1);
        listLine = s.textAt(9, 10, static_cast<int>(c.listLine.size()) + 1);
      }
      if (s.textAt(18, 15, 13) == "Correcting:  ") {
        const std::string field = s.textAt(18, 28, 53);
        stops.push_back(field.substr(0, field.find_last_not_of(' ') + 1));
      }
    };
    RunDriver driver(s, script);
    const RunOutcome outcome = driver.run();
    // Followed by a blank: nothing of the names is cut or left over.
    EXPECT_EQ(converting, c.converting + " ") << c.name;
    EXPECT_EQ(listLine, c.listLine + " ") << c.name;
    EXPECT_EQ(stops, c.stops) << c.name;
    if (c.listBytes) {
      EXPECT_EQ(readFile(dir.file(c.list)), *c.listBytes) << c.name;
    } else {
      EXPECT_FALSE(fileExists(dir.file(c.list))) << c.name;
    }
    EXPECT_EQ(outcome.exitStatus, c.exitStatus) << c.name;
    EXPECT_EQ(script.remaining(), 0u) << c.name;
  }
}

TEST_F(RunDriverTest, EscAtTheFormatMenuOrEditQuestionEndsTheRun) {
  for (const std::vector<KeyCode>& script :
       {std::vector<KeyCode>{keys::kEnter, keys::kEnter, keys::kEsc},
        std::vector<KeyCode>{keys::kEnter, keys::kEnter, '1', keys::kEsc}}) {
    ScriptedKeys k;
    k.type("report.txt");
    for (KeyCode key : script) {
      k.press(key);
    }
    TextScreen s;
    RunDriver driver(s, k);
    const RunOutcome outcome = driver.run();
    EXPECT_EQ(outcome.exitStatus, 0);
    EXPECT_FALSE(outcome.startCompanion);
    EXPECT_EQ(k.remaining(), 0u);
    EXPECT_FALSE(fileExists(dir.file("NAMCODE.NMF")));
  }
}

// A paste fills a field but answers no question: pasted keys at a prompt
// are passed over until a typed one comes.
TEST_F(RunDriverTest, APasteAnswersNoQuestion) {
  // report.txt pasted, Enter typed; at the list question a pasted "n\x1b"
  // then a typed Enter; a pasted 2, a typed 1; a pasted y, a typed n.
  keys.type("report.txt").press(keys::kEnter);
  keys.press('n').press(keys::kEsc).press(keys::kEnter);
  keys.press('2').press('1').press('y').press('n').press('n');
  for (std::size_t i : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 14, 16}) {
    keys.pasted.insert(i);
  }
  const RunOutcome outcome = runWith();
  EXPECT_EQ(outcome.exitStatus, 0);
  EXPECT_FALSE(outcome.startCompanion);
  EXPECT_EQ(readFile(dir.file("NAMCODE.NMF")), "SMITH\r\nVAN DYKE\r\nJONES\r\n");
}

TEST_F(RunDriverTest, ScreensOfTheDialogueStandWhereTheyBelong) {
  keys.type("report.txt").press(keys::kEnter).press(keys::kEnter).press('1').press('n').press('n');
  runWith();
  shotShowing("Save your converted file as NAMCODE.NMF? (Y/n)", 5, 15);
  const TextScreen& menu = shotShowing("Choose the Genealogy Program", 5, 10);
  EXPECT_TEXT(menu, 5, 10, "Choose the Genealogy Program used to generate your namelist:");
  EXPECT_TEXT(menu, 8, 10, "1.  Family Roots (Quinsept)");
  EXPECT_TEXT(menu, 10, 10, "2.  PAF");
  EXPECT_TEXT(menu, 12, 10, "3.  GEDCOM");
  EXPECT_TEXT(menu, 24, 20, "press <Esc> to Quit");
  const TextScreen& edit = shotShowing("Want to edit names", 5, 5);
  EXPECT_TEXT(edit, 5, 5, "Want to edit names which may not be ready for NAMCODE (y/N)?");
  EXPECT_TEXT(edit, 7, 5,
              "TREVANOX will stop and let you edit any names which are found to contain");
  EXPECT_TEXT(edit, 8, 5, "the following items which aren't used to compute NAMCODE codes:");
  const std::vector<std::string> items = {
      "a.  Spaces between characters",
      "b.  Parenthesis ()",
      "c.  Question mark(s) (?)",
      "d.  Caret (^ - used for footnotes in Family Roots)",
      "e.  Jr/Sr",
      "f.  Slant (/)",
      "g.  Names spelled from letters NAMCODE's code page lacks"};
  for (std::size_t i = 0; i < items.size(); ++i) {
    EXPECT_EQ(edit.textAt(10 + static_cast<int>(i), 10, static_cast<int>(items[i].size())),
              items[i]);
  }
  // The conversion screen is still up at the completion prompt.
  const TextScreen& done = shotShowing("Finished...want to start NAMCODE (Y/n)?", 11, 15);
  EXPECT_TEXT(done, 5, 12, "Standby...");
  EXPECT_EQ(done.cell(5, 12).attribute, colors::kBlinking);
  EXPECT_TEXT(done, 7, 10, "converting report.txt data from Family Roots format to");
  EXPECT_TEXT(done, 9, 10, "NAMCODE readable list as NAMCODE.NMF");
  EXPECT_TEXT(done, 11, 15, "Finished...want to start NAMCODE (Y/n)?");
  EXPECT_EQ(readFile(dir.file("NAMCODE.NMF")), "SMITH\r\nVAN DYKE\r\nJONES\r\n");
}

// That an existing list will be replaced is told where the user looks
// before the run goes on; Enter still replaces it.
TEST_F(RunDriverTest, AListThatWillBeReplacedIsTold) {
  std::string thousands;
  for (int i = 0; i < 1204; ++i) {
    thousands += "NAME\r\n";
  }
  const std::string longName(60, 'L');
  struct Case {
    std::string name;
    std::string existing;  // the file named, made before the run
    std::string bytes;
    std::string typed;     // empty: the default list
    std::string question;  // row 7 at the Save question
    std::string menu;      // row 18 of the menu
  };
  const std::string blank(80, ' ');
  const auto at = [](int column, const std::string& text) {
    return std::string(static_cast<std::size_t>(column - 1), ' ') + text +
           std::string(81 - static_cast<std::size_t>(column) - text.size(), ' ');
  };
  const Case cases[] = {
      {"no list yet", "", "", "", blank, blank},
      {"a hand-corrected list", "NAMCODE.NMF", "MY HAND-CORRECTED LIST\r\n", "",
       at(15, "NAMCODE.NMF exists (1 name, 12 Dec 2026); it will be replaced."), blank},
      // Moved left, not cut, where the counts would pass column 80.
      {"thousands of names", "NAMCODE.NMF", thousands, "",
       at(14, "NAMCODE.NMF exists (1,204 names, 12 Dec 2026); it will be replaced."), blank},
      {"a typed name, on the menu", "tree.nmf", "ADAMS\nBROWN\n", "tree.nmf", blank,
       at(10, "tree.nmf exists (2 names, 12 Dec 2026); it will be replaced.")},
      {"a typed name that is new, with a default list there", "NAMCODE.NMF", "ADAMS\r\n",
       "tree.nmf", at(15, "NAMCODE.NMF exists (1 name, 12 Dec 2026); it will be replaced."), blank},
      // Shortened in its middle, as the screens shorten names.
      {"a long typed name", longName, "ADAMS\r\n", longName, blank,
       at(1, std::string(13, 'L') + "..." + std::string(13, 'L') +
                 " exists (1 name, 12 Dec 2026); it will be replaced.")},
  };
  for (const Case& c : cases) {
    testing::TempDir here;
    std::filesystem::current_path(here.path());
    here.write("report.txt", kReport);
    if (!c.existing.empty()) {
      const std::string path = here.write(c.existing, c.bytes);
      const struct timespec times[2] = {{1797076800, 0}, {1797076800, 0}};  // noon UTC, 12 Dec 2026
      ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    }
    ScriptedKeys k;
    TextScreen s;
    std::vector<TextScreen> seen;
    k.beforeKey = [&](std::size_t) { seen.push_back(s); };
    k.type("report.txt").press(keys::kEnter);
    if (c.typed.empty()) {
      k.press(keys::kEnter);
    } else {
      k.press('n').type(c.typed).press(keys::kEnter);
    }
    k.press('1').press('n').press('n');
    RunDriver driver(s, k);
    driver.run();
    EXPECT_EQ(k.remaining(), 0u) << c.name;
    const TextScreen& question = seen.at(std::string("report.txt").size() + 1);
    ASSERT_EQ(question.textAt(5, 15, 10), "Save your ") << c.name;
    EXPECT_EQ(question.rowText(7), c.question) << c.name;
    const TextScreen& menu = seen.at(seen.size() - 3);
    ASSERT_EQ(menu.textAt(8, 10, 2), "1.") << c.name;
    EXPECT_EQ(menu.rowText(18), c.menu) << c.name;
    // Nothing was asked: the list was replaced as before.
    const std::string list = c.typed.empty() ? "NAMCODE.NMF" : c.typed;
    EXPECT_EQ(readFile(here.file(list)), "SMITH\r\nVAN DYKE\r\nJONES\r\n") << c.name;
  }
  std::filesystem::current_path(dir.path());
}

TEST_F(RunDriverTest, ListNamingTheReportGoesBackToTheTitleScreen) {
  // Same name, then the same file by another name, then a different file.
  keys.type("report.txt").press(keys::kEnter).press('n').type("report.txt").press(keys::kEnter);
  keys.type("report.txt").press(keys::kEnter).press('n').type("./report.txt").press(keys::kEnter);
  keys.type("report.txt").press(keys::kEnter).press('n').type("list.txt").press(keys::kEnter);
  keys.press(keys::kEsc);
  runWith();
  // The title came back after each of the first two.
  EXPECT_EQ(timesShown("T R E V A N O X  1.02", 2, 30), 3);
  // Only the third list, another file, went on to the format menu.
  EXPECT_EQ(timesShown("Choose the Genealogy Program", 5, 10), 1);
  EXPECT_EQ(readFile(dir.file("report.txt")), kReport);
  EXPECT_FALSE(fileExists(dir.file("list.txt")));
  // Restarts keep the cursor found at start: hidden once, restored once.
  EXPECT_TRUE(screen.cursor().visible);
}

TEST_F(RunDriverTest, NamesAreUsedAsTypedWithTrailingBlanksRemoved) {
  dir.write("Report.TXT", "    1  CASE, Kept\r\n");
  keys.type("Report.TXT  ")
      .press(keys::kEnter)
      .press('n')
      .type(" spaced list  ")
      .press(keys::kEnter);
  keys.press('1').press('n').press('n');
  runWith();
  const TextScreen& done = shotShowing("Finished...want to start NAMCODE (Y/n)?", 11, 15);
  EXPECT_TEXT(done, 7, 10, "converting Report.TXT data from Family Roots format to");
  EXPECT_TEXT(done, 9, 10, "NAMCODE readable list as  spaced list ");
  EXPECT_EQ(readFile(dir.file(" spaced list")), "CASE\r\n");
}

// Sets HOME for one test and puts the old value back.
class HomeGuard {
 public:
  explicit HomeGuard(const std::string& home) {
    if (const char* old = std::getenv("HOME")) {
      saved_ = old;
    }
    ::setenv("HOME", home.c_str(), 1);
  }
  ~HomeGuard() {
    if (saved_) {
      ::setenv("HOME", saved_->c_str(), 1);
    } else {
      ::unsetenv("HOME");
    }
  }
  HomeGuard(const HomeGuard&) = delete;
  HomeGuard& operator=(const HomeGuard&) = delete;

 private:
  std::optional<std::string> saved_;
};

TEST_F(RunDriverTest, TypedNamesAreSpelledAsTheFileSystemSpellsThem) {
  testing::LocaleGuard locale("C.UTF-8");
  const HomeGuard home(dir.path().string());
  dir.write("caf\xc3\xa9.txt", "    1  M\x81LLER, Hans\r\n");
  // Code page 437 bytes, as the terminal hands on a typed é and ü.
  keys.type("caf\x82.txt").press(keys::kEnter).press('n').type("~/liste_\x82_\x81.nmf");
  keys.press(keys::kEnter).press('1').press('n').press('n');
  runWith();
  // The UTF-8 names were opened and created: the list keeps the report's bytes.
  EXPECT_EQ(readFile(dir.file("liste_\xc3\xa9_\xc3\xbc.nmf")), "M\x81LLER\r\n");
  // The conversion screen shows the names in the code page again.
  const TextScreen& converting = shots.back();
  EXPECT_TEXT(converting, 7, 10, "converting caf\x82.txt data from Family Roots format to");
  EXPECT_TEXT(converting, 9, 10,
              "NAMCODE readable list as " + shownName(dir.file("liste_\xc3\xa9_\xc3\xbc.nmf")));
  EXPECT_NE(converting.textAt(9, 10, 80).find("liste_\x82_\x81.nmf"), std::string::npos);
}

TEST_F(RunDriverTest, FailureMessageShowsTheNameInTheCodePage) {
  testing::LocaleGuard locale("C.UTF-8");
  keys.type("m\x81ller.txt").press(keys::kEnter);
  std::string shown;
  keys.beforeKey = [&](std::size_t) { shown = screen.textAt(7, 10, 49); };
  // The name is asked again; cleared, the field ends the run.
  keys.press(keys::kHome);
  for (int i = 0; i < 10; ++i) {
    keys.press(keys::kDel);
  }
  keys.press(keys::kEnter);
  EXPECT_EQ(runWith().exitStatus, 0);
  EXPECT_EQ(shown, "Cannot open m\x81ller.txt: No such file or directory");
}

TEST_F(RunDriverTest, CompletionAnswerDecidesTheHandoffAndTheFinalColour) {
  struct Case {
    KeyCode answer;
    bool started;
  };
  const Case cases[] = {{'n', false}, {'N', false},         {'Y', true},
                        {'y', true},  {keys::kEnter, true}, {keys::kEsc, true},
                        {' ', true},  {keys::kUp, true},    {keys::kF1, true}};
  for (const auto& c : cases) {
    ScriptedKeys k;
    k.type("report.txt")
        .press(keys::kEnter)
        .press(keys::kEnter)
        .press('1')
        .press('n')
        .press(c.answer);
    TextScreen s;
    RunDriver driver(s, k);
    const RunOutcome outcome = driver.run();
    EXPECT_EQ(outcome.startCompanion, c.started) << c.answer;
    // The closing clear is black on black after an acceptance.
    EXPECT_EQ(s.cell(1, 1).attribute, c.started ? 0 : colors::kNormal) << c.answer;
    EXPECT_EQ(outcome.exitStatus, 0);
  }
}

// Watches the type-ahead at a run's closing message: keys typed before the
// message was up (a held Enter, keys pressed during the conversion) must not
// take it away unread, so they are thrown away once it shows and before the
// key that ends the run.
class TypeAheadAtTheEnd {
 public:
  TypeAheadAtTheEnd(ScriptedKeys& keys, const TextScreen& screen, int messageLength) : keys_(keys) {
    keys_.onHeldKey = [this, &screen, messageLength] {
      discards_.push_back({screen.textAt(11, 10, messageLength), keys_.remaining()});
    };
  }

  // (A first correction stop guards against the edit question's key too.)
  void expectDiscardedOnceUnder(const std::string& message) const {
    std::size_t under = 0;
    for (const Discard& discard : discards_) {
      if (discard.message == message) {
        ++under;
        EXPECT_EQ(discard.keysLeft, 1u) << "discarded at another key read: " << message;
      }
    }
    EXPECT_EQ(under, 1u) << message;
  }

 private:
  struct Discard {
    std::string message;
    std::size_t keysLeft;
  };
  ScriptedKeys& keys_;
  std::vector<Discard> discards_;
};

TEST_F(RunDriverTest, ARunThatWritesNothingSaysSoAndEndsWithStatusOne) {
  dir.write("empty.txt", "");
  dir.write("flagged.txt", "    1  VAN DYKE, Peter\r\n    2  DE LA CRUZ, Ana\r\n");
  struct Case {
    std::string report;
    KeyCode format;
    KeyCode edit;
    std::string message;
  };
  const Case cases[] = {
      {"empty.txt", '1', 'n', "No names found in empty.txt read as Family Roots; no list written."},
      // A Family Roots report read as PAF: no dash line, so no names.
      {"report.txt", '2', 'n', "No names found in report.txt read as PAF; no list written."},
      // A file without a HEAD record is no GEDCOM file.
      {"empty.txt", '3', 'n', "No names found in empty.txt read as GEDCOM; no list written."},
      {"report.txt", 'x', 'n', "No names found in report.txt: no format chosen; no list written."},
      // Correction on, and both names dropped by clearing their fields.
      {"flagged.txt", '1', 'y',
       "No names found in flagged.txt: every name dropped; no list written."},
  };
  for (const Case& c : cases) {
    dir.write("NAMCODE.NMF", "kept");
    ScriptedKeys k;
    k.type(c.report).press(keys::kEnter).press(keys::kEnter).press(c.format);
    if (c.format == '2') {
      k.press('y');  // read it as PAF anyway
    }
    k.press(c.edit);
    for (int name = 0; c.edit == 'y' && name < 2; ++name) {
      for (int i = 0; i < 20; ++i) {
        k.press(keys::kDel);
      }
      k.press(keys::kEnter);
    }
    k.press('x');  // the key that ends the message
    TextScreen s;
    std::string message;
    std::string prompt;
    k.beforeKey = [&](std::size_t) {
      message = s.textAt(11, 10, static_cast<int>(c.message.size()) + 1);
      prompt = s.textAt(13, 10, 22);
    };
    const TypeAheadAtTheEnd typeAhead(k, s, static_cast<int>(c.message.size()));
    RunDriver driver(s, k);
    const RunOutcome outcome = driver.run();
    EXPECT_EQ(message, c.message + " ") << c.report;
    EXPECT_EQ(prompt, "Press any key to end. ");
    typeAhead.expectDiscardedOnceUnder(c.message);
    EXPECT_EQ(outcome.exitStatus, 1) << c.message;
    EXPECT_FALSE(outcome.startCompanion) << c.message;
    EXPECT_EQ(k.remaining(), 0u) << c.message;
    EXPECT_EQ(readFile(dir.file("NAMCODE.NMF")), "kept") << c.message;
  }
}

TEST_F(RunDriverTest, FileFailuresAreShownAndEndWithStatusOne) {
  struct Case {
    std::string report;
    std::string list;
    std::string message;
  };
  std::filesystem::create_directory(dir.file("adir"));
  const Case cases[] = {
      {"report.txt", "/dev/full", "Cannot write /dev/full: No space left on device"},
      {"report.txt", "adir", "Cannot create adir: Is a directory"},
      {"report.txt", "no/such/dir/list",
       "Cannot create no/such/dir/list: No such file or directory"},
  };
  for (const auto& c : cases) {
    ScriptedKeys k;
    k.type(c.report).press(keys::kEnter).press('n').type(c.list).press(keys::kEnter);
    k.press('1').press('n').press(keys::kEnter);
    TextScreen s;
    std::string shown;
    k.beforeKey = [&](std::size_t) {
      shown = s.textAt(11, 10, static_cast<int>(c.message.size()));
    };
    const TypeAheadAtTheEnd typeAhead(k, s, static_cast<int>(c.message.size()));
    RunDriver driver(s, k);
    const RunOutcome outcome = driver.run();
    EXPECT_EQ(shown, c.message);
    typeAhead.expectDiscardedOnceUnder(c.message);
    EXPECT_EQ(outcome.exitStatus, 1) << c.message;
    EXPECT_FALSE(outcome.startCompanion) << c.message;
    EXPECT_EQ(k.remaining(), 0u) << c.message;
  }
}

TEST_F(RunDriverTest, AReportThatCannotBeReadIsToldAtTheTitleScreenAndAskedAgain) {
  std::filesystem::create_directory(dir.file("adir"));
  struct Case {
    std::string report;
    std::string message;
  };
  const Case cases[] = {
      {"missing.txt", "Cannot open missing.txt: No such file or directory"},
      {"adir", "Cannot open adir: Is a directory"},
      {"/dev/zero", "Cannot open /dev/zero: "},
  };
  for (const Case& c : cases) {
    ScriptedKeys k;
    TextScreen s;
    std::vector<TextScreen> seen;
    k.beforeKey = [&](std::size_t) { seen.push_back(s); };
    k.type(c.report).press(keys::kEnter);
    // The field holds the typed name: its end is taken back and the right
    // name typed in its place.
    k.press(keys::kHome);
    for (std::size_t i = 0; i < c.report.size(); ++i) {
      k.press(keys::kDel);
    }
    k.type("report.txt").press(keys::kEnter).press(keys::kEnter).press(keys::kEsc);
    RunDriver driver(s, k);
    EXPECT_EQ(driver.run().exitStatus, 0);
    EXPECT_EQ(k.remaining(), 0u);
    // At the first key after Enter: the reason, and the name in the field.
    const TextScreen& again = seen.at(c.report.size() + 1);
    EXPECT_TEXT(again, 7, 10, c.message);
    EXPECT_TEXT(again, 5, 1, "Enter [path]FileName of your name list:  ");
    EXPECT_TEXT(again, 5, 44, c.report);
    EXPECT_EQ(again.cell(5, 44).attribute, colors::kField);
    EXPECT_EQ(driver.state().inputName, "report.txt");
    EXPECT_FALSE(fileExists(dir.file("NAMCODE.NMF")));
  }
}

TEST_F(RunDriverTest, FormatMenuTellsTheGuessAndAsksAgainstIt) {
  const std::string paf = "NAME LIST\r\n----\r\nVAN DYKE, Peter  1850\r\nJONES  1801\r\n\r\n";
  dir.write("paf.txt", paf);
  dir.write("prose.txt", "Dear cousin,\r\nhere is the list.\r\n");
  // 49 bytes: with " looks like a PAF report." 3 more than row 14 holds.
  const std::string longName = "a-report-name-that-is-far-too-long-for-14.paf.txt";
  dir.write(longName, paf);
  struct Case {
    std::string name;
    std::string report;
    std::vector<KeyCode> menuKeys;  // from the menu to the edit question
    std::string hint;               // at (14, 10) on the menu
    int questions;                  // times the second question was asked
    std::string question;           // at (16, 10) when it is asked
    std::string formatName;
  };
  const std::string againstPaf = "Read it as Family Roots anyway (y/N)?";
  const Case cases[] = {
      {"the guessed layout", "paf.txt", {'2'}, "paf.txt looks like a PAF report.", 0, "", "PAF"},
      {"another layout, confirmed",
       "paf.txt",
       {'1', 'Y'},
       "paf.txt looks like a PAF report.",
       1,
       againstPaf,
       "Family Roots"},
      // Only y goes on: n, Enter and Esc go back to the menu.
      {"refused, then the guess",
       "paf.txt",
       {'1', 'n', '1', keys::kEnter, '1', keys::kEsc, '2'},
       "paf.txt looks like a PAF report.",
       3,
       againstPaf,
       "PAF"},
      {"no format", "paf.txt", {'x'}, "paf.txt looks like a PAF report.", 0, "", ""},
      {"family roots",
       "report.txt",
       {'2', 'y'},
       "report.txt looks like a Family Roots report.",
       1,
       "Read it as PAF anyway (y/N)?",
       "PAF"},
      {"gedcom chosen against it",
       "report.txt",
       {'3', 'y'},
       "report.txt looks like a Family Roots report.",
       1,
       "Read it as GEDCOM anyway (y/N)?",
       "GEDCOM"},
      // Shortened only because the hint alone is too long for its row.
      {"a long name",
       longName,
       {'1', 'y'},
       "a-report-name-that-is...oo-long-for-14.paf.txt looks like a PAF report.",
       1,
       againstPaf,
       "Family Roots"},
      {"no guess, no hint", "prose.txt", {'1'}, "", 0, "", "Family Roots"},
  };
  for (const Case& c : cases) {
    ScriptedKeys k;
    TextScreen s;
    std::vector<TextScreen> seen;
    k.beforeKey = [&](std::size_t) { seen.push_back(s); };
    k.type(c.report).press(keys::kEnter).press(keys::kEnter);
    for (KeyCode key : c.menuKeys) {
      k.press(key);
    }
    k.press(keys::kEsc);  // at the edit question
    RunDriver driver(s, k);
    driver.run();
    EXPECT_EQ(k.remaining(), 0u) << c.name;
    const auto padded = [](const std::string& text) {
      return std::string(9, ' ') + text +
             std::string(71 - std::min<std::size_t>(text.size(), 71), ' ');
    };
    const std::size_t menuShot = c.report.size() + 2;
    EXPECT_TEXT(seen.at(menuShot), 8, 10, "1.  Family Roots (Quinsept)");
    // At every key read on the menu: the hint whole on row 14, and row 16
    // holds the question or nothing.
    int questions = 0;
    for (std::size_t i = menuShot; i < menuShot + c.menuKeys.size(); ++i) {
      const TextScreen& shot = seen.at(i);
      EXPECT_EQ(shot.rowText(14), padded(c.hint)) << c.name << ", key " << i - menuShot;
      const std::string row16 = shot.rowText(16);
      if (row16 != std::string(80, ' ')) {
        ++questions;
        EXPECT_EQ(row16, padded(c.question)) << c.name;
      }
    }
    EXPECT_EQ(questions, c.questions) << c.name;
    EXPECT_TEXT(seen.back(), 5, 5, "Want to edit names");
    EXPECT_EQ(driver.state().formatName, c.formatName) << c.name;
  }
}

}  // namespace
}  // namespace trevanox
