// A GEDCOM file as a Windows program saves it (byte-order mark, CR LF)
// with names in other scripts and invisible characters, converted through
// the real program with correction on: a romanized name stops spelled as
// records spell it, a joiner or a direction mark is no reason to stop.

#include <map>
#include <string>

#include "e2e/e2e_fixture.hpp"

namespace trevanox::e2e {
namespace {

struct TerminalCase {
  const char* name;
  std::map<std::string, std::string> environment;
  int columns;
  int rows;
};

void PrintTo(const TerminalCase& c, std::ostream* out) { *out << c.name; }

class SpellingE2eTest : public E2eTest, public ::testing::WithParamInterface<TerminalCase> {};

TEST_P(SpellingE2eTest, OtherScriptsStopSpelledAsRecordsSpellThem) {
  const TerminalCase& c = GetParam();
  writeFile(
      "tree.ged",
      "\xEF\xBB\xBF"
      "0 HEAD\r\n1 CHAR UTF-8\r\n"
      "0 @I1@ INDI\r\n1 NAME Nikita /\u0425\u0440\u0443\u0449\u0451\u0432/\r\n"
      "0 @I2@ INDI\r\n1 NAME John /Smi\u200Eth/\r\n"              // a left-to-right mark
      "0 @I3@ INDI\r\n1 NAME Hans /M\u00FC\u200Dller\u00A0/\r\n"  // a joiner, a no-break space
      "0 @I4@ INDI\r\n1 NAME Taro /\u5C71\u7530/\r\n"
      "0 @I5@ INDI\r\n1 NAME Ann /\u200B\uFEFF/\r\n"  // nothing but invisible characters
      "0 TRLR\r\n");
  auto session = start(givenBackCheck(shellQuote(binaryUnderTest())), c.environment);
  session->resize(c.columns, c.rows);
  ASSERT_TRUE(session->waitForTextAt("Enter [path]FileName of your name list:  ", 5, 1));
  session->sendKeys("tree.ged");
  session->sendKey("Enter");
  ASSERT_TRUE(session->waitForTextAt("Save your converted file as NAMCODE.NMF? (Y/n)", 5, 15));
  session->sendKey("Enter");
  ASSERT_TRUE(session->waitForTextAt("3.  GEDCOM", 12, 10));
  session->sendKeys("3");
  ASSERT_TRUE(session->waitForTextAt("Want to edit names", 5, 5));
  session->sendKeys("y");
  ASSERT_TRUE(session->waitForTextAt("Correcting:  Khrushchev  ", 18, 15));
  session->sendKey("Enter");
  // Smith and Müller hold nothing to correct once their invisible
  // characters are gone: the next stop is the kanji's rough reading.
  ASSERT_TRUE(session->waitForTextAt("Correcting:  Shan Tian  ", 18, 15));
  session->sendKey("Enter");
  ASSERT_TRUE(session->waitForQuietPrompt("Finished...want to start NAMCODE (Y/n)?", 11, 15));
  session->sendKeys("n");
  ASSERT_TRUE(session->waitForText("TTY-SAME"));
  EXPECT_TRUE(session->waitForText("rc=0"));
  EXPECT_EQ(readFile("NAMCODE.NMF"), "Khrushchev\r\nSmith\r\nM\x81ller\r\nShan Tian\r\n");
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, SpellingE2eTest,
    ::testing::Values(TerminalCase{"Tmux", {}, 80, 25},
                      TerminalCase{"XtermInTheCLocale",
                                   {{"TERM", "xterm-256color"}, {"LANG", "C"}, {"LC_ALL", "C"}},
                                   80,
                                   25},
                      TerminalCase{"SmallestTerminal", {}, 80, 24}),
    [](const ::testing::TestParamInfo<TerminalCase>& info) { return info.param.name; });

}  // namespace
}  // namespace trevanox::e2e
