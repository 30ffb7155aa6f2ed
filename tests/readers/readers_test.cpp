/*
 * Tests how names are taken from Family Roots and PAF reports, first from single lines with
 * familyRootsName and pafName, then through whole conversions whose list files are compared byte
 * for byte. The conversions cover headings, page breaks, line ends and a missing report. One long
 * test runs each report along both routes to the list, straight and through the batch, and expects
 * the same bytes in the same writes.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "readers/family_roots_reader.hpp"
#include "readers/paf_reader.hpp"
#include "run/conversion.hpp"
#include "support/fault_injecting_file_api.hpp"
#include "support/temp_dir.hpp"

namespace trevanox {
namespace {

using testing::readFile;
using testing::TempDir;

TEST(FamilyRootsNameTest, TakesTheTextFromColumnEightToTheFirstComma) {
  struct Case {
    std::string_view line;
    std::string_view name;
  };
  // The first seven characters are skipped, yet a comma among them still counts as the first one.
  // In "12,4567REST, of it" it is the third character and cannot end the name, so the whole rest
  // is taken, its later comma included. With no comma anywhere there is no name.
  const Case cases[] = {
      {"  123  SMITH, John", "SMITH"},
      {"1234567SMITH, John, Jr", "SMITH"},
      {"1234567JONES   , Mary", "JONES   "},  // blanks before the comma stay
      {"1234567, nothing", ""},               // comma is the 8th character
      {"12,4567REST, of it", "REST, of it"},  // comma in the skipped columns
      {"123456,", ""},                        // shorter than 8 characters
      {"1234567", ""},
      {"1234567NO COMMA HERE", ""},
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(familyRootsName(c.line), c.name) << c.line;
  }
}

TEST(PafNameTest, EndsAtTheFirstTwoSpaces) {
  struct Case {
    std::string_view trimmed;
    std::string_view name;
  };
  // Names of 14, 15 and 16 letters put the two spaces at offsets 14-15, 15-16 and 16-17, so the
  // middle pair lies across a 16-byte step. The last text is 32 bytes long and ends in a single
  // space, where a search for a pair must not look at the byte behind the text.
  const Case cases[] = {
      {"SMITH, John Henry  1850  Ohio", "SMITH, John Henry"},
      {"JONES, Mary", "JONES, Mary"},
      {"BROWN ", "BROWN "},  // a single trailing space stays
      {"LEE  ", "LEE"},
      // Long lines: the pair before, at and after each 16-byte step.
      {"ABCDEFGHIJKLMN  rest", "ABCDEFGHIJKLMN"},
      {"ABCDEFGHIJKLMNO  rest", "ABCDEFGHIJKLMNO"},
      {"ABCDEFGHIJKLMNOP  rest", "ABCDEFGHIJKLMNOP"},
      {"A B C D E F G H I J K L M N O P Q R S T  U", "A B C D E F G H I J K L M N O P Q R S T"},
      {"A B C D E F G H I J K L M N O P Q R S T U", "A B C D E F G H I J K L M N O P Q R S T U"},
      {"0123456789abcdefghijklmnopqrstu ", "0123456789abcdefghijklmnopqrstu "},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(pafName(c.trimmed), c.name) << c.trimmed;
  }
}

class ReaderFixture : public ::testing::Test {
 protected:
  // Converts a report through the real reader, batch and writer and
  // returns the list file (empty when none was made).
  std::string convert(std::string_view report, bool paf) {
    const std::string path = dir.write("report.txt", report);
    convertReport({path, listName, paf ? ReportLayout::Paf : ReportLayout::FamilyRoots}, error);
    return testing::fileExists(listName) ? readFile(listName) : std::string();
  }

  TempDir dir;
  const std::string listName = dir.file("NAMCODE.NMF");
  RunError error;
};

TEST_F(ReaderFixture, FamilyRootsReportGivesItsNamesInOrder) {
  // The headings and the page line have no comma and so give no name. The record numbers are
  // padded so that each name starts in column 8, and the last record counts although no line end
  // follows it.
  const std::string report =
      "FAMILY ROOTS NAME LIST\r\n"
      "\r\n"
      "    1  SMITH, John                 1850\r\n"
      "    2  O'BRIEN (Mary), Ann\r\n"
      "   10  VAN DYKE   , Peter\r\n"
      "  page 2 of 3\r\n"
      "  100  JONES^1, Ed\r\n"
      "  101  LAST, Without line end";
  EXPECT_EQ(convert(report, false),
            "SMITH\r\nO'BRIEN (Mary)\r\nVAN DYKE   \r\nJONES^1\r\nLAST\r\n");
  EXPECT_FALSE(error.failed());
}

TEST_F(ReaderFixture, FamilyRootsReportWithUnixOrOldMacLineEndsReadsTheSame) {
  for (const char* end : {"\n", "\r"}) {
    const std::string report = std::string("    1  SMITH, J") + end + "    2  BROWN, K" + end;
    // The line end is shown as its number, 10 or 13, because the character itself would break up
    // the message.
    EXPECT_EQ(convert(report, false), "SMITH\r\nBROWN\r\n") << static_cast<int>(end[0]);
  }
}

TEST_F(ReaderFixture, PafReportSkipsLeadInAndDashBlocksAndStopsAtTheEndLine) {
  // The first dash line starts the names. A later one opens a block to skip even when it is
  // indented, but only a dash in the first column closes the block. The blank line then ends the
  // report, so the name after it is not read.
  const std::string report =
      "PAF NAME LIST\r\n"
      "Name                      Born\r\n"
      "------------------------  ----\r\n"
      "SMITH, John Henry         1850\r\n"
      "  JONES, Mary  1851\r\n"
      "   -------- page 2 --------\r\n"
      "Name                      Born\r\n"
      "   - indented dash does not close\r\n"
      "--------------------------------\r\n"
      "BROWN, Ann\r\n"
      "WHITE \r\n"
      "\r\n"
      "AFTER, The End  1900\r\n";
  EXPECT_EQ(convert(report, true), "SMITH, John Henry\r\nJONES, Mary\r\nBROWN, Ann\r\nWHITE \r\n");
}

TEST_F(ReaderFixture, PafEndsNormallyWithoutDashLineOrInsideAnOpenBlock) {
  EXPECT_EQ(convert("SMITH, John  1850\r\nJONES  1851\r\n", true), "");
  // Without names no file is made at all. This has to be checked before the next conversion, which
  // does make one.
  EXPECT_FALSE(testing::fileExists(listName));
  // A block still open at the end of the report swallows the names in it without an error.
  EXPECT_EQ(convert("----\r\nSMITH  1\r\n  ---- open\r\nNEVER  2\r\n", true), "SMITH\r\n");
  EXPECT_FALSE(error.failed());
}

// Out of correction the readers put the names of a chunk's lines straight
// into the list's block; with correction on (nothing flagged) they go
// through the batch. The same list, in the same blocks, for long reports
// whose lines cross chunks and whose names are short, just over one 32-byte
// move, and long.
TEST_F(ReaderFixture, NamesWrittenStraightGiveTheListAndBlocksOfTheBatch) {
  std::string roots;
  std::string paf = "lead-in\r\n-----\r\n";
  for (int i = 0; i < 60000; ++i) {
    // The leading N and the number at the end keep every name non-empty and distinct. The filler
    // between them varies: 33 letters for i = 7, 700 for i = 3001, otherwise 0 to 39.
    const std::string name = "N" +
                             std::string(static_cast<std::size_t>(i % 7 == 0      ? 31 + i % 5
                                                                  : i % 3000 == 1 ? 700
                                                                                  : i % 40),
                                         'A' + i % 26) +
                             std::to_string(i);
    char number[16];
    std::snprintf(number, sizeof number, "%5d  ", i % 99999);  // the name in column 8
    roots += number + name + ", Given\r\n";
    paf += (i % 3 == 0 ? "  " : "") + name + "  1850  Place\r\n";
    // Happens six times, and the line inside the block must not add to the 60000 names.
    if (i % 10000 == 5) {
      paf += "  ---- a block\r\nskipped\r\n--------\r\n";
    }
  }
  paf += "\r\nafter the end line, ignored\r\n";
  class Keeper : public NameCorrector {
   public:
    // Changes nothing, so the two runs differ only in the route the names take.
    void correctName(NameBatch&, std::size_t) override {}
  };
  for (const bool isPaf : {false, true}) {
    SCOPED_TRACE(isPaf ? "PAF" : "Family Roots");
    const std::string path = dir.write("report.txt", isPaf ? paf : roots);
    const ReportLayout layout = isPaf ? ReportLayout::Paf : ReportLayout::FamilyRoots;
    trevanox::testing::FaultInjectingFileApi straightFiles;
    trevanox::testing::FaultInjectingFileApi batchedFiles;
    Keeper keeper;
    const ConversionOutcome straightRun =
        convertReport({path, dir.file("straight.nmf"), layout, false}, error, straightFiles);
    const ConversionOutcome batchedRun =
        convertReport({path, dir.file("batched.nmf"), layout, true}, error, batchedFiles, &keeper);
    EXPECT_EQ(straightRun.namesWritten, 60000u);
    EXPECT_EQ(batchedRun.namesWritten, 60000u);
    ASSERT_FALSE(error.failed()) << error.message();
    const std::string straight = readFile(dir.file("straight.nmf"));
    EXPECT_EQ(straight.size(), readFile(dir.file("batched.nmf")).size());
    // Compared inside EXPECT_TRUE so that a mismatch does not print two huge strings.
    EXPECT_TRUE(straight == readFile(dir.file("batched.nmf")));
    // Makes sure the list is long enough to need several writes; with a single one, equal requests
    // would say little about where blocks end.
    EXPECT_GT(straightFiles.writeRequests.size(), 3u);
    EXPECT_EQ(straightFiles.writeRequests, batchedFiles.writeRequests);
  }
}

TEST_F(ReaderFixture, MissingReportGivesNoNamesAndRecordsWhy) {
  const ConversionOutcome outcome =
      convertReport({dir.file("missing.txt"), listName, ReportLayout::FamilyRoots}, error);
  EXPECT_FALSE(outcome.outputWritten);
  EXPECT_FALSE(testing::fileExists(listName));
  // The failure has to reach the caller with the system's error code and the name of the report.
  EXPECT_EQ(error.code(), ENOENT);
  EXPECT_NE(error.message().find("missing.txt"), std::string::npos);
}

}  // namespace
}  // namespace trevanox
