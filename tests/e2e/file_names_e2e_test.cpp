// File names as a Linux user types them: in UTF-8, longer than the field,
// completed with Tab; and long names in the correction field.

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "e2e/e2e_fixture.hpp"

namespace trevanox::e2e {
namespace {

namespace fs = std::filesystem;

constexpr int kFieldRow = 5;
constexpr int kFieldColumn = 44;
constexpr int kFieldWidth = 36;

const std::string kReport =
    "                 FAMILY ROOTS NAME LIST\r\n"
    "    1  ADAMS, John Quincy              1767\r\n"
    "    2  BROWN, Ann                      1801\r\n";
const std::string kList = "ADAMS\r\nBROWN\r\n";

std::string text(const std::vector<std::string>& screen, int row, int column, int length) {
  return TmuxSession::textAt(screen, row, column, length);
}

class FileNamesTest : public E2eTest {
 protected:
  std::unique_ptr<TmuxSession> startProgram(std::map<std::string, std::string> environment = {}) {
    return start(givenBackCheck(shellQuote(binaryUnderTest())), std::move(environment));
  }

  // From the list question on: the list name (the default when empty),
  // Family Roots, no correction, no NAMCODE; then the exit status.
  static void finishRun(TmuxSession& session, const std::string& listName) {
    ASSERT_NO_FATAL_FAILURE(answerFromListQuestion(session, {"", listName, "1", "n"}));
    ASSERT_TRUE(session.waitForQuietPrompt("Finished...want to start NAMCODE (Y/n)?", 11, 15));
    session.sendKeys("n");
    ASSERT_TRUE(session.waitForText("TTY-SAME"));
    EXPECT_TRUE(session.waitForText("rc=0"));
  }

  static bool fieldShows(TmuxSession& session, const std::string& cells) {
    return session.waitForTextAt(cells, kFieldRow, kFieldColumn);
  }
};

TEST_F(FileNamesTest, AccentedNamesOpenAndCreateTheUtf8Files) {
  writeFile("caf\xc3\xa9.txt", kReport);
  auto session = startProgram();
  ASSERT_TRUE(session->waitForTextAt("Enter [path]FileName", 5, 1));
  session->sendKeys("caf\xc3\xa9.txt");
  ASSERT_TRUE(fieldShows(*session, "caf\xc3\xa9.txt "));
  session->sendKey("Enter");
  ASSERT_NO_FATAL_FAILURE(
      answerFromListQuestion(*session, {"", "liste_\xc3\xa9_\xc3\xbc.nmf", "1", "n"}));
  // The conversion screen names both files as typed.
  ASSERT_TRUE(
      session->waitForTextAt("converting caf\xc3\xa9.txt data from Family Roots format to", 7, 10));
  ASSERT_TRUE(
      session->waitForTextAt("NAMCODE readable list as liste_\xc3\xa9_\xc3\xbc.nmf", 9, 10));
  ASSERT_TRUE(session->waitForQuietPrompt("Finished...want to start NAMCODE (Y/n)?", 11, 15));
  session->sendKeys("n");
  ASSERT_TRUE(session->waitForText("TTY-SAME"));
  EXPECT_TRUE(session->waitForText("rc=0"));
  EXPECT_EQ(readFile("liste_\xc3\xa9_\xc3\xbc.nmf"), kList);
  for (const auto& entry : fs::directory_iterator(dir_)) {
    const std::string name = entry.path().filename().string();
    EXPECT_TRUE(name == "caf\xc3\xa9.txt" || name == "liste_\xc3\xa9_\xc3\xbc.nmf" ||
                name == "before" || name == "after")
        << "unexpected file " << name;
  }
}

// A report that is not there is told on the title screen, with its name as
// typed, and the field asks again holding that name; the run then goes on.
TEST_F(FileNamesTest, AMissingReportIsToldAtTheTitleScreenAndAskedAgain) {
  auto session = startProgram();
  ASSERT_TRUE(session->waitForTextAt("Enter [path]FileName", 5, 1));
  session->sendKeys("m\xc3\xbcller.txt");
  session->sendKey("Enter");
  ASSERT_TRUE(
      session->waitForTextAt("Cannot open m\xc3\xbcller.txt: No such file or directory", 7, 10));
  EXPECT_TRUE(fieldShows(*session, "m\xc3\xbcller.txt "));
  EXPECT_TRUE(session->cursor().visible);
  // Mended in the field: the name typed was one letter short.
  writeFile("m\xc3\xbcller2.txt", kReport);
  session->sendKey("End");
  session->sendKey("Left");
  session->sendKey("Left");
  session->sendKey("Left");
  session->sendKey("Left");
  session->sendKey("IC");
  session->sendKeys("2");
  ASSERT_TRUE(fieldShows(*session, "m\xc3\xbcller2.txt "));
  session->sendKey("Enter");
  ASSERT_NO_FATAL_FAILURE(finishRun(*session, ""));
  EXPECT_EQ(readFile("NAMCODE.NMF"), kList);
}

// LANG=C: the terminal cannot show é (a stand-in shows) and the locale has
// no spelling for it, so the name is spelled in UTF-8 and still opens.
TEST_F(FileNamesTest, UnderTheCLocaleTabReachesAUtf8Name) {
  writeFile("caf\xc3\xa9.txt", kReport);
  auto session = startProgram({{"LANG", "C"}});
  ASSERT_TRUE(session->waitForTextAt("Enter [path]FileName", 5, 1));
  session->sendKeys("ca");
  session->sendKey("Tab");
  ASSERT_TRUE(fieldShows(*session, "caf?.txt "));
  EXPECT_EQ(session->cursor().column, kFieldColumn + 8);
  session->sendKey("Enter");
  ASSERT_NO_FATAL_FAILURE(finishRun(*session, ""));
  EXPECT_EQ(readFile("NAMCODE.NMF"), kList);
}

struct TerminalCase {
  const char* name;
  std::map<std::string, std::string> environment;
};

// A 67-byte path typed in full, with Home and End in the scrolled field;
// also where TERM does not match the terminal and under the C locale.
class LongPathTest : public FileNamesTest, public ::testing::WithParamInterface<TerminalCase> {};

TEST_P(LongPathTest, TypedInFullAndOpened) {
  const std::string directory = "a_rather_long_directory_name/and_another_one_below_i";
  const std::string path = directory + "/roots-1994.txt";
  ASSERT_EQ(path.size(), 67u);
  fs::create_directories(dir_ / directory);
  writeFile(path, kReport);

  auto session = startProgram(GetParam().environment);
  ASSERT_TRUE(session->waitForTextAt("Enter [path]FileName", 5, 1));
  session->sendKeys(path);
  // The last 35 bytes and the cursor on the blank after them, in column 79.
  ASSERT_TRUE(fieldShows(*session, path.substr(32) + " "));
  CursorInfo cursor = session->cursor();
  EXPECT_EQ(cursor.row, kFieldRow);
  EXPECT_EQ(cursor.column, kFieldColumn + kFieldWidth - 1);
  EXPECT_EQ(text(session->capture(), kFieldRow, 1, 43),
            "Enter [path]FileName of your name list:    ");

  session->sendKey("Home");
  ASSERT_TRUE(fieldShows(*session, path.substr(0, kFieldWidth)));
  EXPECT_EQ(session->cursor().column, kFieldColumn);
  session->sendKey("End");
  ASSERT_TRUE(fieldShows(*session, path.substr(32) + " "));
  EXPECT_EQ(session->cursor().column, kFieldColumn + kFieldWidth - 1);
  // Left to the start scrolls back a cell at a time.
  for (int i = 0; i < 40; ++i) {
    session->sendKey("Left");
  }
  ASSERT_TRUE(fieldShows(*session, path.substr(27, kFieldWidth)));
  EXPECT_EQ(session->cursor().column, kFieldColumn);
  // Nothing of the field reaches past column 80 or onto the next row.
  EXPECT_EQ(text(session->capture(), kFieldRow + 1, 1, 80), std::string(80, ' '));

  session->sendKey("Enter");
  ASSERT_NO_FATAL_FAILURE(finishRun(*session, ""));
  EXPECT_EQ(readFile("NAMCODE.NMF"), kList);
}

INSTANTIATE_TEST_SUITE_P(Terminals, LongPathTest,
                         ::testing::Values(TerminalCase{"Tmux", {}},
                                           TerminalCase{"XtermTerm", {{"TERM", "xterm-256color"}}},
                                           TerminalCase{"CLocale", {{"LANG", "C"}}}),
                         [](const ::testing::TestParamInfo<TerminalCase>& info) {
                           return info.param.name;
                         });

TEST_F(FileNamesTest, TabThroughADirectoryToAFile) {
  fs::create_directories(dir_ / "genealogy" / "old");
  writeFile("genealogy/roots-1994.txt", kReport);
  writeFile("genealogy/.hidden", "");
  auto session = startProgram();
  ASSERT_TRUE(session->waitForTextAt("Enter [path]FileName", 5, 1));
  session->sendKeys("~/gen");
  session->sendKey("Tab");
  ASSERT_TRUE(fieldShows(*session, "~/genealogy/ "));
  EXPECT_EQ(session->cursor().column, kFieldColumn + 12);
  // Two ways on ("old/" and the report): nothing is added.
  session->sendKey("Tab");
  session->sendKeys("r");
  ASSERT_TRUE(fieldShows(*session, "~/genealogy/r "));
  session->sendKey("Tab");
  ASSERT_TRUE(fieldShows(*session, "~/genealogy/roots-1994.txt "));
  EXPECT_EQ(session->cursor().column, kFieldColumn + 26);
  session->sendKey("Enter");
  ASSERT_NO_FATAL_FAILURE(finishRun(*session, "~/list.nmf"));
  EXPECT_EQ(readFile("list.nmf"), kList);
}

// A 69-byte name in correction, edited at its end.
TEST_F(FileNamesTest, LongNameInCorrectionScrollsInItsRow) {
  const std::string name = "BARTHOLOMEW-MONTGOMERY OF THE HIGHLANDS AND SIR ALEXANDER FITZGERALD";
  ASSERT_EQ(name.size(), 68u);
  const std::string longName = name + "E";
  writeFile("report.txt", "    1  " + longName + ", John\r\n    2  SHORT NAME, Ann\r\n");
  auto session = startProgram();
  ASSERT_NO_FATAL_FAILURE(answerDialogue(*session, {"report.txt", "", "1", "y"}));
  ASSERT_TRUE(session->waitForTextAt("Correcting:  " + longName.substr(0, 53), 18, 15));
  EXPECT_EQ(session->cursor().column, 28);

  session->sendKey("End");
  const std::string shownAtEnd = (longName + "  ").substr(17, 53);
  ASSERT_TRUE(session->waitForTextAt(shownAtEnd, 18, 28));
  CursorInfo cursor = session->cursor();
  EXPECT_EQ(cursor.row, 18);
  EXPECT_EQ(cursor.column, 80);
  session->sendKey("BSpace");
  session->sendKeys("S");
  const std::string edited = name + "S";
  ASSERT_TRUE(session->waitForTextAt((edited + "  ").substr(17, 53), 18, 28));
  cursor = session->cursor();
  EXPECT_EQ(cursor.row, 18);
  EXPECT_EQ(cursor.column, 80);
  EXPECT_EQ(text(session->capture(), 19, 1, 80), std::string(80, ' '));

  session->sendKey("Enter");
  // The next name: no tail of the long one is left on the row.
  ASSERT_TRUE(session->waitFor(
      [](const std::vector<std::string>& screen) {
        return text(screen, 18, 15, 66) == "Correcting:  SHORT NAME" + std::string(43, ' ');
      },
      "the short name alone on row 18"));
  EXPECT_EQ(text(session->capture(), 19, 1, 80), std::string(80, ' '));
  session->sendKey("Enter");
  ASSERT_TRUE(session->waitForQuietPrompt("Finished...want to start NAMCODE (Y/n)?", 11, 15));
  session->sendKeys("n");
  ASSERT_TRUE(session->waitForText("TTY-SAME"));
  EXPECT_TRUE(session->waitForText("rc=0"));
  EXPECT_EQ(readFile("NAMCODE.NMF"), edited + "\r\nSHORT NAME\r\n");
}

}  // namespace
}  // namespace trevanox::e2e
