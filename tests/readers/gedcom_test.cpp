#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "batch/name_batch.hpp"
#include "readers/gedcom_line.hpp"
#include "readers/gedcom_reader.hpp"
#include "run/conversion.hpp"
#include "support/fault_injecting_file_api.hpp"
#include "support/temp_dir.hpp"
#include "text/ansel.hpp"
#include "text/cp437_spelling.hpp"
#include "text/text_encoding.hpp"

namespace trevanox {
namespace {

using testing::readFile;
using testing::TempDir;

TEST(GedcomLineTest, SplitsLevelXrefTagAndValue) {
  struct Case {
    std::string_view text;
    int level;
    std::string_view xref;
    std::string_view tag;
    std::string_view value;
  };
  const Case cases[] = {
      {"0 HEAD", 0, "", "HEAD", ""},
      {"0 @I1@ INDI", 0, "@I1@", "INDI", ""},
      {"1 NAME John /Smith/ Jr", 1, "", "NAME", "John /Smith/ Jr"},
      {"2 CONC  rest", 2, "", "CONC", " rest"},  // one delimiter; the value keeps the rest
      {"  \t1 NAME x", 1, "", "NAME", "x"},      // blanks before the level
      {"12 TAG", 12, "", "TAG", ""},
      {"1 NAME ", 1, "", "NAME", ""},
      {"NAME John", -1, "", "", ""},  // no level
      {"1", -1, "", "", ""},
      {"1 ", -1, "", "", ""},          // no tag
      {"1NAME x", -1, "", "", ""},     // no delimiter
      {"123 NAME x", -1, "", "", ""},  // beyond 99
      {"0 @I1 INDI", -1, "", "", ""},  // an xref that does not end
      {"", -1, "", "", ""},
  };
  for (const Case& c : cases) {
    const GedcomLine line = parseGedcomLine(c.text);
    EXPECT_EQ(line.level, c.level) << c.text;
    if (c.level >= 0) {
      EXPECT_EQ(line.xref, c.xref) << c.text;
      EXPECT_EQ(line.tag, c.tag) << c.text;
      EXPECT_EQ(line.value, c.value) << c.text;
    }
  }
}

TEST(GedcomSurnameTest, TakesTheTextBetweenTheSlashesElseTheSurn) {
  struct Case {
    std::string_view value;
    std::string_view surn;
    std::string_view surname;
  };
  const Case cases[] = {
      {"John /Smith/ Jr", "", "Smith"},
      {"Jan /van Dyke/", "", "van Dyke"},
      {"/ Smith  /", "", "Smith"},    // blanks around it go
      {"/Smith/", "Other", "Smith"},  // slashes outrank SURN
      {"John Smith", "Smith", "Smith"},
      {"John Smith", " Smith ", "Smith"},
      {"John Smith", "", ""},
      {"John //", "Smith", ""},  // an empty surname gives no name
      {"John / /", "", ""},
      {"John /Smith", "", "Smith"},  // a lone slash: the rest of the value
      {"/A/B/C/", "", "A"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(gedcomSurname(c.value, c.surn), c.surname) << c.value << " | " << c.surn;
  }
}

std::string utf16(std::u16string_view text, bool bigEndian, bool mark) {
  std::string bytes;
  const auto put = [&](char16_t unit) {
    const char high = static_cast<char>(unit >> 8);
    const char low = static_cast<char>(unit & 0xFF);
    bytes += bigEndian ? std::string{high, low} : std::string{low, high};
  };
  if (mark) {
    put(0xFEFF);
  }
  for (const char16_t unit : text) {
    put(unit);
  }
  return bytes;
}

class GedcomFixture : public ::testing::Test {
 protected:
  std::string convert(std::string_view file, FileApi& files = posixFileApi()) {
    std::filesystem::remove(listName);
    const std::string path = dir.write("tree.ged", file);
    error.reset();
    convertReport({path, listName, ReportLayout::Gedcom}, error, files);
    return testing::fileExists(listName) ? readFile(listName) : std::string();
  }

  TempDir dir;
  const std::string listName = dir.file("NAMCODE.NMF");
  RunError error;
};

TEST_F(GedcomFixture, FragmentsAndTheNamesTheyGive) {
  struct Case {
    std::string_view what;
    std::string file;
    std::string list;
  };
  const std::string head = "0 HEAD\n1 CHAR UTF-8\n";
  const Case cases[] = {
      {"slashes", head + "0 @I1@ INDI\n1 NAME John /Smith/ Jr\n0 TRLR\n", "Smith\r\n"},
      {"a space stays", head + "0 @I1@ INDI\n1 NAME Jan /van Dyke/\n", "van Dyke\r\n"},
      {"case unchanged", head + "0 @I1@ INDI\n1 NAME /SMITH/\n0 @I2@ INDI\n1 NAME /mcKay/\n",
       "SMITH\r\nmcKay\r\n"},
      {"SURN fallback",
       head + "0 @I1@ INDI\n1 NAME John Smith\n2 GIVN John\n2 SURN Smith\n0 TRLR\n", "Smith\r\n"},
      {"no surname", head + "0 @I1@ INDI\n1 NAME John\n2 GIVN John\n0 @I2@ INDI\n1 NAME Ann //\n",
       ""},
      {"several NAMEs",
       head + "0 @I1@ INDI\n1 NAME Mary /Brown/\n2 TYPE birth\n1 SEX F\n1 NAME Mary /Green/\n"
              "2 TYPE married\n",
       "Brown\r\nGreen\r\n"},
      {"NAMEs that are not persons",
       head + "1 SOUR X\n2 NAME /Program/\n0 @S1@ SUBM\n1 NAME /Submitter/\n0 @R1@ REPO\n"
              "1 NAME /Repository/\n0 @F1@ FAM\n1 NAME /Family/\n0 @I1@ INDI\n1 NAME /Kept/\n"
              "2 NAME /Deeper/\n",
       "Kept\r\n"},
      {"CR, CR LF and LF CR line ends",
       "0 HEAD\r1 CHAR UTF-8\r\n0 @I1@ INDI\n\r1 NAME /One/\r0 @I2@ INDI\r\n1 NAME /Two/\n\r",
       "One\r\nTwo\r\n"},
      {"blanks before the level", "  0 HEAD\n\t0 @I1@ INDI\n   1 NAME /Indented/\n",
       "Indented\r\n"},
      {"malformed lines are passed over",
       head + "0 @I1@ INDI\nNAME /NoLevel/\n1NAME /NoDelimiter/\n1 NAME /Good/\n"
              "3 NAME /Jumped/\n2 SURN Unused\n0 @I2@ INDI\n2 NAME /JumpedToo/\n1 NAME /Next/\n",
       "Good\r\nNext\r\n"},
      {"CONC and CONT",
       head + "0 @I1@ INDI\n1 NAME John /Smi\n2 CONC th/\n0 @I2@ INDI\n1 NAME Ann /Van\n"
              "2 CONT Dyke/\n0 @I3@ INDI\n1 NAME Ann\n2 SURN Long\n3 CONC er\n",
       "Smith\r\nVan Dyke\r\nLonger\r\n"},
      {"GEDCOM 7: no CHAR",
       "0 HEAD\n1 GEDC\n2 VERS 7.0\n0 @I1@ INDI\n1 NAME Hans /M\xC3\xBCller/\n0 TRLR\n",
       "M\x81ller\r\n"},
      {"blank lines before the header", "\n  \n0 HEAD\n0 @I1@ INDI\n1 NAME /After/\n", "After\r\n"},
      {"not GEDCOM", "    1  SMITH, John\n0 @I1@ INDI\n1 NAME /Smith/\n", ""},
      {"HEAD not first", "0 @I1@ INDI\n1 NAME /Smith/\n0 HEAD\n", ""},
      {"empty file", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(convert(c.file), c.list) << c.what;
    EXPECT_FALSE(error.failed()) << c.what;
  }
}

TEST_F(GedcomFixture, EachEncodingGivesCodePage437) {
  struct Case {
    std::string_view what;
    std::string file;
    std::string list;
  };
  const std::string person = "0 @I1@ INDI\n1 NAME Anna /";
  const Case cases[] = {
      {"UTF-8", "0 HEAD\n1 CHAR UTF-8\n" + person + "B\xC3\xA9ranger/\n", "B\x82ranger\r\n"},
      {"UNICODE in eight bits", "0 HEAD\n1 CHAR UNICODE\n" + person + "B\xC3\xA9ranger/\n",
       "B\x82ranger\r\n"},
      {"ASCII", "0 HEAD\n1 CHAR ASCII\n" + person + "Smith/\n", "Smith\r\n"},
      {"ANSEL",
       "0 HEAD\n1 CHAR ANSEL\n" + person +
           "B\xE2"
           "eranger/\n",
       "B\x82ranger\r\n"},
      {"ANSI", "0 HEAD\n1 CHAR ANSI\n" + person + "B\xE9ranger/\n", "B\x82ranger\r\n"},
      {"IBMPC", "0 HEAD\n1 CHAR IBMPC\n" + person + "B\x82ranger/\n", "B\x82ranger\r\n"},
      {"a mark outranks CHAR",
       "\xEF\xBB\xBF"
       "0 HEAD\n1 CHAR ANSEL\n" +
           person + "M\xC3\xBCller/\n",
       "M\x81ller\r\n"},
      {"transliterated",
       "0 HEAD\n1 CHAR UTF-8\n" + person + "\xD0\x97\xD1\x8B\xD0\xBA\xD0\xBE\xD0\xB2/\n",
       "Zykov\r\n"},
      {"UTF-16 LE",
       utf16(u"0 HEAD\r\n1 CHAR UNICODE\r\n0 @I1@ INDI\r\n1 NAME Anna /Zieli\u0144ski/\r\n", false,
             true),
       "Zielinski\r\n"},
      {"UTF-16 BE",
       utf16(u"0 HEAD\n1 CHAR UNICODE\n0 @I1@ INDI\n1 NAME /M\u00FCller/\n", true, true),
       "M\x81ller\r\n"},
      {"UTF-16 LE without a mark",
       utf16(u"0 HEAD\n1 CHAR UNICODE\n0 @I1@ INDI\n1 NAME /\u010Aapek/\n", false, false),
       "Capek\r\n"},  // Ċ is 0A 01 in UTF-16 LE: no line end
  };
  for (const Case& c : cases) {
    EXPECT_EQ(convert(c.file), c.list) << c.what;
    EXPECT_FALSE(error.failed()) << c.what;
  }
}

TEST_F(GedcomFixture, ReadsTheSameInAnyChunking) {
  // Long enough for many chunks, in UTF-8 and in UTF-16, read whole, a byte
  // at a time (the byte-order mark split between reads) and a few bytes at a
  // time (a character split between reads included).
  std::u16string text = u"0 HEAD\n1 CHAR UNICODE\n";
  std::string expected;
  for (int i = 0; i < 900; ++i) {
    text += u"0 @I" + std::u16string(1, static_cast<char16_t>(u'0' + i % 10)) +
            u"@ INDI\n1 NAME Anna /M\u00FCller\u0416/\n2 GIVN Anna\n";
    expected += "M\x81llerZH\r\n";  // a capital Ж with no small letter after it: ZH
  }
  std::string utf8;
  for (const char16_t unit : text) {
    if (unit < 0x80) {
      utf8 += static_cast<char>(unit);
    } else {
      utf8 += static_cast<char>(0xC0 | (unit >> 6));
      utf8 += static_cast<char>(0x80 | (unit & 0x3F));
    }
  }
  for (const std::size_t limit :
       {std::size_t{1} << 20, std::size_t{1}, std::size_t{3}, std::size_t{4095}}) {
    testing::FaultInjectingFileApi files;
    files.readLimit = limit;
    EXPECT_EQ(convert(utf8, files), expected) << limit;
    EXPECT_EQ(convert(utf16(text, false, true), files), expected) << limit;
    EXPECT_EQ(convert(utf16(text, true, false), files), expected) << limit;
  }
  // A first read of one byte, then an interrupted read: the byte is kept.
  using Step = testing::FaultInjectingFileApi::Step;
  for (const bool bigEndian : {false, true}) {
    testing::FaultInjectingFileApi files;
    files.readSteps = {Step::shorten(1), Step::fail(EINTR)};
    EXPECT_EQ(convert(utf16(text, bigEndian, true), files), expected) << bigEndian;
  }
}

// Keeps every name it is shown.
class RecordingCorrector : public NameCorrector {
 public:
  void correctName(NameBatch& batch, std::size_t index) override {
    shown.emplace_back(batch.name(index));
  }
  std::vector<std::string> shown;
};

TEST_F(GedcomFixture, ATransliteratedNameStopsForCorrectionAndIsFlagged) {
  const std::string file =
      "0 HEAD\n1 CHAR UTF-8\n"
      "0 @I1@ INDI\n1 NAME /Smith/\n"
      "0 @I2@ INDI\n1 NAME /\xD0\x97\xD1\x8B\xD0\xBA\xD0\xBE\xD0\xB2/\n"
      "0 @I3@ INDI\n1 NAME /M\xC3\xBCller/\n"
      "0 @I4@ INDI\n1 NAME Jan\n2 GIVN Jan\n2 SURN van Dyke\n";
  const std::string path = dir.write("tree.ged", file);
  RecordingCorrector corrector;
  convertReport({path, listName, ReportLayout::Gedcom, true}, error, posixFileApi(), &corrector);
  EXPECT_EQ(corrector.shown, (std::vector<std::string>{"Zykov", "van Dyke"}));
  EXPECT_EQ(readFile(listName), "Smith\r\nZykov\r\nM\x81ller\r\nvan Dyke\r\n");

  std::vector<std::pair<std::size_t, std::string>> flagged;
  const std::size_t total = previewFlaggedNames(
      {path, "", ReportLayout::Gedcom, true}, error, posixFileApi(),
      [&flagged](std::size_t line, std::string_view name) { flagged.emplace_back(line, name); });
  EXPECT_EQ(total, 4u);
  // The lines of the NAMEs, not of the lines that ended them.
  EXPECT_EQ(flagged,
            (std::vector<std::pair<std::size_t, std::string>>{{6, "Zykov"}, {10, "van Dyke"}}));
  EXPECT_FALSE(error.failed());
}

TEST_F(GedcomFixture, ResavedReportsAreWrittenInCodePage437) {
  struct Case {
    std::string_view what;
    ReportLayout layout;
    std::string report;
    std::string list;
  };
  const Case cases[] = {
      {"Family Roots in UTF-8", ReportLayout::FamilyRoots,
       "    1  M\xC3\x9CLLER, Hans\r\n    2  ZIELI\xC5\x83SKI, Jan\r\n",
       "M\x9ALLER\r\nZIELINSKI\r\n"},
      {"PAF in UTF-8", ReportLayout::Paf, "----\r\nB\xC3\x89RANGER, Anne  1801\r\n\r\n",
       "B\x90RANGER, Anne\r\n"},
      {"code page 437 as it is", ReportLayout::FamilyRoots,
       "    1  M\x9ALLER, Hans\r\n    2  \x82MILE, x\r\n", "M\x9ALLER\r\n\x82MILE\r\n"},
      // The first name beyond ASCII decides for the report.
      {"code page 437 first", ReportLayout::FamilyRoots,
       "    1  M\x9ALLER, Hans\r\n    2  \xC3\x9C, box and pound\r\n", "M\x9ALLER\r\n\xC3\x9C\r\n"},
      {"UTF-8 first", ReportLayout::FamilyRoots,
       "    1  M\xC3\x9CLLER, Hans\r\n    2  M\x9ALLER, x\r\n", "M\x9ALLER\r\nM\x9ALLER\r\n"},
      // A name that spells to nothing (combining marks alone) gives no name
      // and no empty line, as an empty name does.
      {"Family Roots name spelled to nothing", ReportLayout::FamilyRoots,
       "    1  \xCC\x81, Hans\r\n"
       "    2  ,x\r\n"
       "    3  \xCC\x88\xCC\x81, Jan\r\n"
       "    4  B\xC3\x9CRGER, x\r\n",
       "B\x9ARGER\r\n"},
      {"PAF name spelled to nothing", ReportLayout::Paf,
       "----\r\n\xCC\x81  1801\r\nB\xC3\x89RANGER, Anne  1801\r\n\r\n", "B\x90RANGER, Anne\r\n"},
      // Spelled anew, a name may read as a later line's: the list keeps the
      // order of the report.
      {"PAF respelled name like a later line", ReportLayout::Paf,
       "----\r\n\xD0\x97yk\r\nN\r\nZykov  1801\r\n\r\n", "Zyk\r\nN\r\nZykov\r\n"},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(listName);
    const std::string path = dir.write("report.txt", c.report);
    convertReport({path, listName, c.layout}, error);
    EXPECT_EQ(readFile(listName), c.list) << c.what;
  }
  // The name that was respelled stops; the one that was not, does not, nor
  // does one that spelled to nothing.
  const std::string path =
      dir.write("report.txt",
                "    1  M\xC3\x9CLLER, Hans\r\n    2  ZIELI\xC5\x83SKI, Jan\r\n"
                "    3  \xCC\x81, Hans\r\n");
  RecordingCorrector corrector;
  convertReport({path, listName, ReportLayout::FamilyRoots, true}, error, posixFileApi(),
                &corrector);
  EXPECT_EQ(corrector.shown, std::vector<std::string>{"ZIELINSKI"});
  EXPECT_EQ(readFile(listName), "M\x9ALLER\r\nZIELINSKI\r\n");
}

}  // namespace
}  // namespace trevanox
