// GEDCOM files as two kinds of programs export them, through the real
// program: a MyHeritage-like export (UTF-8 with a byte-order mark, CR LF,
// married surnames as _MARNM under the NAME) and a GEDCOM 5.5.1 file whose
// Japanese and Russian names carry their own romanization (ROMN), on the
// command line and in a terminal with correction on.

#include <cstdlib>
#include <map>
#include <string>

#include "e2e/e2e_fixture.hpp"

namespace trevanox::e2e {
namespace {

// Lines 17 and 23 hold the married names; line 26 a NAME with an empty
// surname between its slashes and a SURN.
const std::string kMyHeritage =
    "\xEF\xBB\xBF"
    "0 HEAD\r\n"
    "1 SOUR MYHERITAGE\r\n"
    "2 NAME MyHeritage Family Tree Builder\r\n"
    "2 VERS 5.5.1\r\n"
    "1 DEST MYHERITAGE\r\n"
    "1 GEDC\r\n"
    "2 VERS 5.5.1\r\n"
    "2 FORM LINEAGE-LINKED\r\n"
    "1 CHAR UTF-8\r\n"
    "1 LANG English\r\n"
    "0 @U1@ SUBM\r\n"
    "1 NAME Anna Submitter\r\n"
    "0 @I1@ INDI\r\n"
    "1 NAME Mary /Jones/\r\n"
    "2 GIVN Mary\r\n"
    "2 SURN Jones\r\n"
    "2 _MARNM Smith\r\n"
    "1 SEX F\r\n"
    "1 BIRT\r\n"
    "2 DATE 3 MAR 1901\r\n"
    "0 @I2@ INDI\r\n"
    "1 NAME Anne /Roux/\r\n"
    "2 _MARNM van Dyke\r\n"
    "1 _UID 5A1B2C3D\r\n"
    "0 @I3@ INDI\r\n"
    "1 NAME Peter //\r\n"
    "2 GIVN Peter\r\n"
    "2 SURN O@@Brien\r\n"
    "2 _AKA Pete /Obi/\r\n"
    "0 TRLR\r\n";

// A 5.5.1 file with romanizations: Yamada is taken from the ROMN, the
// Cyrillic name without one is spelled by machine (and stops).
const std::string kRomanized =
    "0 HEAD\n"
    "1 GEDC\n"
    "2 VERS 5.5.1\n"
    "2 FORM LINEAGE-LINKED\n"
    "1 CHAR UTF-8\n"
    "1 LANG Japanese\n"
    "0 @I1@ INDI\n"
    "1 NAME \xE5\xA4\xAA\xE9\x83\x8E /\xE5\xB1\xB1\xE7\x94\xB0/\n"
    "2 ROMN Taro /Yamada/\n"
    "3 TYPE romaji\n"
    "1 SEX M\n"
    "0 @I2@ INDI\n"
    "1 NAME \xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD /\xD0\x97\xD1\x8B\xD0\xBA\xD0\xBE\xD0\xB2/\n"
    "1 LANG Russian\n"
    "0 @I3@ INDI\n"
    "1 NAME \xD0\x9F\xD1\x91\xD1\x82\xD1\x80 /\xD0\xAF\xD0\xBA\xD0\xBE\xD0\xB2\xD0\xBB\xD0\xB5"
    "\xD0\xB2/\n"
    "2 ROMN Pyotr /Yakovlev/\n"
    "0 TRLR\n";

class GedcomExportsTest : public E2eTest {
 protected:
  // trevanox ARGS in the scratch directory; its exit status.
  int run(const std::string& args) {
    const std::string command = "cd " + shellQuote(dir_.string()) + " && " +
                                shellQuote(binaryUnderTest()) + " " + args + " 2>err.txt";
    return std::system(command.c_str());
  }
};

TEST_F(GedcomExportsTest, TheCommandLineGivesMarriedNamesAndTheFilesRomanizations) {
  writeFile("myheritage.ged", kMyHeritage);
  writeFile("romanized.ged", kRomanized);
  ASSERT_EQ(run("-o myheritage.nmf myheritage.ged"), 0) << readFile("err.txt");
  EXPECT_EQ(readFile("myheritage.nmf"), "Jones\r\nSmith\r\nRoux\r\nvan Dyke\r\nO@Brien\r\n");
  ASSERT_EQ(run("-o romanized.nmf romanized.ged"), 0) << readFile("err.txt");
  EXPECT_EQ(readFile("romanized.nmf"), "Yamada\r\nZykov\r\nYakovlev\r\n");

  // A married name is flagged at its _MARNM line, a respelled one at its
  // NAME's; the romanized ones do not stop.
  ASSERT_EQ(run("--flagged myheritage.ged >flagged.txt"), 0) << readFile("err.txt");
  EXPECT_EQ(readFile("flagged.txt"), "23: van Dyke\n");
  ASSERT_EQ(run("--flagged romanized.ged >flagged.txt"), 0) << readFile("err.txt");
  EXPECT_EQ(readFile("flagged.txt"), "13: Zykov\n");
}

struct TerminalCase {
  const char* name;
  std::map<std::string, std::string> environment;
  bool shrinkAtTheStop;  // the stop in a pane too small, then big enough again
};

void PrintTo(const TerminalCase& c, std::ostream* out) { *out << c.name; }

class GedcomExportsTerminalTest : public E2eTest,
                                  public ::testing::WithParamInterface<TerminalCase> {};

// Correction stops at the married name with a space and at the name spelled
// by machine, not at the one the file romanized.
TEST_P(GedcomExportsTerminalTest, CorrectionStopsAtAMarriedNameAndNotAtARomanizedOne) {
  writeFile("tree.ged", kMyHeritage.substr(0, kMyHeritage.size() - 8) +
                            "0 @I4@ INDI\r\n"
                            "1 NAME \xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD "
                            "/\xD0\x97\xD1\x8B\xD0\xBA\xD0\xBE\xD0\xB2/\r\n"
                            "0 @I5@ INDI\r\n"
                            "1 NAME \xE5\xA4\xAA\xE9\x83\x8E /\xE5\xB1\xB1\xE7\x94\xB0/\r\n"
                            "2 ROMN Taro /Yamada/\r\n"
                            "0 TRLR\r\n");
  auto session = start(givenBackCheck(shellQuote(binaryUnderTest())), GetParam().environment);
  DialogueAnswers answers;
  answers.report = "tree.ged";
  answers.formatKey = "3";
  answers.editKey = "y";
  ASSERT_NO_FATAL_FAILURE(answerDialogue(*session, answers));
  ASSERT_TRUE(session->waitForTextAt("Correcting:  van Dyke  ", 18, 15));
  if (GetParam().shrinkAtTheStop) {
    session->resize(60, 20);
    ASSERT_TRUE(session->waitForText("TREVANOX needs a terminal"));
    session->resize(80, 25);
    ASSERT_TRUE(session->waitForTextAt("Correcting:  van Dyke  ", 18, 15));
  }
  session->sendKey("Right");
  session->sendKey("Right");
  session->sendKey("Right");
  session->sendKey("DC");  // Del: vanDyke
  session->sendKey("Enter");
  ASSERT_TRUE(session->waitForTextAt("Correcting:  Zykov  ", 18, 15));
  session->sendKey("Enter");
  ASSERT_TRUE(session->waitForQuietPrompt("Finished...want to start NAMCODE (Y/n)?", 11, 15));
  session->sendKeys("n");
  ASSERT_TRUE(session->waitForText("TTY-SAME"));
  EXPECT_TRUE(session->waitForText("rc=0"));
  EXPECT_EQ(readFile("NAMCODE.NMF"),
            "Jones\r\nSmith\r\nRoux\r\nvanDyke\r\nO@Brien\r\nZykov\r\nYamada\r\n");
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, GedcomExportsTerminalTest,
    ::testing::Values(TerminalCase{"Tmux", {}, false},
                      TerminalCase{"XtermKeysInTheCLocale",
                                   {{"TERM", "xterm-256color"}, {"LANG", "C"}, {"LC_ALL", "C"}},
                                   false},
                      TerminalCase{"TooSmallAtTheStop", {}, true}),
    [](const ::testing::TestParamInfo<TerminalCase>& info) { return info.param.name; });

}  // namespace
}  // namespace trevanox::e2e
