/*
 * Checks how guessLayout names the layout of a report from its first bytes. Sample texts, page
 * builders and a UTF-16 encoder feed cases of a text, the expected layout and whether the text is
 * the whole file; expectGuesses runs guessLayout on them and compares. The tests go from clear
 * reports through other encodings to text that only resembles a report, real files and generated
 * reports. Where text is cut to ReportStart::kBytes, the case also records whether anything was
 * lost, since an unfinished last line is judged differently.
 */
#include "readers/layout_guess.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "files/report_start.hpp"
#include "report_generator.hpp"
#include "support/temp_dir.hpp"

namespace trevanox {
namespace {

using testing::readFile;

// The lines end in CRLF, a bare LF and a lone CR, so a splitter that knows only one of them would
// run records together. The title line takes 24 bytes with its line end, and a later case skips it
// with substr(24), so a change to the title must change that number too.
const std::string kRoots =
    "FAMILY ROOTS NAME LIST\r\n"
    "   1   ADAMS, John           1767\r\n"
    "   2   VAN DYKE, Peter\n"
    "   3   BAKER, Thomas\r"
    "   4   JONES^1, Ed\r\n";
// The dash line before the names matters: lines like these without it are expected to be Unknown.
// WHITE has no comma, so just one of the two name lines has the "SURNAME, Given" form.
const std::string kPaf =
    "NAME LIST\r\n"
    "--------------------------\r\n"
    "SMITH, John Henry   1850\r\n"
    "WHITE  1852\r\n"
    "\r\n";
// The words here pull two ways: PAF is named as the source, and the _AKA line holds a comma as
// name lines do. The text must still be taken for GEDCOM.
const std::string kGedcom =
    "0 HEAD\r\n1 SOUR PAF\r\n2 VERS 5.2\r\n1 CHAR UNICODE\r\n0 @I1@ INDI\r\n"
    "1 NAME Olivia /Rock/\r\n2 _AKA Olivia /Rock/, Jr\r\n0 TRLR\r\n";

// A page of each layout as the programs print them, headers included.
std::string rootsPage(int records) {
  // The form feed comes right before the header text, so on a second page it starts the line after
  // the previous page's footer.
  std::string page =
      "\fFamily Roots Name List        Page 1\r\n"
      "   ID#  Name                      Born  Place\r\n\r\n";
  for (int i = 1; i <= records; ++i) {
    std::string number = std::to_string(i);
    // The number is right-aligned in seven columns: 1 gets six blanks before it and 56 gets five,
    // and the name then starts in column 10. A number of more than seven digits would make the
    // unsigned subtraction wrap, so records has to stay below ten million.
    page += std::string(7 - number.size(), ' ') + number + "  HOLLINGSWORTH, Mary   1850  York\r\n";
  }
  return page + "   Continued    --    see next page\r\n";
}

std::string pafPage(int names) {
  std::string page =
      "                 Name List\r\n"
      "     Personal Ancestral File  -  sorted by surname\r\n\r\n"
      "Name                               Birth  Place\r\n"
      "------------------------------------------------------------\r\n";
  for (int i = 0; i < names; ++i) {
    // Names 0, 10, 20 and so on are set in by two blanks and have a surname of several words; the
    // others start at the margin. A page of 60 names has 6 of the first kind and 54 of the second.
    page += i % 10 == 0 ? "  VAN DER BERG, Anna Maria    1850  Salem, MA\r\n"
                        : "SMITH, John                  1850  Boston\r\n";
  }
  // The page closes with a second dash line and a blank line, so when two pages are joined the
  // next header follows a blank line.
  return page + "-------------------------------------------------\r\n\r\n";
}

// Real-looking variants: what Family Roots and PAF print around their
// name lines, and name lines set in from the margin.
const std::string kPafTitle =
    "                      PERSONAL ANCESTRAL FILE\r\n"
    "                  Name List, sorted by surname\r\n"
    "           Prepared by John Smith, 1234 Main St.\r\n"
    "                  Salt Lake City, Utah 84101\r\n";
const std::string kPafDashLine =
    "-----------------------------------------------------------------\r\n";
// Joined at start-up from the two strings above. Such strings in one source file are initialized
// in the order they are defined, so this one must stay below them.
const std::string kPafTitlePage = kPafTitle + kPafDashLine +
                                  "SMITH, John  1  1850  Boston, Suffolk, MA\r\n"
                                  "SMITH, Mary Ann  2  1852  Boston, Suffolk, MA\r\n"
                                  "WHITE, Thomas  3  1790\r\n"
                                  "\r\n";
// Eight blanks leave the first seven columns empty, so they hold neither the letters of a PAF
// surname nor a record number. Both cases that use these lines put a dash line before them.
const std::string kPafIndentedNames =
    "        SMITH, John              1850  Boston, MA\r\n"
    "        SMITH, Mary Ann          1852  Boston, MA\r\n"
    "        O'BRIEN, Patrick J.      1820  Cork\r\n"
    "        WHITE, Thomas            1790\r\n"
    "\r\n";
// Has a dash line as a PAF report does, but numbers of two to four digits follow, each ending in
// column 7. They are what marks these as record lines.
const std::string kRootsUnderlined =
    "   RIN   NAME                       BORN\r\n"
    "------------------------------------------\r\n"
    "     12  ADAMS, John Quincy         1767\r\n"
    "    113  VAN DYKE, Peter            1790\r\n"
    "   1024  BROWN, Ann                 1801\r\n";
// A sex letter where the record number would be.
const std::string kRootsLetterInSkipped =
    "   SEX   NAME                       BORN\r\n"
    "------------------------------------------\r\n"
    "      M  ADAMS, John Quincy         1767\r\n"
    "      M  VAN DYKE, Peter            1790\r\n"
    "      F  BROWN, Ann                 1801\r\n";
// The "Compiled by" line has commas like a name line but no record number; just the last three
// lines are records.
const std::string kRootsTitlePage =
    "                 FAMILY ROOTS\r\n"
    "        Compiled by Ann Brown, Richmond, Virginia\r\n"
    "\r\n"
    "    1  ADAMS, John Quincy              1767\r\n"
    "    2  VAN DYKE, Peter                 1790\r\n"
    "    3  BROWN, Ann                      1801\r\n";

// UTF-16 of an ASCII or UTF-8 text (characters of the first plane), in
// either order, with or without a byte-order mark.
std::string utf16(std::string_view text, bool bigEndian, bool bom) {
  // The units are collected first and turned into bytes afterwards, so the mark takes the same
  // byte order as the text: FF FE in little-endian, FE FF in big-endian.
  std::u16string units;
  if (bom) {
    units += u'\uFEFF';
  }
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    // The lead byte gives the length of the sequence. Four-byte sequences aren't handled, and the
    // text must end on a whole character because the following bytes are read without a length
    // check.
    const std::size_t length = byte < 0x80 ? 1 : byte < 0xE0 ? 2 : 3;
    char16_t unit = length == 1 ? byte : length == 2 ? byte & 0x1F : byte & 0x0F;
    for (std::size_t k = 1; k < length; ++k) {
      // Each following byte adds six bits. For C3 9C the lead byte leaves 3, and 3 << 6 | 0x1C
      // makes 0xDC, the letter Ü.
      unit = static_cast<char16_t>(unit << 6 | (static_cast<unsigned char>(text[i + k]) & 0x3F));
    }
    units += unit;
    i += length;
  }
  std::string bytes;
  for (const char16_t unit : units) {
    const char high = static_cast<char>(unit >> 8);
    const char low = static_cast<char>(unit & 0xFF);
    // Braces make a string of exactly these two characters, zero bytes included; parentheses would
    // choose the constructor that takes a count and a character.
    bytes += bigEndian ? std::string{high, low} : std::string{low, high};
  }
  return bytes;
}

// One text with its expected guess. The name is printed when the guess is wrong, and whole is
// false when start is only the beginning of a longer text.
struct Case {
  std::string name;
  std::string start;
  GuessedLayout expected;
  bool whole = true;
};

// The first 64 KiB of a file, as the program looks at it.
Case fileCase(const std::string& name, const std::string& path, GuessedLayout expected) {
  const std::string bytes = readFile(path);
  // substr takes what there is when the file is shorter. A file of exactly kBytes loses nothing,
  // so it still counts as whole.
  return {name, bytes.substr(0, ReportStart::kBytes), expected,
          bytes.size() <= ReportStart::kBytes};
}

void expectGuesses(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    // EXPECT_EQ lets the loop go on after a wrong guess, so one run shows all the cases that fail.
    EXPECT_EQ(guessLayout(c.start, c.whole), c.expected) << c.name;
  }
}

TEST(LayoutGuessTest, TellsReportsOfEachLayout) {
  // Many of these texts carry a trait of another layout, such as a dash line over Family Roots
  // records or blank leading columns in a PAF list. In the dash line case, substr(24) drops the
  // title of kRoots so that its records follow the dashes directly.
  expectGuesses({
      {"family roots fixture", kRoots, GuessedLayout::FamilyRoots},
      {"paf fixture", kPaf, GuessedLayout::Paf},
      {"family roots pages", rootsPage(56) + rootsPage(56), GuessedLayout::FamilyRoots},
      {"paf pages", pafPage(60) + pafPage(60), GuessedLayout::Paf},
      // Long surnames put a PAF comma past column 8; the letters in the
      // first seven columns still tell it from a record number.
      {"paf with long surnames", "----\r\nHOLLINGSWORTH, Mary  1850\r\n\r\n", GuessedLayout::Paf},
      {"paf with initials", "----\r\nSMITH, J.  1850\r\nBROWN, A B  1851\r\n\r\n",
       GuessedLayout::Paf},
      {"paf names without columns",
       "-----\r\nSMITH, John\r\nBROWN, Ann\r\nDE LA CRUZ, Maria\r\n\r\n", GuessedLayout::Paf},
      {"paf with a title page", kPafTitlePage, GuessedLayout::Paf},
      // More title lines of Family Roots' shape than names.
      {"paf with a long title page",
       "        PERSONAL ANCESTRAL FILE, Name List\r\n        Salt Lake City, Utah\r\n"
       "        Prepared 1 Jan 1990, by John Smith\r\n        Page 1, of 1\r\n" +
           kPafDashLine + "SMITH, John  1  1850\r\n\r\n",
       GuessedLayout::Paf},
      {"paf names indented by 8 blanks", "Name List\r\n" + kPafDashLine + kPafIndentedNames,
       GuessedLayout::Paf},
      {"paf indented under a title page", kPafTitle + kPafDashLine + kPafIndentedNames,
       GuessedLayout::Paf},
      // A Family Roots report with an underline is no PAF report: its name
      // lines after the dash line are record lines.
      {"family roots with a dash line", "NAMES\r\n-----\r\n" + kRoots.substr(24),
       GuessedLayout::FamilyRoots},
      {"family roots under an underlined header", kRootsUnderlined, GuessedLayout::FamilyRoots},
      {"family roots with a title page", kRootsTitlePage, GuessedLayout::FamilyRoots},
      {"family roots without record numbers",
       "       ADAMS, John Quincy  1767\r\n       BROWN, Ann  1801\r\n",
       GuessedLayout::FamilyRoots},
      {"family roots, LF line ends and a Ctrl-Z", "    1  ADAMS, John\n    2  BROWN, Ann\n\x1a",
       GuessedLayout::FamilyRoots},
      {"family roots re-saved as UTF-8",
       "    1  M\xC3\x9CLLER, Hans\r\n    2  \xC3\x98STERGAARD, Ole\r\n",
       GuessedLayout::FamilyRoots},
      {"family roots in code page 437", "    1  M\x9ALLER, Hans\r\n    2  BROWN, Ann\r\n",
       GuessedLayout::FamilyRoots},
      {"gedcom", "0 HEAD\r\n1 SOUR PAF\r\n0 @I1@ INDI\r\n1 NAME John /Smith/\r\n",
       GuessedLayout::Gedcom},
      {"gedcom with an alias line", kGedcom, GuessedLayout::Gedcom},
      {"gedcom after blank lines", "\r\n\r\n0 HEAD\r\n", GuessedLayout::Gedcom},
  });
}

// What a Windows editor or a program of today saves: UTF-16 of either
// order, with or without its mark, and UTF-8 with a mark.
TEST(LayoutGuessTest, LooksAtTheTextInEveryEncoding) {
  const struct {
    const char* name;
    std::string text;
    GuessedLayout expected;
  } reports[] = {
      {"family roots", kRootsTitlePage, GuessedLayout::FamilyRoots},
      {"paf", kPafTitlePage, GuessedLayout::Paf},
      {"gedcom", kGedcom, GuessedLayout::Gedcom},
      {"prose", "Dear cousin,\r\nhere is the list, as promised.\r\n", GuessedLayout::Unknown},
  };
  // Five encodings of four reports make 20 cases, and two single ones follow. The sample of 301
  // bytes holds the mark, 149 whole characters and half of another, so it ends inside the VAN DYKE
  // record, after the complete ADAMS one.
  std::vector<Case> cases;
  for (const auto& report : reports) {
    const std::string name = report.name;
    cases.push_back(
        {name + ", UTF-8 with a byte-order mark", "\xEF\xBB\xBF" + report.text, report.expected});
    cases.push_back(
        {name + ", UTF-16 LE with a mark", utf16(report.text, false, true), report.expected});
    cases.push_back({name + ", UTF-16 LE", utf16(report.text, false, false), report.expected});
    cases.push_back(
        {name + ", UTF-16 BE with a mark", utf16(report.text, true, true), report.expected});
    cases.push_back({name + ", UTF-16 BE", utf16(report.text, true, false), report.expected});
  }
  // A sample that ends inside a character or a line.
  cases.push_back({"UTF-16 cut short", utf16(kRootsTitlePage, false, true).substr(0, 301),
                   GuessedLayout::FamilyRoots, false});
  // The other texts in this test are plain ASCII, so this is the one that takes utf16 through its
  // two-byte branch.
  cases.push_back({"UTF-16 with a name beyond ASCII",
                   utf16("    1  M\xC3\x9CLLER, Hans\r\n    2  BROWN, Ann\r\n", false, true),
                   GuessedLayout::FamilyRoots});
  expectGuesses(cases);
}

TEST(LayoutGuessTest, ALayoutThatOnlyFitsSomeLinesIsNotGuessed) {
  // In the binary sample, the literal is split after \x7f because a hex escape would otherwise
  // take the E as a further digit. The length 16 is passed so that the string doesn't end at the
  // first NUL.
  expectGuesses({
      {"0 HEADER is no gedcom head", "0 HEADER\r\n", GuessedLayout::Unknown},
      {"empty", "", GuessedLayout::Unknown},
      {"prose", "Dear cousin,\r\nhere is the list you asked for.\r\n", GuessedLayout::Unknown},
      {"prose with commas",
       "My grandfather, John Smith, was born in Boston, in 1850, and his\r\n"
       "wife, Mary, in Salem.  They had, as far as we know, three children:\r\n"
       "        Thomas, who went west,\r\n"
       "        Ann, who married a Brown, and\r\n"
       "        Peter, who died young.\r\n",
       GuessedLayout::Unknown},
      {"paf lines without the dash line", "SMITH, John  1850\r\nWHITE  1852\r\n",
       GuessedLayout::Unknown},
      // Names past PAF's end line are never read, so they count for nothing.
      {"paf names after the end line", "----\r\n\r\nSMITH, John  1850\r\n", GuessedLayout::Unknown},
      {"half and half", "----\r\nSMITH, John  1850\r\n   1   ADAMS, John\r\n",
       GuessedLayout::Unknown},
      // Reading it as PAF would give every name as M.
      {"family roots with a letter in the skipped columns", kRootsLetterInSkipped,
       GuessedLayout::Unknown},
      {"family roots with a letter after the record number",
       "   12 M ADAMS, John\r\n   13 F BROWN, Ann\r\n", GuessedLayout::Unknown},
      {"a log",
       "2024-01-01 12:00:00 INFO worker, started\r\n"
       "2024-01-01 12:00:01 WARN disk, 91 % full\r\n"
       "-------- restart --------\r\n"
       "INFO  worker started, pid 4711\r\n"
       "INFO  listening on port 8080, 8081\r\n",
       GuessedLayout::Unknown},
      {"one log line", "2024-01-01 12:00:00 INFO worker, started\n", GuessedLayout::Unknown},
      {"csv",
       "id,surname,given,born,place\r\n1,Smith,John,1850,Boston\r\n"
       "2,Brown,Ann,1801,\"Salem, MA\"\r\n1234567,Adams,John,1767,Braintree\r\n",
       GuessedLayout::Unknown},
      {"csv with padded columns",
       "     id,   surname,  given\r\n      1,     Smith,   John\r\n      2,     Brown,    Ann\r\n",
       GuessedLayout::Unknown},
      {"a mail with a signature",
       "Hi Ann,\r\n\r\nthe list is attached.\r\n\r\n-- \r\nJohn Smith, Boston\r\n\r\n",
       GuessedLayout::Unknown},
      {"a markdown list",
       "# Notes\r\n\r\n- the Smiths, from Boston\r\n  and Salem, married in 1850\r\n"
       "- the Browns, who  came later\r\n  from Cork, Ireland\r\n\r\n",
       GuessedLayout::Unknown},
      {"a diff",
       "--- a/names.txt\r\n+++ b/names.txt\r\n@@ -1,2 +1,2 @@\r\n SMITH, John  1850\r\n"
       "-BROWN, Ann  1801\r\n+BROWN, Anne  1801\r\n",
       GuessedLayout::Unknown},
      {"code", "int main(int argc, char** argv) {\n        return run(argc, argv);\n}\n",
       GuessedLayout::Unknown},
      {"a made-up binary with NULs",
       std::string("\x7f"
                   "ELF\x02\x01\x01\0\0\0\0\0\0\0\0\0",
                   16) +
           "    1  ADAMS, John\n" + std::string(200, '\0') + "\x01\x02\x03,\x04" +
           std::string(100, '\0'),
       GuessedLayout::Unknown},
  });
}

TEST(LayoutGuessTest, FilesThatAreNoReportAreNotGuessed) {
  // The paths are fixed, so moving or renaming one of these files in the source tree means
  // changing it here as well. The first case reads a program from the system, not from the tree.
  const std::string source = TREVANOX_SOURCE_DIR;
  expectGuesses({
      fileCase("the ls program", "/bin/ls", GuessedLayout::Unknown),
      fileCase("the README", source + "/README.md", GuessedLayout::Unknown),
      fileCase("the manual", source + "/man/trevanox.1", GuessedLayout::Unknown),
      fileCase("a C++ source", source + "/src/readers/paf_reader.hpp", GuessedLayout::Unknown),
      fileCase("the report generator", source + "/bench/report_generator.hpp",
               GuessedLayout::Unknown),
  });
}

// The benchmarks' reports, from a few dozen names (all of it in the
// sample) to more than the sample holds.
TEST(LayoutGuessTest, TellsEachGeneratedReport) {
  const struct {
    bench::Layout layout;
    const char* name;
    GuessedLayout expected;
  } layouts[] = {{bench::Layout::FamilyRoots, "fr", GuessedLayout::FamilyRoots},
                 {bench::Layout::Paf, "paf", GuessedLayout::Paf},
                 {bench::Layout::Gedcom, "gedcom", GuessedLayout::Gedcom}};
  std::vector<Case> cases;
  for (const auto& layout : layouts) {
    for (std::uint64_t seed = 1; seed <= 20; ++seed) {
      // The square makes the sizes grow quickly: 5 names for seed 1, 500 for seed 10 and 2000 for
      // seed 20.
      const bench::Goal goal{.names = seed * seed * 5, .bytes = 0};
      const std::string report = bench::generatedReport(layout.layout, goal, seed);
      cases.push_back({std::string(layout.name) + " seed " + std::to_string(seed),
                       report.substr(0, ReportStart::kBytes), layout.expected,
                       report.size() <= ReportStart::kBytes});
    }
  }
  // Three layouts with 20 seeds each. ASSERT ends the test here if the count is off, before the
  // checks below rely on it.
  ASSERT_EQ(cases.size(), 60u);
  const auto cut =
      std::count_if(cases.begin(), cases.end(), [](const Case& c) { return !c.whole; });
  // Keeps the sizes useful: at least 15 reports must overrun the sample and at least 15 must fit
  // in it. A change to kBytes, the name counts or the generator can upset this balance even when
  // the guesses are right.
  EXPECT_GE(cut, 15);
  EXPECT_GE(cases.size() - static_cast<std::size_t>(cut), 15u);
  expectGuesses(cases);
}

TEST(LayoutGuessTest, ALineCutShortByTheSampleCountsOnlyInAWholeReport) {
  // The only name line has no line end. In a whole report it is simply the last line and counts;
  // in a cut sample the rest of it may be missing, so it is ignored and nothing is left to support
  // PAF.
  const std::string start = "-----\r\nSMITH, John  1850";
  EXPECT_EQ(guessLayout(start, true), GuessedLayout::Paf);
  EXPECT_EQ(guessLayout(start, false), GuessedLayout::Unknown);
}

TEST(LayoutGuessTest, PhrasesNameEachLayout) {
  // The whole phrase is compared, so its article and capitals are part of what callers can rely
  // on.
  EXPECT_EQ(guessedLayoutPhrase(GuessedLayout::Paf), "a PAF report");
  EXPECT_EQ(guessedLayoutPhrase(GuessedLayout::FamilyRoots), "a Family Roots report");
  EXPECT_EQ(guessedLayoutPhrase(GuessedLayout::Gedcom), "a GEDCOM file");
  EXPECT_EQ(guessedLayoutPhrase(GuessedLayout::Unknown), "");
}

}  // namespace
}  // namespace trevanox
