#include "run/conversion.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/temp_dir.hpp"

namespace trevanox {
namespace {

using testing::TempDir;

// "LINE: NAME" for each flagged name, and the number of names in all.
struct Preview {
  std::vector<std::string> flagged;
  std::size_t names = 0;
};

Preview preview(const TempDir& dir, std::string_view report, ReportLayout layout, RunError& error) {
  Preview out;
  out.names =
      previewFlaggedNames({dir.write("report.txt", report), "", layout, true}, error,
                          posixFileApi(), [&out](std::size_t line, std::string_view name) {
                            out.flagged.push_back(std::to_string(line) + ": " + std::string(name));
                          });
  return out;
}

TEST(FlaggedPreviewTest, GivesTheReportLineOfEveryNameCorrectionWouldStopAt) {
  struct Case {
    const char* name;
    std::string report;
    ReportLayout layout;
    std::vector<std::string> flagged;
    std::size_t names;
  };
  const Case cases[] = {
      {"Family Roots, each kind of line end",
       "TITLE\r\n   1   ADAMS, J\r\n   2   VAN DYKE, P\n   3   BAKER, T\r   4   JONES^1, E\r\n"
       "no comma\r\n   5   Srinivasan, R",
       ReportLayout::FamilyRoots,
       {"3: VAN DYKE", "5: JONES^1", "7: Srinivasan"},
       5},
      {"PAF: lead-in and dash blocks are lines too; every PAF name holds a space",
       "NAME LIST\r\n----\r\nSMITH, John  1850\r\nADAMS\r\n  ---- page 2\r\nName\r\n----\r\n"
       "WHITE, Ann (twin)\r\n\r\nAFTER, Never\r\n",
       ReportLayout::Paf,
       {"3: SMITH, John", "8: WHITE, Ann (twin)"},
       3},
      {"no flagged names", "   1   ADAMS, J\r\n", ReportLayout::FamilyRoots, {}, 1},
      {"no names", "nothing here\r\n", ReportLayout::FamilyRoots, {}, 0},
  };
  for (const Case& c : cases) {
    TempDir dir;
    RunError error;
    const Preview got = preview(dir, c.report, c.layout, error);
    EXPECT_EQ(got.flagged, c.flagged) << c.name;
    EXPECT_EQ(got.names, c.names) << c.name;
    EXPECT_FALSE(error.failed()) << c.name;
    // The preview writes no list.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1) << c.name;
  }
}

TEST(FlaggedPreviewTest, MissingReportIsRecorded) {
  TempDir dir;
  RunError error;
  const std::size_t names = previewFlaggedNames(
      {dir.file("missing.txt"), "", ReportLayout::Paf}, error, posixFileApi(),
      [](std::size_t, std::string_view) { ADD_FAILURE() << "a name from nowhere"; });
  EXPECT_EQ(names, 0u);
  EXPECT_EQ(error.code(), ENOENT);
}

}  // namespace
}  // namespace trevanox
