// A GEDCOM file converted through the real program in a terminal: key 3 at
// the format menu, and a stop for a name spelled anew in code page 437.

#include <map>
#include <string>
#include <thread>

#include "e2e/e2e_fixture.hpp"

namespace trevanox::e2e {
namespace {

using namespace std::chrono_literals;

struct TerminalCase {
  const char* name;
  std::map<std::string, std::string> environment;
  bool shrinkAtTheMenu;  // the menu in a pane too small, then big enough again
};

void PrintTo(const TerminalCase& c, std::ostream* out) { *out << c.name; }

class GedcomE2eTest : public E2eTest, public ::testing::WithParamInterface<TerminalCase> {};

TEST_P(GedcomE2eTest, KeyThreeReadsGedcomAndARespelledNameStops) {
  const TerminalCase& c = GetParam();
  // Cyrillic Зыков has no letters in code page 437: it becomes Zykov and
  // stops; Müller is written with byte 129 and does not. Before them, runs
  // of facts that give nothing: the stop still tells its place.
  writeFile("tree.ged",
            "\xEF\xBB\xBF"
            "0 HEAD\r\n1 CHAR UTF-8\r\n0 @I0@ INDI\r\n1 NAME Ann /Ash/\r\n2 GIVN Ann\r\n"
            "1 SEX F\r\n1 BIRT\r\n2 DATE 1801\r\n2 PLAC Bath\r\n0 @F1@ FAM\r\n"
            "1 WIFE @I0@\r\n1 MARR\r\n0 @I1@ INDI\r\n"
            "1 NAME Ivan /\xD0\x97\xD1\x8B\xD0\xBA\xD0\xBE\xD0\xB2/\r\n1 SEX M\r\n"
            "0 @I2@ INDI\r\n1 NAME Hans /M\xC3\xBCller/\r\n0 TRLR\r\n");
  auto session = start(givenBackCheck(shellQuote(binaryUnderTest())), c.environment);
  ASSERT_TRUE(session->waitForTextAt("Enter [path]FileName of your name list:  ", 5, 1));
  session->sendKeys("tree.ged");
  session->sendKey("Enter");
  ASSERT_TRUE(session->waitForTextAt("Save your converted file as NAMCODE.NMF? (Y/n)", 5, 15));
  session->sendKey("Enter");
  ASSERT_TRUE(session->waitForTextAt("3.  GEDCOM", 12, 10));
  EXPECT_TRUE(session->waitForTextAt("2.  PAF", 10, 10));
  if (c.shrinkAtTheMenu) {
    session->resize(60, 20);
    ASSERT_TRUE(session->waitForText("TREVANOX needs a terminal"));
    session->sendKeys("3");  // answers nothing while the notice shows
    std::this_thread::sleep_for(200ms);
    session->resize(80, 25);
    ASSERT_TRUE(session->waitForTextAt("3.  GEDCOM", 12, 10));
  }
  session->sendKeys("3");
  ASSERT_TRUE(session->waitForTextAt("Want to edit names", 5, 5));
  session->sendKeys("y");
  ASSERT_TRUE(session->waitForTextAt("converting tree.ged data from GEDCOM format to", 7, 10));
  ASSERT_TRUE(session->waitForTextAt("Correcting:  Zykov  ", 18, 15));
  // Where the name stands: its NAME's line 14, though it waited for its
  // record's end (the reading stands at 86 %).
  EXPECT_TRUE(session->waitForTextAt("line 14, 86 % of the report", 20, 15));
  session->sendKey("Enter");
  ASSERT_TRUE(session->waitForQuietPrompt("Finished...want to start NAMCODE (Y/n)?", 11, 15));
  session->sendKeys("n");
  ASSERT_TRUE(session->waitForText("TTY-SAME"));
  EXPECT_TRUE(session->waitForText("rc=0"));
  EXPECT_EQ(readFile("NAMCODE.NMF"), "Ash\r\nZykov\r\nM\x81ller\r\n");
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, GedcomE2eTest,
    ::testing::Values(TerminalCase{"Tmux", {}, false},
                      TerminalCase{"XtermKeysInTheCLocale",
                                   {{"TERM", "xterm-256color"}, {"LANG", "C"}, {"LC_ALL", "C"}},
                                   false},
                      TerminalCase{"TooSmallAtTheMenu", {}, true}),
    [](const ::testing::TestParamInfo<TerminalCase>& info) { return info.param.name; });

}  // namespace
}  // namespace trevanox::e2e
