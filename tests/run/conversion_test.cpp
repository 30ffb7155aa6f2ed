#include "run/conversion.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "batch/name_batch.hpp"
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
  // The list name stays empty and no corrector is passed, although the last field turns correction
  // on. The callback fills out.flagged during the call; the count comes with its return.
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

// Answers each stop from a script (text to keep, empty to drop) and notes
// where the batch says the name stands.
class ScriptedCorrector : public NameCorrector {
 public:
  explicit ScriptedCorrector(std::vector<std::string> answers) : answers_(std::move(answers)) {}
  // Notes the stop before changing the batch, since the name and its position are read under the
  // index that removeName may take away.
  void correctName(NameBatch& batch, std::size_t index) override {
    const ReportPosition& where = batch.position(index);
    stops.push_back(std::string(batch.name(index)) + " @" + std::to_string(where.line) + " " +
                    std::to_string(where.offset) + "/" + std::to_string(where.size));
    // The stop was pushed above, so stop n takes answer n - 1. With more stops than answers, at()
    // throws and the test fails.
    const std::string answer = answers_.at(stops.size() - 1);
    if (answer.empty()) {
      batch.removeName(index);
    } else {
      batch.setName(index, answer);
    }
  }
  std::vector<std::string> stops;

 private:
  std::vector<std::string> answers_;
};

TEST(ConversionTest, EachStopKnowsItsLineAndHowFarThroughTheReportItIs) {
  TempDir dir;
  // 20 bytes a line; the flagged names on lines 2, 4 and 5.
  const std::string report =
      "    1  ADAMS, John\r\n"
      "    2  VAN DYKE, P\r\n"
      "    3  BROWN, Anne\r\n"
      "    4  DE LA, Anne\r\n"
      "    5  O (?), Mary\r\n";
  const std::string reportName = dir.write("report.txt", report);
  ScriptedCorrector corrector({"VANDYKE", "", "VAN DYKE"});
  RunError error;
  const ConversionOutcome outcome =
      convertReport({reportName, dir.file("LIST"), ReportLayout::FamilyRoots, true}, error,
                    posixFileApi(), &corrector);
  ASSERT_FALSE(error.failed()) << error.message();
  EXPECT_EQ(corrector.stops, (std::vector<std::string>{"VAN DYKE @2 40/100", "DE LA @4 80/100",
                                                       "O (?) @5 100/100"}));
  // Changed, dropped, and changed to a text of its own: each counts as done.
  EXPECT_EQ(outcome.namesWritten, 4u);
  EXPECT_EQ(outcome.namesCorrected, 2u);
  EXPECT_EQ(outcome.namesDropped, 1u);
  EXPECT_EQ(runSummary(outcome, "LIST"), "4 names written to LIST; 2 corrected, 1 dropped.");
}

// A GEDCOM name given at the end of its record (it waits for the record's
// LANG, or for a ROMN after it) still stops at the line of its NAME.
TEST(ConversionTest, AGedcomStopKnowsTheLineOfItsName) {
  TempDir dir;
  const std::string file =
      "0 HEAD\n1 CHAR UTF-8\n0 @I1@ INDI\n1 NAME Ivan /\xD0\x97\xD1\x8B\xD0\xBA\xD0\xBE\xD0\xB2/\n"
      "1 SEX M\n1 BIRT\n2 DATE 1900\n0 @I2@ INDI\n1 NAME Jan /VAN DYKE/\n0 TRLR\n";
  const std::string reportName = dir.write("tree.ged", file);
  ScriptedCorrector corrector({"Zykov", "VANDYKE"});
  RunError error;
  convertReport({reportName, dir.file("LIST"), ReportLayout::Gedcom, true}, error, posixFileApi(),
                &corrector);
  ASSERT_FALSE(error.failed()) << error.message();
  ASSERT_EQ(corrector.stops.size(), 2u);
  EXPECT_TRUE(corrector.stops[0].starts_with("Zykov @4 ")) << corrector.stops[0];
  EXPECT_TRUE(corrector.stops[1].starts_with("VAN DYKE @9 ")) << corrector.stops[1];
}

// Every person of a GEDCOM file is counted: those that gave no surname
// (given names only, "//", no NAME at all) are told in the summary.
TEST(ConversionTest, TheSummaryCountsThePersonsThatGaveNoSurname) {
  TempDir dir;
  const std::string file =
      "0 HEAD\n0 @I1@ INDI\n1 NAME John /Smith/\n0 @I2@ INDI\n1 NAME John //\n"
      "0 @I3@ INDI\n1 NAME Mary\n0 @I4@ INDI\n1 SEX F\n0 @F1@ FAM\n1 HUSB @I1@\n"
      "0 @I5@ INDI\n1 NAME Ann\n2 SURN Brown\n0 TRLR\n";
  const std::string reportName = dir.write("tree.ged", file);
  RunError error;
  ConversionOutcome outcome =
      convertReport({reportName, dir.file("LIST"), ReportLayout::Gedcom}, error);
  ASSERT_FALSE(error.failed()) << error.message();
  EXPECT_EQ(outcome.personsWithoutSurname, 3u);
  EXPECT_EQ(runSummary(outcome, "LIST"),
            "2 names written to LIST; 0 corrected, 0 dropped; 3 persons gave no surname.");
  outcome.personsWithoutSurname = 1;
  EXPECT_EQ(runSummary(outcome, "LIST"),
            "2 names written to LIST; 0 corrected, 0 dropped; 1 person gave no surname.");
  // On the screen, where the line is too long for one row, on rows of its own.
  outcome.namesDropped = 1234567;
  outcome.namesDroppedAsBefore = 1234560;
  outcome.namesCorrected = 7654321;
  outcome.namesCorrectedAsBefore = 7654320;
  outcome.personsWithoutSurname = 1000000;
  const std::vector<std::string> rows = summaryRows(outcome, "NAMCODE.NMF", 15);
  ASSERT_GE(rows.size(), 3u);
  for (const std::string& row : rows) {
    EXPECT_LE(row.size(), 66u) << row;
  }
  EXPECT_EQ(rows.back(), "1,000,000 persons gave no surname.");
}

// Files an earlier run left under the list's temporary names are told once,
// by the one's name or by their names' pattern; on a screen the name is
// shortened to fit its row.
TEST(ConversionTest, LeftoversOfAnEarlierRunAreToldOnce) {
  ConversionOutcome outcome;
  EXPECT_EQ(leftoverNotice(outcome, "L"), "");
  outcome.leftoverCount = 1;
  EXPECT_EQ(leftoverNotice(outcome, "d/L.nmf.trevanox-Xy12Ab.tmp"),
            "d/L.nmf.trevanox-Xy12Ab.tmp is left from an earlier run.");
  outcome.leftoverCount = 1200;
  EXPECT_EQ(leftoverNotice(outcome, "L.nmf.trevanox-*.tmp"),
            "1,200 files L.nmf.trevanox-*.tmp are left from earlier runs.");
  const std::string row = leftoverRow(outcome, std::string(100, 'd') + "/L.nmf.trevanox-*.tmp", 15);
  EXPECT_LE(row.size(), 66u) << row;
  EXPECT_TRUE(row.starts_with("1,200 files ")) << row;
  EXPECT_NE(row.find("..."), std::string::npos) << row;
  EXPECT_TRUE(row.ends_with(".tmp are left from earlier runs.")) << row;
}

TEST(ConversionTest, AKeptNameIsNoCorrectionAndPlainRunsCountTheirNames) {
  TempDir dir;
  // The blanks before the comma go when the field is kept as it stands.
  const std::string reportName =
      dir.write("report.txt", "    1  VAN DYKE  , P\r\n    2  ADAMS, John\r\n");
  // The second pass still hands over the corrector but turns correction off, so it must not be
  // asked; it also writes over the list of the first.
  for (bool correct : {true, false}) {
    ScriptedCorrector corrector({"VAN DYKE"});
    RunError error;
    const ConversionOutcome outcome =
        convertReport({reportName, dir.file("LIST"), ReportLayout::FamilyRoots, correct}, error,
                      posixFileApi(), &corrector);
    EXPECT_EQ(corrector.stops.size(), correct ? 1u : 0u);
    EXPECT_EQ(runSummary(outcome, "L"), "2 names written to L; 0 corrected, 0 dropped.");
  }
}

TEST(ConversionTest, SummaryGroupsThousandsAndSaysOneName) {
  struct Case {
    std::size_t written, corrected, dropped;
    std::string summary;
  };
  const Case cases[] = {
      {1204, 37, 2, "1,204 names written to NAMCODE.NMF; 37 corrected, 2 dropped."},
      {1, 0, 0, "1 name written to NAMCODE.NMF; 0 corrected, 0 dropped."},
      {0, 0, 3, "0 names written to NAMCODE.NMF; 0 corrected, 3 dropped."},
      {1234567, 1000, 999, "1,234,567 names written to NAMCODE.NMF; 1,000 corrected, 999 dropped."},
  };
  for (const Case& c : cases) {
    ConversionOutcome outcome;
    outcome.namesWritten = c.written;
    outcome.namesCorrected = c.corrected;
    outcome.namesDropped = c.dropped;
    EXPECT_EQ(runSummary(outcome, "NAMCODE.NMF"), c.summary);
  }
  // The command line's, as a locale groups them: every count alike.
  ConversionOutcome outcome;
  outcome.namesWritten = 1234567;
  outcome.namesCorrected = 2000;
  outcome.namesCorrectedAsBefore = 1500;
  outcome.namesDropped = 1000;
  outcome.personsWithoutSurname = 7000;
  EXPECT_EQ(runSummary(outcome, "L", {".", "\3"}),
            "1.234.567 names written to L; 2.000 corrected, 1.500 of them as before, 1.000 "
            "dropped; 7.000 persons gave no surname.");
  EXPECT_EQ(runSummary(outcome, "L", {}),
            "1234567 names written to L; 2000 corrected, 1500 of them as before, 1000 "
            "dropped; 7000 persons gave no surname.");
}

// A GEDCOM file as Gramps writes it, with one surname twice: it stops once,
// by its original, and the run counts the second as answered before.
TEST(ConversionTest, ARespelledNameThatComesAgainTakesItsFirstAnswer) {
  TempDir dir;
  const std::string zykov = "\xD0\x97\xD1\x8B\xD0\xBA\xD0\xBE\xD0\xB2";
  const std::string reportName = dir.write("tree.ged",
                                           "0 HEAD\n1 GEDC\n2 VERS 5.5.1\n1 CHAR UTF-8\n"
                                           "0 @I1@ INDI\n1 NAME Ivan /" +
                                               zykov +
                                               "/\n"
                                               "0 @I2@ INDI\n1 NAME Olga /" +
                                               zykov + "/\n0 TRLR\n");
  ScriptedCorrector corrector({"Sykov"});
  RunError error;
  const ConversionOutcome outcome =
      convertReport({reportName, dir.file("LIST"), ReportLayout::Gedcom, true}, error,
                    posixFileApi(), &corrector);
  ASSERT_FALSE(error.failed()) << error.message();
  EXPECT_EQ(corrector.stops.size(), 1u);
  EXPECT_EQ(trevanox::testing::readFile(dir.file("LIST")), "Sykov\r\nSykov\r\n");
  EXPECT_EQ(runSummary(outcome, "LIST"),
            "2 names written to LIST; 2 corrected, 1 of them as before, 0 dropped.");
}

TEST(ConversionTest, SummarySaysHowManyWereAnsweredAsBefore) {
  struct Case {
    std::size_t corrected, correctedAsBefore, dropped, droppedAsBefore;
    std::string summary;
  };
  const Case cases[] = {
      {37, 12, 2, 0, "9 names written to L; 37 corrected, 12 of them as before, 2 dropped."},
      {0, 0, 40, 39, "9 names written to L; 0 corrected, 40 dropped, 39 of them as before."},
      {1, 1, 2, 1,
       "9 names written to L; 1 corrected, 1 of them as before, 2 dropped, 1 of them as before."},
  };
  for (const Case& c : cases) {
    ConversionOutcome outcome;
    outcome.namesWritten = 9;
    outcome.namesCorrected = c.corrected;
    outcome.namesCorrectedAsBefore = c.correctedAsBefore;
    outcome.namesDropped = c.dropped;
    outcome.namesDroppedAsBefore = c.droppedAsBefore;
    EXPECT_EQ(runSummary(outcome, "L"), c.summary);
  }
}

// On a screen the summary fits its rows: one when it can, else the list's
// part and the counts on rows of their own, never past column 80.
TEST(ConversionTest, SummaryRowsFitTheScreen) {
  struct Case {
    std::size_t corrected, correctedAsBefore, dropped, droppedAsBefore;
    std::string listName;
    int column;
    std::vector<std::string> rows;
  };
  const Case cases[] = {
      // No answer as before: one row, as it always was.
      {1, 0, 0, 0, "NAMCODE.NMF", 15, {"3 names written to NAMCODE.NMF; 1 corrected, 0 dropped."}},
      {1, 1, 0, 0, "L", 15, {"3 names written to L; 1 corrected, 1 of them as before, 0 dropped."}},
      {2,
       1,
       0,
       0,
       "NAMCODE.NMF",
       15,
       {"3 names written to NAMCODE.NMF;", "2 corrected, 1 of them as before, 0 dropped."}},
      {1'234,
       1'200,
       1'234,
       1'200,
       "NAMCODE.NMF",
       15,
       {"3 names written to NAMCODE.NMF;", "1,234 corrected, 1,200 of them as before,",
        "1,234 dropped, 1,200 of them as before."}},
      // A long list name is shortened in its middle on its own row.
      {2,
       1,
       0,
       0,
       std::string(40, 'a') + ".NMF" + std::string(40, 'b'),
       10,
       {"3 names written to " + std::string(24, 'a') + "..." + std::string(24, 'b') + ";",
        "2 corrected, 1 of them as before, 0 dropped."}},
  };
  for (const Case& c : cases) {
    ConversionOutcome outcome;
    outcome.namesWritten = 3;
    outcome.namesCorrected = c.corrected;
    outcome.namesCorrectedAsBefore = c.correctedAsBefore;
    outcome.namesDropped = c.dropped;
    outcome.namesDroppedAsBefore = c.droppedAsBefore;
    const std::vector<std::string> rows = summaryRows(outcome, c.listName, c.column);
    EXPECT_EQ(rows, c.rows);
    for (const std::string& row : rows) {
      EXPECT_LE(static_cast<int>(row.size()), 80 - c.column + 1) << row;
    }
  }
}

}  // namespace
}  // namespace trevanox
