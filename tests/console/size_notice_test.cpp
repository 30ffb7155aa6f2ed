/*
 * Checks that a terminal passes from 24 rows by 80 columns up, and that a smaller one gets a
 * notice wrapped and cut to its own size; both calls take rows before columns.
 */
#include "console/size_notice.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace trevanox {
namespace {

TEST(SizeNoticeTest, ScreensFitFrom80By24) {
  struct Case {
    int rows;
    int columns;
    bool fits;
  };
  for (const Case& c : std::vector<Case>{{24, 80, true},
                                         {25, 80, true},
                                         {60, 200, true},
                                         {23, 80, false},
                                         {24, 79, false},
                                         {10, 40, false},
                                         {0, 0, false}}) {
    EXPECT_EQ(screensFit(c.rows, c.columns), c.fits) << c.rows << "x" << c.columns;
    // A terminal of 0 by 0 does not fit and still gets no lines, as there is no row to put one in.
    EXPECT_EQ(sizeNoticeLines(c.rows, c.columns).empty(), c.fits || c.rows == 0)
        << c.rows << "x" << c.columns;
  }
}

TEST(SizeNoticeTest, NoticeIsWrappedAtSpacesIntoTheRoomThereIs) {
  struct Case {
    int rows;
    int columns;
    std::vector<std::string> lines;
  };
  // A line may fill the width exactly: "terminal of at least" is 20 characters. At width 5 the
  // tenth row is used up by "colum", so the rest of the notice is dropped.
  const std::vector<Case> cases = {
      {23, 80, {"TREVANOX needs a terminal of at least 80 columns and 24 rows."}},
      {10, 40, {"TREVANOX needs a terminal of at least 80", "columns and 24 rows."}},
      {24, 20, {"TREVANOX needs a", "terminal of at least", "80 columns and 24", "rows."}},
      // Too few rows: what fits.
      {2, 20, {"TREVANOX needs a", "terminal of at least"}},
      // A word wider than the terminal is cut.
      {10, 5, {"TREVA", "NOX", "needs", "a", "termi", "nal", "of at", "least", "80", "colum"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sizeNoticeLines(c.rows, c.columns), c.lines) << c.rows << "x" << c.columns;
  }
}

}  // namespace
}  // namespace trevanox
