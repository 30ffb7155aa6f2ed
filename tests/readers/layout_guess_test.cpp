/*
 * Tests the guess of a report's layout from its opening text, above all that it stays Unknown when
 * the lines contradict each other or prove too little. Short samples and generated pages supply
 * the text, and guessLayout's second argument says whether that text is the whole report or only
 * its start.
 */
#include "readers/layout_guess.hpp"

#include <gtest/gtest.h>

#include <string>

namespace trevanox {
namespace {

// The records end in CR LF, LF and a lone CR, so all three must be seen as line ends. The heading
// is 24 bytes long with its line end, and a case below cuts it off by that number; change one and
// the other has to follow.
const std::string kRoots =
    "FAMILY ROOTS NAME LIST\r\n"
    "   1   ADAMS, John           1767\r\n"
    "   2   VAN DYKE, Peter\n"
    "   3   BAKER, Thomas\r"
    "   4   JONES^1, Ed\r\n";
// The second name has no comma, which PAF allows, and the blank line at the end is PAF's end line.
const std::string kPaf =
    "NAME LIST\r\n"
    "--------------------------\r\n"
    "SMITH, John Henry   1850\r\n"
    "WHITE  1852\r\n"
    "\r\n";

// A page of each layout as the programs print them, headers included.
std::string rootsPage(int records) {
  std::string page =
      "\fFamily Roots Name List        Page 1\r\n"
      "   ID#  Name                      Born  Place\r\n\r\n";
  for (int i = 1; i <= records; ++i) {
    std::string number = std::to_string(i);
    // Pads the number to end in column 7, where a record number belongs. A number of more than
    // seven digits would make the unsigned subtraction wrap.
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
    // Every tenth name, beginning with the first, is indented, since PAF names may have blanks
    // before them.
    page += i % 10 == 0 ? "  VAN DER BERG, Anna Maria    1850  Salem, MA\r\n"
                        : "SMITH, John                  1850  Boston\r\n";
  }
  return page + "-------------------------------------------------\r\n\r\n";
}

TEST(LayoutGuessTest, TellsTheLayoutOrSaysItCannot) {
  struct Case {
    const char* name;
    std::string start;
    GuessedLayout expected;
  };
  const Case cases[] = {
      {"family roots fixture", kRoots, GuessedLayout::FamilyRoots},
      {"paf fixture", kPaf, GuessedLayout::Paf},
      {"family roots pages", rootsPage(56) + rootsPage(56), GuessedLayout::FamilyRoots},
      {"paf pages", pafPage(60) + pafPage(60), GuessedLayout::Paf},
      // Long surnames put a PAF comma past column 8; the letters in the
      // first seven columns still tell it from a record number.
      {"paf with long surnames", "----\r\nHOLLINGSWORTH, Mary  1850\r\n\r\n", GuessedLayout::Paf},
      // A Family Roots report with an underline is no PAF report: its name
      // lines after the dash line are record lines.
      {"family roots with a dash line", "NAMES\r\n-----\r\n" + kRoots.substr(24),
       GuessedLayout::FamilyRoots},
      {"gedcom", "0 HEAD\r\n1 SOUR PAF\r\n0 @I1@ INDI\r\n1 NAME John /Smith/\r\n",
       GuessedLayout::Gedcom},
      {"gedcom with a byte order mark",
       "\xEF\xBB\xBF"
       "0 HEAD\n1 CHAR UTF-8\n",
       GuessedLayout::Gedcom},
      {"gedcom after blank lines", "\r\n\r\n0 HEAD\r\n", GuessedLayout::Gedcom},
      {"0 HEADER is no gedcom head", "0 HEADER\r\n", GuessedLayout::Unknown},
      {"empty", "", GuessedLayout::Unknown},
      {"prose", "Dear cousin,\r\nhere is the list you asked for.\r\n", GuessedLayout::Unknown},
      {"paf lines without the dash line", "SMITH, John  1850\r\nWHITE  1852\r\n",
       GuessedLayout::Unknown},
      // Names past PAF's end line are never read, so they count for nothing.
      {"paf names after the end line", "----\r\n\r\nSMITH, John  1850\r\n", GuessedLayout::Unknown},
      {"half and half", "----\r\nSMITH, John  1850\r\n   1   ADAMS, John\r\n",
       GuessedLayout::Unknown},
  };
  for (const Case& c : cases) {
    // With true the text counts as complete, so a last line without a line end is used as well.
    EXPECT_EQ(guessLayout(c.start, true), c.expected) << c.name;
  }
}

TEST(LayoutGuessTest, ALineCutShortByTheSampleCountsOnlyInAWholeReport) {
  // The only name line has no line end. In a sample it may have been cut anywhere, so it is no
  // evidence, and the dash line alone does not prove PAF.
  const std::string start = "-----\r\nSMITH, John  1850";
  EXPECT_EQ(guessLayout(start, true), GuessedLayout::Paf);
  EXPECT_EQ(guessLayout(start, false), GuessedLayout::Unknown);
}

TEST(LayoutGuessTest, PhrasesNameEachLayout) {
  EXPECT_EQ(guessedLayoutPhrase(GuessedLayout::Paf), "a PAF report");
  EXPECT_EQ(guessedLayoutPhrase(GuessedLayout::FamilyRoots), "a Family Roots report");
  EXPECT_EQ(guessedLayoutPhrase(GuessedLayout::Gedcom), "a GEDCOM file");
  // There is no phrase for Unknown, so a caller has to check for the empty string before building
  // a sentence around it.
  EXPECT_EQ(guessedLayoutPhrase(GuessedLayout::Unknown), "");
}

}  // namespace
}  // namespace trevanox
