// Reports converted through the real program in a terminal, the list file
// compared byte for byte.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "e2e/e2e_fixture.hpp"

namespace trevanox::e2e {
namespace {

// One report and the list it must give: the test writes `report` unchanged as report.txt, picks
// the layout with `formatKey` at the format menu ("1" Family Roots, "2" PAF) and expects `list` to
// be the whole content of the list file.
struct ReportCase {
  const char* name;
  const char* formatKey;
  std::string report;
  std::string list;
};

class ConversionTest : public E2eTest, public ::testing::WithParamInterface<ReportCase> {};

TEST_P(ConversionTest, ListHoldsExactlyTheExtractedNames) {
  const ReportCase& c = GetParam();
  writeFile("report.txt", c.report);
  auto session = start(givenBackCheck(shellQuote(binaryUnderTest())));
  // A failed ASSERT in a helper returns only from the helper, so this macro is what stops the test
  // when the dialogue goes wrong. The empty second answer leaves the list at its default name,
  // NAMCODE.NMF.
  ASSERT_NO_FATAL_FAILURE(answerDialogue(*session, {"report.txt", "", c.formatKey, "n"}));
  ASSERT_TRUE(session->waitForQuietPrompt("Finished...want to start NAMCODE (Y/n)?", 11, 15));
  session->sendKeys("n");
  ASSERT_TRUE(session->waitForText("TTY-SAME"));
  EXPECT_TRUE(session->waitForText("rc=0"));
  // Read after rc=0, when the program has ended and writes no more to the list.
  EXPECT_EQ(readFile("NAMCODE.NMF"), c.list);
}

// In the first case a name runs up to the comma, so "VAN DYKE   , Peter" keeps its three blanks,
// and the last line counts although no CR LF ends it. In the second the blank line after CLARK
// ends the names, so "NOT, Read" must not appear. The byte \x81 is ü in code page 437.
INSTANTIATE_TEST_SUITE_P(
    Layouts, ConversionTest,
    ::testing::Values(
        ReportCase{"FamilyRoots", "1",
                   "                 FAMILY ROOTS NAME LIST\r\n"
                   "\r\n"
                   "    1  ADAMS, John Quincy              1767\r\n"
                   "    2  O'BRIEN (Mary), Ann             1801\r\n"
                   "   17  VAN DYKE   , Peter\r\n"
                   "page 1\r\n"
                   "  120  M\x81LLER, Hans\r\n"
                   "  121  SMITH Jr, Tom",
                   "ADAMS\r\nO'BRIEN (Mary)\r\nVAN DYKE   \r\nM\x81LLER\r\nSMITH Jr\r\n"},
        ReportCase{"Paf", "2",
                   "PAF NAME LIST                     page 1\r\n"
                   "Name                          Birth\r\n"
                   "----------------------------  -----\r\n"
                   "ADAMS, John Quincy            1767\r\n"
                   "  BROWN, Ann                  1801\r\n"
                   "   ---------------- page 2 ----\r\n"
                   "Name                          Birth\r\n"
                   "----------------------------  -----\r\n"
                   "CLARK, Lee\r\n"
                   "\r\n"
                   "NOT, Read                     1900\r\n",
                   "ADAMS, John Quincy\r\nBROWN, Ann\r\nCLARK, Lee\r\n"}),
    [](const ::testing::TestParamInfo<ReportCase>& info) { return info.param.name; });

// A Family Roots report saved by a Windows editor as "Unicode" (UTF-16 LE
// with a byte-order mark, CR LF): its names stop as the DOS report's would,
// in code page 437, where they stand in the file; also in an xterm in the C
// locale, and in a pane that is too small until the conversion starts.
struct SavedCase {
  const char* name;
  std::map<std::string, std::string> environment;
  bool smallFirst;
};

// GoogleTest finds this overload by argument type and shows the case by its name instead of as raw
// bytes.
void PrintTo(const SavedCase& c, std::ostream* out) { *out << c.name; }

class UnicodeReportE2eTest : public E2eTest, public ::testing::WithParamInterface<SavedCase> {};

TEST_P(UnicodeReportE2eTest, AReportSavedAsUnicodeStopsAsTheDosReportWould) {
  const SavedCase& c = GetParam();
  // ADAMS; VAN DYKE (a space: stops); ZIELIŃSKI (spelled anew: stops).
  const std::u16string text =
      u"\uFEFF    1  ADAMS, John Quincy              1767\r\n"
      u"    2  VAN DYKE, Peter                 1790\r\n"
      u"    3  ZIELI\u0143SKI, Jan                 1801\r\n";
  std::string bytes;
  // Low byte first: U+FEFF becomes FF FE and U+0143 becomes 43 01. Each character here is a single
  // UTF-16 unit.
  for (const char16_t unit : text) {
    bytes += static_cast<char>(unit & 0xFF);
    bytes += static_cast<char>(unit >> 8);
  }
  writeFile("unicode.txt", bytes);
  SessionOptions options;
  // unicode.txt is typed without a path, so the program has to run in the test's directory.
  options.workingDirectory = dir_.string();
  options.environment = c.environment;
  if (c.smallFirst) {
    options.width = 60;
    options.height = 20;
  }
  auto session =
      std::make_unique<TmuxSession>(givenBackCheck(shellQuote(binaryUnderTest())), options);
  if (c.smallFirst) {
    // Resizing before the notice is up could let the program start in a pane already large enough,
    // and the small start would go untested.
    ASSERT_TRUE(session->waitForText("TREVANOX needs a terminal"));
    session->resize(80, 25);
  }
  ASSERT_NO_FATAL_FAILURE(answerDialogue(*session, {"unicode.txt", "", "1", "y"}));
  // ADAMS passes without a stop. 178 / 266 is 66.9 %, shown as 66: the fraction is cut off, not
  // rounded.
  ASSERT_TRUE(session->waitForTextAt("Correcting:  VAN DYKE", 18, 15));
  // Line 2 ends 178 of the file's 266 bytes in.
  EXPECT_TRUE(session->waitForTextAt("line 2, 66 % of the report", 20, 15));
  session->sendKey("Enter");
  // Code page 437 has no Ń, so the name is offered with a plain N, and Enter takes it as shown.
  ASSERT_TRUE(session->waitForTextAt("Correcting:  ZIELINSKI", 18, 15));
  EXPECT_TRUE(session->waitForTextAt("line 3, 100 % of the report", 20, 15));
  session->sendKey("Enter");
  ASSERT_TRUE(session->waitForQuietPrompt("Finished...want to start NAMCODE (Y/n)?", 11, 15));
  session->sendKeys("n");
  ASSERT_TRUE(session->waitForText("TTY-SAME"));
  EXPECT_TRUE(session->waitForText("rc=0"));
  EXPECT_EQ(readFile("NAMCODE.NMF"), "ADAMS\r\nVAN DYKE\r\nZIELINSKI\r\n");
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, UnicodeReportE2eTest,
    ::testing::Values(SavedCase{"Tmux", {}, false},
                      SavedCase{"XtermInTheCLocale",
                                {{"TERM", "xterm-256color"}, {"LANG", "C"}, {"LC_ALL", "C"}},
                                false},
                      SavedCase{"SmallPaneFirst", {}, true}),
    [](const ::testing::TestParamInfo<SavedCase>& info) { return info.param.name; });

}  // namespace
}  // namespace trevanox::e2e
