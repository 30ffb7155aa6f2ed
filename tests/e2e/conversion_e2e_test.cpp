// Reports converted through the real program in a terminal, the list file
// compared byte for byte.

#include <string>
#include <vector>

#include "e2e/e2e_fixture.hpp"

namespace trevanox::e2e {
namespace {

// Feeds a small name-list report to the program for each supported layout and checks the bytes of
// the list it writes. Each case carries the report text, the menu key that selects its layout and
// the expected list. The test writes the report, answers the whole dialogue, declines to start
// NAMCODE, and compares NAMCODE.NMF only after the shell has printed its closing marks.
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
  auto session = start(givenBackCheck(shellQuote(TREVANOX_BINARY)));
  // The empty second answer leaves the list at its default name, which is why NAMCODE.NMF is read
  // at the end.
  ASSERT_NO_FATAL_FAILURE(answerDialogue(*session, {"report.txt", "", c.formatKey, "n"}));
  ASSERT_TRUE(session->waitForQuietPrompt("Finished...want to start NAMCODE (Y/n)?", 11, 15));
  session->sendKeys("n");
  ASSERT_TRUE(session->waitForText("TTY-SAME"));
  EXPECT_TRUE(session->waitForText("rc=0"));
  EXPECT_EQ(readFile("NAMCODE.NMF"), c.list);
}

// Family Roots keeps what stands before the comma, blanks included ("VAN DYKE   "), and its last
// line counts without a line end. PAF keeps the whole name, skips repeated page headings, and
// stops at the blank line, so "NOT, Read" is missing.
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

}  // namespace
}  // namespace trevanox::e2e
