// What tells the user where they are and what happened: the layout the
// report looks like at the format menu and the question against it, the
// report line of each correction stop, and the summary at the end. Under
// the terminal tmux is, under a TERM that does not match it with LANG=C,
// and at the smallest size the screens take.

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "e2e/e2e_fixture.hpp"

namespace trevanox::e2e {
namespace {

// 58 bytes; the flagged name stands on line 3, which ends at byte 43.
const std::string kPafReport =
    "NAME LIST\r\n"
    "----\r\n"
    "SMITH, John Henry   1850\r\n"
    "WHITE  1852\r\n"
    "\r\n";

struct Setup {
  const char* name;
  int height;
  std::map<std::string, std::string> environment;
};

void PrintTo(const Setup& s, std::ostream* out) { *out << s.name; }

class GuidanceTest : public E2eTest, public ::testing::WithParamInterface<Setup> {
 protected:
  std::unique_ptr<TmuxSession> startProgram() {
    SessionOptions options;
    options.height = GetParam().height;
    options.workingDirectory = dir_.string();
    options.environment = GetParam().environment;
    return std::make_unique<TmuxSession>(givenBackCheck(shellQuote(binaryUnderTest())), options);
  }
};

TEST_P(GuidanceTest, APafReportIsToldStopsSayTheirLineAndTheEndSaysWhatWasDone) {
  writeFile("paf.txt", kPafReport);
  auto session = startProgram();
  ASSERT_TRUE(session->waitForTextAt("Enter [path]FileName of your name list:  ", 5, 1));
  session->sendKeys("paf.txt");
  session->sendKey("Enter");
  ASSERT_TRUE(session->waitForTextAt("Save your converted file as NAMCODE.NMF? (Y/n)", 5, 15));
  session->sendKey("Enter");

  // The menu says what the report looks like; picking another layout asks,
  // below the hint.
  ASSERT_TRUE(session->waitForTextAt("paf.txt looks like a PAF report.", 14, 10));
  session->sendKeys("1");
  ASSERT_TRUE(session->waitForTextAt("Read it as Family Roots anyway (y/N)?", 16, 10));
  EXPECT_EQ(TmuxSession::textAt(session->capture(), 14, 10, 71),
            "paf.txt looks like a PAF report." + std::string(39, ' '));
  session->sendKeys("n");  // back to the menu
  ASSERT_TRUE(session->waitFor(
      [](const std::vector<std::string>& screen) {
        return TmuxSession::textAt(screen, 14, 10, 50) ==
                   "paf.txt looks like a PAF report." + std::string(18, ' ') &&
               TmuxSession::textAt(screen, 16, 1, 80) == std::string(80, ' ');
      },
      "the menu's hint without the question"));
  session->sendKeys("2");
  ASSERT_TRUE(session->waitForTextAt("Want to edit names", 5, 5));
  session->sendKeys("y");

  // The stop names its report line and how far through the report it is.
  ASSERT_TRUE(session->waitForTextAt("Correcting:  SMITH, John Henry", 18, 15));
  ASSERT_TRUE(session->waitForTextAt("line 3, 74 % of the report", 20, 15));
  session->sendKey("End");
  for (int i = 0; i < 12; ++i) {
    session->sendKey("BSpace");
  }
  session->sendKeys("JOHN");
  session->sendKey("Enter");

  ASSERT_TRUE(session->waitForQuietPrompt("Finished...want to start NAMCODE (Y/n)?", 11, 15));
  ASSERT_TRUE(
      session->waitForTextAt("2 names written to NAMCODE.NMF; 1 corrected, 0 dropped.", 13, 15));
  EXPECT_TRUE(session->waitForTextAt(std::string(40, ' '), 20, 15)) << "the stop's line is gone";
  session->sendKeys("n");
  ASSERT_TRUE(session->waitForText("TTY-SAME"));
  EXPECT_TRUE(session->waitForText("rc=0"));
  EXPECT_EQ(readFile("NAMCODE.NMF"), "SMITHJOHN\r\nWHITE\r\n");
}

// The question against the guess has a row of its own: the report's name
// stays whole in the hint, and the menu drawn again has no question.
TEST_P(GuidanceTest, TheQuestionLeavesTheReportsNameWhole) {
  writeFile("roots.txt", "    1  ADAMS, John Quincy  1767\r\n    2  BROWN, Ann  1801\r\n");
  auto session = startProgram();
  ASSERT_TRUE(session->waitForTextAt("Enter [path]FileName of your name list:  ", 5, 1));
  session->sendKeys("roots.txt");
  session->sendKey("Enter");
  ASSERT_TRUE(session->waitForTextAt("Save your converted file as NAMCODE.NMF? (Y/n)", 5, 15));
  session->sendKey("Enter");
  const std::string hint = "roots.txt looks like a Family Roots report.";
  ASSERT_TRUE(session->waitForTextAt(hint, 14, 10));
  session->sendKeys("2");
  ASSERT_TRUE(session->waitForTextAt("Read it as PAF anyway (y/N)?", 16, 10));
  const std::vector<std::string> asked = session->capture();
  EXPECT_EQ(TmuxSession::textAt(asked, 14, 1, 80),
            std::string(9, ' ') + hint + std::string(71 - hint.size(), ' '));
  EXPECT_EQ(TmuxSession::textAt(asked, 16, 1, 80),
            std::string(9, ' ') + "Read it as PAF anyway (y/N)?" + std::string(43, ' '));
  session->sendKeys("n");
  ASSERT_TRUE(session->waitFor(
      [&hint](const std::vector<std::string>& screen) {
        return TmuxSession::textAt(screen, 16, 1, 80) == std::string(80, ' ') &&
               TmuxSession::textAt(screen, 14, 10, 43) == hint &&
               TmuxSession::textAt(screen, 8, 10, 27) == "1.  Family Roots (Quinsept)";
      },
      "the menu again, without the question"));
  session->sendKeys("3");
  ASSERT_TRUE(session->waitForTextAt("Read it as GEDCOM anyway (y/N)?", 16, 10));
  session->sendKeys("y");
  ASSERT_TRUE(session->waitForTextAt("Want to edit names", 5, 5));
  session->sendKey("Escape");
  ASSERT_TRUE(session->waitForText("TTY-SAME"));
  EXPECT_TRUE(session->waitForText("rc=0"));
}

// A UTF-16 GEDCOM file as PAF 5 exports it is told as GEDCOM, and read as
// one without a question.
TEST_P(GuidanceTest, AUtf16GedcomFileIsToldOnTheMenu) {
  std::string ged = "\xFF\xFE";
  for (const char c : std::string_view(
           "0 HEAD\r\n1 SOUR PAF\r\n1 CHAR UNICODE\r\n0 @I1@ INDI\r\n1 NAME Olivia /Rock/\r\n"
           "2 _AKA Olivia /Rock/, Jr\r\n0 @I2@ INDI\r\n1 NAME Peter /Brown/\r\n0 TRLR\r\n")) {
    ged += c;
    ged += '\0';
  }
  writeFile("paf5.ged", ged);
  auto session = startProgram();
  ASSERT_TRUE(session->waitForTextAt("Enter [path]FileName of your name list:  ", 5, 1));
  session->sendKeys("paf5.ged");
  session->sendKey("Enter");
  ASSERT_TRUE(session->waitForTextAt("Save your converted file as NAMCODE.NMF? (Y/n)", 5, 15));
  session->sendKey("Enter");
  ASSERT_TRUE(session->waitForTextAt("paf5.ged looks like a GEDCOM file.", 14, 10));
  session->sendKeys("3");
  ASSERT_TRUE(session->waitForTextAt("Want to edit names", 5, 5));
  session->sendKeys("n");
  ASSERT_TRUE(session->waitForQuietPrompt("Finished...want to start NAMCODE (Y/n)?", 11, 15));
  session->sendKeys("n");
  ASSERT_TRUE(session->waitForText("TTY-SAME"));
  EXPECT_TRUE(session->waitForText("rc=0"));
  EXPECT_EQ(readFile("NAMCODE.NMF"), "Rock\r\nBrown\r\n");
}

// A file whose layout cannot be told gets no hint, and the menu takes any
// choice without a question.
TEST_P(GuidanceTest, AFileThatCannotBeToldGetsNoHint) {
  writeFile("README.md", readFile(std::string(TREVANOX_SOURCE_DIR) + "/README.md"));
  auto session = startProgram();
  ASSERT_TRUE(session->waitForTextAt("Enter [path]FileName of your name list:  ", 5, 1));
  session->sendKeys("README.md");
  session->sendKey("Enter");
  ASSERT_TRUE(session->waitForTextAt("Save your converted file as NAMCODE.NMF? (Y/n)", 5, 15));
  session->sendKey("Enter");
  ASSERT_TRUE(session->waitForTextAt("1.  Family Roots (Quinsept)", 8, 10));
  ASSERT_TRUE(session->waitForTextAt("press <Esc> to Quit", 24, 20));
  const std::vector<std::string> menu = session->capture();
  EXPECT_EQ(TmuxSession::textAt(menu, 14, 1, 80), std::string(80, ' '));
  EXPECT_EQ(TmuxSession::textAt(menu, 16, 1, 80), std::string(80, ' '));
  session->sendKeys("2");
  ASSERT_TRUE(session->waitForTextAt("Want to edit names", 5, 5));
  session->sendKey("Escape");
  ASSERT_TRUE(session->waitForText("TTY-SAME"));
  EXPECT_TRUE(session->waitForText("rc=0"));
  EXPECT_FALSE(exists("NAMCODE.NMF"));
}

// Every name dropped: no list and no offer, but the end says what was done.
TEST_P(GuidanceTest, TheEndWithoutAnOfferSaysWhatWasDropped) {
  writeFile("r.txt", "    1  VAN DYKE, Peter\r\n");
  auto session = startProgram();
  ASSERT_NO_FATAL_FAILURE(answerDialogue(*session, {"r.txt", "", "1", "y"}));
  ASSERT_TRUE(session->waitForTextAt("line 1, 100 % of the report", 20, 15));
  session->sendKey("Home");
  for (int i = 0; i < 12; ++i) {
    session->sendKey("DC");
  }
  session->sendKey("Enter");
  ASSERT_TRUE(session->waitForTextAt(
      "No names found in r.txt: every name dropped; no list written.", 11, 10));
  ASSERT_TRUE(session->waitForQuietPrompt("0 names written to NAMCODE.NMF; 0 corrected, 1 dropped.",
                                          15, 10));
  session->sendKeys("x");
  ASSERT_TRUE(session->waitForText("TTY-SAME"));
  EXPECT_TRUE(session->waitForText("rc=1"));
  EXPECT_FALSE(exists("NAMCODE.NMF"));
}

INSTANTIATE_TEST_SUITE_P(
    Setups, GuidanceTest,
    ::testing::Values(Setup{"Tmux", 25, {}},
                      Setup{"XtermUnderTmuxInTheCLocale",
                            25,
                            {{"TERM", "xterm-256color"}, {"LANG", "C"}, {"LC_ALL", "C"}}},
                      Setup{"SmallestPane", 24, {}}),
    [](const ::testing::TestParamInfo<Setup>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace trevanox::e2e
