/*
 * Checks two helpers that make text fit a limited width by replacing the middle of a name with
 * three dots. shortenMiddle is tested alone, then lineWithName, which shortens only the name
 * between two fixed parts so that the line ends by column 80.
 */
#include "console/fit_text.hpp"

#include <gtest/gtest.h>

#include <string>

namespace trevanox {
namespace {

// Three cells go to the dots and the rest is split, an odd cell going to the end: width 30 leaves
// 27, so 13 bytes from the front and 14 from the back. Below width 3 only as many dots as fit
// remain.
TEST(FitTextTest, ShortenMiddleKeepsBothEndsAndTheWidth) {
  struct Case {
    std::string text;
    std::size_t width;
    std::string shown;
  };
  const Case cases[] = {
      {"report.txt", 20, "report.txt"},  // fits: as it is
      {"report.txt", 10, "report.txt"},  // exactly the width
      {"report.txt", 9, "rep...txt"},    // the end gets the larger share
      {"/home/ann/Documents/genealogy/roots-1994.txt", 30, "/home/ann/Doc...roots-1994.txt"},
      {"abcdef", 4, "...f"},
      {"abcdef", 3, "..."},
      {"abcdef", 1, "."},
      {"abcdef", 0, ""},
  };
  for (const Case& c : cases) {
    const std::string shown = shortenMiddle(c.text, c.width);
    EXPECT_EQ(shown, c.shown) << c.text << " in " << c.width;
    EXPECT_LE(shown.size(), c.width);
  }
}

TEST(FitTextTest, LineWithNameEndsAtColumnEighty) {
  const std::string longName = "/home/ann/Documents/genealogy/family-reports/roots-1994-final.txt";
  struct Case {
    std::string before;
    std::string name;
    std::string after;
    // Counted from 1, so a line starting at column 10 has 80 - 10 + 1 = 71 cells.
    int column;
    std::string line;
  };
  const Case cases[] = {
      {"NAMCODE readable list as ", "NAMCODE.NMF", "", 10, "NAMCODE readable list as NAMCODE.NMF"},
      // 71 cells from column 10: 25 fixed, 46 for the name.
      {"NAMCODE readable list as ", longName, "", 10,
       "NAMCODE readable list as /home/ann/Documents/g...s/roots-1994-final.txt"},
      {"converting ", longName, " data from Family Roots format to", 10,
       "converting /home/ann/Do...94-final.txt data from Family Roots format to"},
      // A name of exactly the room left (71 - 12 - 16) stays whole; one more
      // byte and it is shortened.
      {"Cannot open ", std::string(43, 'x'), ": Is a directory", 10,
       "Cannot open " + std::string(43, 'x') + ": Is a directory"},
      {"Cannot open ", std::string(44, 'x'), ": Is a directory", 10,
       "Cannot open " + std::string(20, 'x') + "..." + std::string(20, 'x') + ": Is a directory"},
  };
  for (const Case& c : cases) {
    const std::string line = lineWithName(c.before, c.name, c.after, c.column);
    EXPECT_EQ(line, c.line);
    // Size plus column minus 1 is the last column the line covers.
    EXPECT_LE(static_cast<int>(line.size()) + c.column - 1, 80) << line;
  }
}

}  // namespace
}  // namespace trevanox
