// Family Roots and PAF reports as editors of today save them: with a UTF-8
// byte-order mark, in UTF-16 of either order with or without a mark, and
// code page 437 reports whose bytes happen to look like UTF-8.

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "run/conversion.hpp"
#include "support/fault_injecting_file_api.hpp"
#include "support/temp_dir.hpp"
#include "text/text_encoding.hpp"

namespace trevanox {
namespace {

using testing::readFile;
using testing::TempDir;

// The UTF-8 text as UTF-16 (it holds no character beyond U+FFFF).
std::string utf16(std::string_view utf8, bool bigEndian, bool mark) {
  std::u16string units;
  if (mark) {
    units.push_back(0xFEFF);
  }
  for (std::size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    char16_t unit = lead;
    std::size_t length = 1;
    if (lead >= 0xE0) {
      unit = static_cast<char16_t>((lead & 0x0F) << 12 | (utf8[i + 1] & 0x3F) << 6 |
                                   (utf8[i + 2] & 0x3F));
      length = 3;
    } else if (lead >= 0xC0) {
      unit = static_cast<char16_t>((lead & 0x1F) << 6 | (utf8[i + 1] & 0x3F));
      length = 2;
    }
    units.push_back(unit);
    i += length;
  }
  std::string bytes;
  for (const char16_t unit : units) {
    const char high = static_cast<char>(unit >> 8);
    const char low = static_cast<char>(unit & 0xFF);
    bytes += bigEndian ? std::string{high, low} : std::string{low, high};
  }
  return bytes;
}

class ReportEncodingTest : public ::testing::Test {
 protected:
  std::string convert(std::string_view report, ReportLayout layout,
                      FileApi& files = posixFileApi()) {
    std::filesystem::remove(listName);
    const std::string path = dir.write("report.txt", report);
    error.reset();
    outcome = convertReport({path, listName, layout}, error, files);
    EXPECT_FALSE(error.failed()) << error.reasonText();
    return testing::fileExists(listName) ? readFile(listName) : std::string();
  }

  TempDir dir;
  const std::string listName = dir.file("NAMCODE.NMF");
  RunError error;
  ConversionOutcome outcome;
};

const std::string kRoots =
    "    1  ADAMS, John Quincy              1767\r\n"
    "    2  M\xC3\x9CLLER, Hans                   1790\r\n"
    "    3  \xC3\x89MILE, Anne                    1801\r\n";
const std::string kRootsCp437 =
    "    1  ADAMS, John Quincy              1767\r\n"
    "    2  M\x9ALLER, Hans                   1790\r\n"
    "    3  \x90MILE, Anne                    1801\r\n";
const std::string kPaf =
    "NAME LIST\r\n"
    "--------------------------\r\n"
    "ADAMS, John Quincy  1767\r\n"
    "M\xC3\x9CLLER, Hans  1790\r\n"
    "\r\n";
const std::string kPafCp437 =
    "NAME LIST\r\n"
    "--------------------------\r\n"
    "ADAMS, John Quincy  1767\r\n"
    "M\x9ALLER, Hans  1790\r\n"
    "\r\n";

// Every way of saving the report gives the list the DOS report gives.
TEST_F(ReportEncodingTest, EachSavingGivesTheListOfTheDosReport) {
  struct Layout {
    ReportLayout layout;
    std::string utf8;
    std::string cp437;
  };
  const Layout layouts[] = {{ReportLayout::FamilyRoots, kRoots, kRootsCp437},
                            {ReportLayout::Paf, kPaf, kPafCp437}};
  for (const Layout& l : layouts) {
    const std::string expected = convert(l.cp437, l.layout);
    ASSERT_NE(expected, "");
    struct Saving {
      std::string_view what;
      std::string bytes;
    };
    const Saving savings[] = {
        {"UTF-8", l.utf8},
        {"UTF-8 with a mark", "\xEF\xBB\xBF" + l.utf8},
        {"UTF-16 LE with a mark", utf16(l.utf8, false, true)},
        {"UTF-16 BE with a mark", utf16(l.utf8, true, true)},
        {"UTF-16 LE without a mark", utf16(l.utf8, false, false)},
        {"UTF-16 BE without a mark", utf16(l.utf8, true, false)},
    };
    for (const Saving& s : savings) {
      EXPECT_EQ(convert(s.bytes, l.layout), expected) << layoutName(l.layout) << ", " << s.what;
      EXPECT_EQ(outcome.namesDropped, 0u) << s.what;
    }
  }
  // An ASCII report with a mark: the mark is no part of the first name.
  EXPECT_EQ(convert("\xEF\xBB\xBF    1  ADAMS, John Quincy              1767\r\n",
                    ReportLayout::FamilyRoots),
            "ADAMS\r\n");
  EXPECT_EQ(convert("\xEF\xBB\xBFNAME LIST\r\n----\r\nADAMS  1767\r\n\r\n", ReportLayout::Paf),
            "ADAMS\r\n");
  // A report of a mark alone holds no name.
  EXPECT_EQ(convert("\xEF\xBB\xBF", ReportLayout::FamilyRoots), "");
  EXPECT_EQ(convert("\xFF\xFE", ReportLayout::FamilyRoots), "");
}

// Long enough for many chunks and past the decided start, read whole, a
// byte at a time, and in odd-sized pieces (characters and marks split
// between reads).
TEST_F(ReportEncodingTest, ReadsTheSameInAnyChunking) {
  std::string utf8;
  std::string cp437;
  for (int i = 0; i < 3000; ++i) {
    const std::string number = std::to_string(i % 10);
    utf8 += "    " + number + "  M\xC3\x9CLLER" + number + ", Hans\r\n";
    cp437 += "    " + number + "  M\x9ALLER" + number + ", Hans\r\n";
  }
  const std::string expected = convert(cp437, ReportLayout::FamilyRoots);
  ASSERT_GT(utf8.size(), kReportTextSample);
  for (const std::size_t limit : {std::size_t{1} << 20, std::size_t{1}, std::size_t{3},
                                  std::size_t{4095}, kReportTextSample + 1}) {
    testing::FaultInjectingFileApi files;
    files.readLimit = limit;
    EXPECT_EQ(convert("\xEF\xBB\xBF" + utf8, ReportLayout::FamilyRoots, files), expected) << limit;
    EXPECT_EQ(convert(utf16(utf8, false, true), ReportLayout::FamilyRoots, files), expected)
        << limit;
    EXPECT_EQ(convert(utf16(utf8, true, false), ReportLayout::FamilyRoots, files), expected)
        << limit;
    EXPECT_EQ(convert(cp437, ReportLayout::FamilyRoots, files), expected) << limit;
  }
  // Interrupted reads while the start is read ahead lose nothing.
  using Step = testing::FaultInjectingFileApi::Step;
  testing::FaultInjectingFileApi files;
  files.readSteps = {Step::shorten(1), Step::fail(EINTR), Step::shorten(5), Step::fail(EINTR)};
  EXPECT_EQ(convert(utf16(utf8, false, true), ReportLayout::FamilyRoots, files), expected);
}

// A read that fails while the start is read ahead ends the run as a read
// failure, as one later would; also where it comes after the last line
// that PAF reads.
TEST_F(ReportEncodingTest, AFailureWhileReadingAheadIsAReadFailure) {
  using Step = testing::FaultInjectingFileApi::Step;
  struct Case {
    ReportLayout layout;
    std::string report;
    std::size_t before;  // bytes read before the failure
  };
  const std::string pastTheEnd = kPaf + "AFTER, Never  1900\r\n";
  const Case cases[] = {
      {ReportLayout::FamilyRoots, kRoots, 10},
      {ReportLayout::FamilyRoots, utf16(kRoots, false, true), 10},
      {ReportLayout::Paf, pastTheEnd, kPaf.size()},
      {ReportLayout::Paf, utf16(pastTheEnd, true, false), 2 * kPaf.size()},
  };
  for (const Case& c : cases) {
    testing::FaultInjectingFileApi files;
    files.readSteps = {Step::shorten(c.before), Step::fail(EIO)};
    std::filesystem::remove(listName);
    error.reset();
    convertReport({dir.write("report.txt", c.report), listName, c.layout}, error, files);
    EXPECT_TRUE(error.failed()) << c.before;
    EXPECT_EQ(error.code(), EIO) << c.before;
    EXPECT_FALSE(testing::fileExists(listName)) << c.before;
  }
}

// The report's start decides, not its first name beyond ASCII.
TEST_F(ReportEncodingTest, TheStartOfTheReportDecidesItsEncoding) {
  struct Case {
    std::string_view what;
    std::string report;
    std::string list;
  };
  const Case cases[] = {
      // \xDB\xA2 is a block and ó in code page 437, U+06E2 in UTF-8.
      {"code page 437 whose first name is valid UTF-8",
       "    1  \xDB\xA2, x\r\n    2  ADAMS, John\r\n    3  M\x9ALLER, Hans\r\n",
       "\xDB\xA2\r\nADAMS\r\nM\x9ALLER\r\n"},
      {"code page 437 whose names look like UTF-8",
       "    1  O\xC3\xA9J, x\r\n    2  L\xD0\x9A"
       "Z, y\r\n    3  \x82MILE, z\r\n",
       "O\xC3\xA9J\r\nL\xD0\x9A"
       "Z\r\n\x82MILE\r\n"},
      {"UTF-8 with a later name that is not",
       "    1  M\xC3\x9CLLER, Hans\r\n    2  M\x9ALLER, x\r\n", "M\xC3\x9CLLER\r\nM\x9ALLER\r\n"},
      {"UTF-8 throughout", "    1  M\xC3\x9CLLER, Hans\r\n    2  ZIELI\xC5\x83SKI, Jan\r\n",
       "M\x9ALLER\r\nZIELINSKI\r\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(convert(c.report, ReportLayout::FamilyRoots), c.list) << c.what;
    EXPECT_EQ(outcome.namesDropped, 0u) << c.what;
  }
  // A start of ASCII alone is code page 437, even when UTF-8 follows it.
  std::string late(kReportTextSample, ' ');
  late += "\r\n    1  M\xC3\x9CLLER, Hans\r\n";
  EXPECT_EQ(convert(late, ReportLayout::FamilyRoots), "M\xC3\x9CLLER\r\n");
}

// A name that spells to nothing is no name, counts as dropped and is kept
// for -v to name, as read.
TEST_F(ReportEncodingTest, ANameThatSpellsToNothingIsCountedAsDropped) {
  EXPECT_EQ(convert("    1  \xCC\x81, Hans\r\n    2  ADAMS, John\r\n    3  B\xC3\x9CRGER, x\r\n",
                    ReportLayout::FamilyRoots),
            "ADAMS\r\nB\x9ARGER\r\n");
  EXPECT_EQ(outcome.namesWritten, 2u);
  EXPECT_EQ(outcome.namesDropped, 1u);
  EXPECT_EQ(outcome.unspellableNames, std::vector<std::string>{"\xCC\x81"});
  EXPECT_EQ(outcome.unknownEncoding, "");
}

}  // namespace
}  // namespace trevanox
