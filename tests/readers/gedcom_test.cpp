/*
 * Checks GEDCOM reading at three depths: functions that split one line or pick a surname out of a
 * value, GedcomNames fed line by line, and whole conversions from a file on disk to the bytes of
 * the list. GedcomNames hands its names to whatever sink it is given, so small recording classes
 * keep the names, their line numbers or their text before respelling. The conversions share a
 * fixture whose directory, list path and error object last for one test, so a run that expects a
 * fresh list removes the old one first. Expected lists are in code page 437 with CR LF ends,
 * whatever the input's encoding. The last test applies the same respelling to Family Roots and PAF
 * reports.
 */
#include <gtest/gtest.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "batch/name_batch.hpp"
#include "files/line_reader.hpp"
#include "readers/gedcom_line.hpp"
#include "readers/gedcom_reader.hpp"
#include "run/conversion.hpp"
#include "support/fault_injecting_file_api.hpp"
#include "support/temp_dir.hpp"
#include "text/ansel.hpp"
#include "text/code_page.hpp"
#include "text/cp437_spelling.hpp"
#include "text/text_encoding.hpp"

namespace trevanox {
namespace {

using testing::readFile;
using testing::TempDir;

// A refused line is told by level -1 alone. Note the near misses in the table: "1 NAME " is a good
// line with an empty value, since its tag is there, while "1 " is refused, since nothing follows
// the delimiter.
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
    // The other fields are compared only when the line is accepted. For level -1 the table's empty
    // strings are placeholders, and nothing is asked of what the parse leaves in xref, tag and
    // value.
    if (c.level >= 0) {
      EXPECT_EQ(line.xref, c.xref) << c.text;
      EXPECT_EQ(line.tag, c.tag) << c.text;
      EXPECT_EQ(line.value, c.value) << c.text;
    }
  }
}

// The short form's parse splits every line of that form as the whole parse.
TEST(GedcomLineTest, TheShortFormSplitsAsTheWholeParse) {
  // Each text here has the short form: one digit, one space, then the tag, with no xref. The
  // delimiter after the tag may be a tab, and a trailing CR or bytes above 7F stay in the value.
  // The xref is not compared.
  for (const std::string_view text :
       {"2 SURN Smith", "2 SURN", "2 SURN ", "3 CONC  two blanks", "2 _MARNM /Married/",
        "2 SURN\tTabbed", "4 CONT", "9 X y z", "2 ROMN Taro /Yamada/\r", "1 NAME \xD0\x97"}) {
    const GedcomLine whole = parseGedcomLine(text);
    const GedcomLine shortForm = parseShortGedcomLine(text);
    EXPECT_EQ(shortForm.level, whole.level) << text;
    EXPECT_EQ(shortForm.tag, whole.tag) << text;
    EXPECT_EQ(shortForm.value, whole.value) << text;
    // Compares the pointers, not the characters. Two empty values are equal wherever they point,
    // so for "2 SURN" and "2 SURN " only this line shows that both parses leave the value at the
    // same place in the text.
    EXPECT_EQ(shortForm.value.data(), whole.value.data()) << text;
  }
}

// An @@ is found wherever it stands, whatever the text's length (the @
// looked for eight bytes at a time, the last eight overlapping).
TEST(GedcomLineTest, FindsADoubleAtAnywhere) {
  // Seventeen letters, so that the lengths run from 0 past two full groups of eight: shorter than
  // one group, exactly 8, exactly 16, and 17 with one byte over. None of the letters is an @.
  const std::string letters = "abcdefghijklmnopq";
  for (std::size_t length = 0; length <= letters.size(); ++length) {
    const std::string plain = letters.substr(0, length);
    EXPECT_FALSE(gedcom_detail::holdsDoubleAt(plain)) << plain;
    // Written as at + 1 < length because length is unsigned: length - 1 would wrap round at length
    // 0 and let the loop write outside an empty string. At length 9 the last pair is bytes 7 and
    // 8, which lie in different groups of eight.
    for (std::size_t at = 0; at + 1 < length; ++at) {
      std::string text = plain;
      text[at] = '@';
      EXPECT_FALSE(gedcom_detail::holdsDoubleAt(text)) << text;
      text[at + 1] = '@';
      EXPECT_TRUE(gedcom_detail::holdsDoubleAt(text)) << text;
      // Needs a third byte, so it is left out for a pair at the very end. The first @ is still in
      // place from above; the text now holds two @ that do not touch, which a search that merely
      // counted them would take for a pair.
      if (at + 2 < length) {
        text[at + 1] = 'x';
        text[at + 2] = '@';
        EXPECT_FALSE(gedcom_detail::holdsDoubleAt(text)) << text;  // @x@
      }
    }
  }
}

// The slashes are tried first and the SURN is used only when they give nothing but blanks. In
// "/A/B/C/" the surname stops at the second slash and the rest is ignored, giving "A"; in "John
// /Smith" there is no second slash, so it runs to the end of the value.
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
      {"John //", "Smith", "Smith"},      // nothing between the slashes: the SURN
      {"John Smith/", "Smith", "Smith"},  // nothing after a lone slash
      {"John //", "", ""},                // an empty surname gives no name
      {"John / /", "", ""},
      {"John /Smith", "", "Smith"},  // a lone slash: the rest of the value
      {"/A/B/C/", "", "A"},
  };
  for (const Case& c : cases) {
    // Both inputs go into the message because the value alone does not tell the rows apart: "John
    // Smith" stands in three rows that differ only in their SURN.
    EXPECT_EQ(gedcomSurname(c.value, c.surn), c.surname) << c.value << " | " << c.surn;
  }
}

// Builds a UTF-16 file from a literal, one code unit at a time, in either byte order. For U+0144
// the high byte is 01 and the low byte 44, so little-endian gives 44 01 and big-endian 01 44.
std::string utf16(std::u16string_view text, bool bigEndian, bool mark) {
  std::string bytes;
  const auto put = [&](char16_t unit) {
    const char high = static_cast<char>(unit >> 8);
    const char low = static_cast<char>(unit & 0xFF);
    bytes += bigEndian ? std::string{high, low} : std::string{low, high};
  };
  if (mark) {
    // The mark goes through the same function as the text, so it takes the file's byte order: FF
    // FE in a little-endian file, FE FF in a big-endian one.
    put(0xFEFF);
  }
  for (const char16_t unit : text) {
    put(unit);
  }
  return bytes;
}

// GoogleTest makes a new fixture object for each test, so tests do not see one another's files.
// The cases inside one test do share them, which is why convert clears up before it runs.
class GedcomFixture : public ::testing::Test {
 protected:
  // Writes the bytes as a GEDCOM file, converts it and returns the list's bytes. A list that was
  // not made and a list that is empty both come back as an empty string, so callers that expect
  // nothing also look at the error object.
  std::string convert(std::string_view file, FileApi& files = posixFileApi()) {
    // Without this, a run that made no list would return the list of the case before it. Removing
    // a file that does not exist is no error, so the first case needs no exception.
    std::filesystem::remove(listName);
    const std::string path = dir.write("tree.ged", file);
    // One error object serves all runs of a test, so a failure left from an earlier run must not
    // be read as this one's.
    error.reset();
    convertReport({path, listName, ReportLayout::Gedcom}, error, files);
    return testing::fileExists(listName) ? readFile(listName) : std::string();
  }

  // Must stay above listName, whose initializer calls it: members are initialized in the order of
  // their declaration.
  TempDir dir;
  const std::string listName = dir.file("NAMCODE.NMF");
  RunError error;
};

TEST_F(GedcomFixture, FragmentsAndTheNamesTheyGive) {
  // The file is an owning string, not a view as in the tables above, because most rows put it
  // together with +. A view of such a temporary would dangle once the row is built.
  struct Case {
    std::string_view what;
    std::string file;
    std::string list;
  };
  const std::string head = "0 HEAD\n1 CHAR UTF-8\n";
  // The row on slashes sits at a length limit. Twenty-three letters, a space and "/Thirty/" make
  // 23 + 1 + 8 = 32 bytes, so the closing slash is the value's 32nd byte; with 24 letters it is
  // the 33rd. In the same row "/Lone" has no closing slash, and the slashes of the GIVN line
  // behind it must not be taken for one. In the CONC and CONT row, CONC joins "/Smi" and "th/"
  // directly, while CONT puts a space between "/Van" and "Dyke/".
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
      {"slashes: none in the value, the value's last byte of 32, past 32, none after it "
       "but in the lines behind",
       head + "0 @I1@ INDI\n1 NAME\n2 SURN Bare\n0 @I2@ INDI\n1 NAME " + std::string(23, 'A') +
           " /Thirty/\n0 @I3@ INDI\n1 NAME " + std::string(24, 'A') +
           " /Longer/\n0 @I4@ INDI\n1 NAME Ann /Lone\n2 GIVN /x/\n1 SEX F\n",
       "Bare\r\nThirty\r\nLonger\r\nLone\r\n"},
      {"the slashes of a NAME line that waits stay its first two after CONC and CONT",
       head + "0 @I1@ INDI\n1 NAME /A@@B/\n2 CONT x /C/\n0 @I2@ INDI\n1 NAME Hans /M\xC3\xBCller/\n"
              "2 CONC /X/\n",
       "A@B\r\nM\x81ller\r\n"},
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
    // Input that is not GEDCOM, a HEAD that is not first and an empty file are no failures either:
    // they give no names, and the run still ends without an error.
    EXPECT_FALSE(error.failed()) << c.what;
  }
}

TEST_F(GedcomFixture, ANamesSubRecordsAndTheNamesTheyGive) {
  struct Case {
    std::string_view what;
    std::string person;  // the lines after "0 @I1@ INDI"
    std::string list;
  };
  // Romanizations matter only when the NAME itself would have to be respelled. In the row with
  // four ROMN lines, "Taro" has no surname, the next one holds a letter code page 437 lacks,
  // "Ohno" fits and is taken, and "Oono" comes too late. When none fits, the NAME is
  // transliterated, not the ROMN: "Da Ye". Each @@ becomes one @, so the four in "Mc@@@@Coy" leave
  // two.
  const Case cases[] = {
      {"ROMN (GEDCOM 5.5.1)",
       "1 NAME \xE5\xA4\xAA\xE9\x83\x8E /\xE5\xB1\xB1\xE7\x94\xB0/\n2 ROMN Taro /Yamada/\n"
       "3 TYPE romaji\n1 SEX M\n",
       "Yamada\r\n"},
      {"TRAN (GEDCOM 7)",
       "1 NAME \xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD "
       "/\xD0\xAF\xD0\xBA\xD0\xBE\xD0\xB2\xD0\xBB\xD0\xB5\xD0\xB2/\n"
       "2 TRAN Ivan /Yakovlev/\n3 LANG en-Latn\n",
       "Yakovlev\r\n"},
      {"the first ROMN that spells as it is",
       "1 NAME /\xE5\xA4\xA7\xE9\x87\x8E/\n2 ROMN Taro\n2 ROMN Tar\xC5\x8D /\xC5\x8Cno/\n"
       "2 ROMN Taro /Ohno/\n2 ROMN /Oono/\n",
       "Ohno\r\n"},
      {"no ROMN spells: the machine's spelling",
       "1 NAME /\xE5\xA4\xA7\xE9\x87\x8E/\n2 ROMN Tar\xC5\x8D /\xC5\x8Cno/\n", "Da Ye\r\n"},
      {"a ROMN's letters of code page 437 are its bytes",
       "1 NAME /\xD0\x97\xD1\x8B\xD0\xBA\xD0\xBE\xD0\xB2/\n2 ROMN /Z\xC3\xBCkov/\n",
       "Z\x81kov\r\n"},
      {"a NAME that spells as it is keeps its spelling",
       "1 NAME Hans /M\xC3\xBCller/\n2 ROMN Hans /Mueller/\n", "M\x81ller\r\n"},
      {"a ROMN without slashes: its own SURN",
       "1 NAME \xE5\xA4\xAA\xE9\x83\x8E /\xE5\xB1\xB1\xE7\x94\xB0/\n2 SURN "
       "\xE5\xB1\xB1\xE7\x94\xB0\n"
       "2 ROMN Taro Yamada\n3 GIVN Taro\n3 SURN Yamada\n",
       "Yamada\r\n"},
      {"a NAME without a surname gives none, whatever its ROMN",
       "1 NAME \xE5\xA4\xAA\xE9\x83\x8E\n2 ROMN Taro /Yamada/\n", ""},
      {"a ROMN continued",
       "1 NAME /\xE5\xB1\xB1\xE7\x94\xB0/\n2 ROMN Taro /Yama\n3 CONC da/\n"
       "1 NAME /\xE5\xA4\xA7\xE9\x87\x8E/\n2 ROMN Taro\n3 SURN O\n4 CONC hno\n",
       "Yamada\r\nOhno\r\n"},
      {"@@ is one @",
       "1 NAME Ann /O@@Hara/\n1 NAME Ann\n2 SURN O@@Neil\n"
       "1 NAME /\xE5\xB1\xB1\xE7\x94\xB0/\n2 ROMN /Ya@@mada/\n1 NAME /Zed/\n2 _MARNM Mc@@@@Coy\n",
       "O@Hara\r\nO@Neil\r\nYa@mada\r\nZed\r\nMc@@Coy\r\n"},
      {"a record's waiting names, each with its own romanizations",
       "1 NAME /\xE5\xB1\xB1\xE7\x94\xB0/\n2 ROMN /Ta@@naka/\n2 ROMN /Yamada/\n1 NAME /Smith/\n"
       "1 NAME /\xE5\xA4\xA7\xE9\x87\x8E/\n2 ROMN Tar\xC5\x8D /\xC5\x8Cno/\n2 ROMN /O@@@@no/\n",
       "Ta@naka\r\nSmith\r\nO@@no\r\n"},
      {"John // and its SURN", "1 NAME John //\n2 GIVN John\n2 SURN Smith\n", "Smith\r\n"},
      {"John Smith/ and its SURN", "1 NAME John Smith/\n2 SURN Smith\n", "Smith\r\n"},
      {"John Smith/ without SURN", "1 NAME John Smith/\n2 GIVN John\n", ""},
      {"_MARNM (MyHeritage)",
       "1 NAME Mary /Jones/\n2 GIVN Mary\n2 SURN Jones\n2 _MARNM Smith\n1 SEX F\n"
       "1 NAME Mary /Brown/\n",
       "Jones\r\nSmith\r\nBrown\r\n"},
      {"several _MARNM, one with slashes, one continued",
       "1 NAME Mary\n2 _MARNM Smith\n2 _MARNM Mary /Green/\n2 _MARNM van\n3 CONT Dyke\n"
       "2 _MARNM \n",
       "Smith\r\nGreen\r\nvan Dyke\r\n"},
      {"_MARNM among other sub-records",
       "1 NAME Mary /Jones/\n2 GIVN Mary\n2 _UID 1A\n2 SURN Jones\n2 _MARNM Smith\n3 CONC e\n"
       "2 NOTE x\n3 CONC y\n1 SEX F\n",
       "Jones\r\nSmithe\r\n"},
      {"_MARNM under another fact gives nothing",
       "1 NAME Mary /Jones/\n1 BIRT\n2 _MARNM Smith\n1 NAME Ann\n2 SURN Brown\n1 DEAT\n"
       "2 _MARNM Green\n",
       "Jones\r\nBrown\r\n"},
      {"_AKA, ALIA and _RUFNAME give nothing",
       "1 NAME Hans /Meier/\n2 _RUFNAME Hans\n2 _AKA /Maier/\n1 ALIA Hans /Mayer/\n"
       "1 _AKA /Meyer/\n",
       "Meier\r\n"},
      {"SPFX stays out",
       "1 NAME Ludwig van\n2 SPFX van\n2 SURN Beethoven\n1 NAME Jan /van Dyke/\n2 SPFX van\n"
       "2 SURN Dyke\n",
       "Beethoven\r\nvan Dyke\r\n"},
      {"sub-records that jump a level give nothing",
       "1 NAME /\xE5\xB1\xB1\xE7\x94\xB0/\n3 ROMN /Yamada/\n4 SURN Yamada\n"
       "1 NAME Mary /Jones/\n3 _MARNM Smith\n",
       "Shan Tian\r\nJones\r\n"},
  };
  for (const Case& c : cases) {
    // The TRLR line is at level 0, so the person's record is ended by a line here. The rows of the
    // test above that have no TRLR leave that to the next record or to the end of the file.
    EXPECT_EQ(convert("0 HEAD\n1 CHAR UTF-8\n0 @I1@ INDI\n" + c.person + "0 TRLR\n"), c.list)
        << c.what;
    EXPECT_FALSE(error.failed()) << c.what;
  }
  // Other records' romanizations and married names give nothing.
  EXPECT_EQ(convert("0 HEAD\n1 CHAR UTF-8\n0 @S1@ SUBM\n1 NAME /Sub/\n2 _MARNM Other\n"
                    "2 ROMN /Other/\n0 @I1@ INDI\n1 NAME /Kept/\n"),
            "Kept\r\n");
}

// One name written in several encodings has to give the same list. The é is C3 A9 in UTF-8, E9 in
// ANSI, 82 in IBMPC and, in ANSEL, an accent byte E2 placed before the plain e; each time the list
// holds 82.
TEST_F(GedcomFixture, EachEncodingGivesCodePage437) {
  struct Case {
    std::string_view what;
    std::string file;
    std::string list;
  };
  const std::string person = "0 @I1@ INDI\n1 NAME Anna /";
  // Some literals are broken after a hex escape because such an escape takes in as many hex digits
  // as follow it. Written in one piece, the E2 before "eranger" would swallow the e and no longer
  // be one byte.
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

// Records each name as the reader read it, in UTF-8, whatever it is
// spelled as in the list.
class ReadNames {
 public:
  // The name arrives in code page 437 and is turned back into UTF-8 byte by byte, so that it can
  // be compared with the table. The cast to an unsigned byte matters where char is signed: 81 hex
  // would otherwise be passed on as a negative number.
  void addName(std::string_view name, std::size_t /*readable*/ = 0) {
    std::string utf8;
    for (const char byte : name) {
      icu::UnicodeString(static_cast<UChar32>(cp437ToUnicode(static_cast<std::uint8_t>(byte))))
          .toUTF8String(utf8);
    }
    read.push_back(utf8);
  }
  // Keeps the text from before respelling. The CHAR test asks whether the bytes were decoded
  // rightly, so it needs the Cyrillic or Hebrew name itself and not its transliteration.
  void addChangedName(std::string_view /*name*/, std::string_view original) {
    read.emplace_back(original);
  }
  void addUnspellableName(std::string_view original) { read.emplace_back(original); }
  void unknownEncoding(std::string_view value) { unknown.assign(value); }

  std::vector<std::string> read;
  std::string unknown;
};

// Feeds the lines to GedcomNames without a file or a LineReader, so it cuts at LF only. If unknown
// is given, it receives the CHAR value reported as unknown, or an empty string when none was.
std::vector<std::string> namesRead(std::string_view file, std::string* unknown = nullptr) {
  ReadNames names;
  GedcomNames<ReadNames> gedcom(names);
  while (!file.empty()) {
    // At a last line without LF, find gives npos and min turns that into the rest of the text. The
    // min two lines below is needed for the same line: removing more than the view holds is
    // undefined.
    const std::size_t end = std::min(file.find('\n'), file.size());
    gedcom.take(file.substr(0, end));
    file.remove_prefix(std::min(end + 1, file.size()));
  }
  // The files fed here end right after their NAME line, so no later line ends that name. Finish
  // tells GedcomNames that nothing more comes, and it must run before the names are read out.
  gedcom.finish();
  if (unknown != nullptr) {
    *unknown = names.unknown;
  }
  return names.read;
}

// Each CHAR value genealogy programs write, with a name in its encoding
// (made by another implementation's encoder), read as the name it is.
TEST(GedcomCharTest, EachCharValueReadsItsNames) {
  struct Case {
    std::string_view charValue;
    std::string_view bytes;
    std::string_view name;
  };
  // Several rows use the same byte under different values, so a mixed-up table shows: D0 is Π in
  // WINDOWS-1253, Đ in WINDOWS-1258 and Ŵ in ISO-8859-14. One row has blanks around the value and
  // small letters, and it must be recognized all the same.
  const Case cases[] = {
      {"WINDOWS-1250", "Ko\xE8\xED", "Kočí"},
      {"CP1250", "\xA3ukasiewicz", "Łukasiewicz"},
      {" windows-1250 ", "Dvo\xF8\xE1k", "Dvořák"},
      {"WINDOWS-1251", "\xDF\xEA\xEE\xE2\xEB\xE5\xE2", "Яковлев"},
      {"CP1251", "\xD8\xE5\xE2\xF7\xE5\xED\xEA\xEE", "Шевченко"},
      {"WINDOWS-1252", "B\xE9ranger", "Béranger"},
      {"CP1252", "\x8Cuvrard", "Œuvrard"},
      {"WINDOWS-1253", "\xD0\xE1\xF0\xE1\xE4\xFC\xF0\xEF\xF5\xEB\xEF\xF2", "Παπαδόπουλος"},
      {"WINDOWS-1254", "Y\xFDld\xFDz", "Yıldız"},
      {"CP1254",
       "\xDE"
       "ahin",
       "Şahin"},
      {"WINDOWS-1255", "\xEB\xE4\xEF", "כהן"},
      {"WINDOWS-1256", "\xCD\xCF\xC7\xCF", "حداد"},
      {"WINDOWS-1257",
       "\xDE"
       "emait\xEB",
       "Žemaitė"},
      {"CP1257", "B\xE7rzi\xF2\xF0", "Bērziņš"},
      {"WINDOWS-1258", "\xD0o\xE0n", "Đoàn"},
      {"ISO-8859-1", "M\xFCller", "Müller"},
      {"LATIN1", "B\xE9ranger", "Béranger"},
      {"ISO-8859-2", "Ko\xE8\xED", "Kočí"},
      {"ISO-8859-2", "\xA3ukasiewicz", "Łukasiewicz"},
      {"LATIN2", "Dvo\xF8\xE1k", "Dvořák"},
      {"ISO-8859-3",
       "\xA1"
       "abib",
       "Ħabib"},
      {"ISO-8859-4", "\xD3irsons", "Ķirsons"},
      {"ISO-8859-5", "\xCF\xDA\xDE\xD2\xDB\xD5\xD2", "Яковлев"},
      {"ISO-8859-6", "\xCD\xCF\xC7\xCF", "حداد"},
      {"ISO-8859-7", "\xD0\xE1\xF0\xE1\xE4\xFC\xF0\xEF\xF5\xEB\xEF\xF2", "Παπαδόπουλος"},
      {"ISO-8859-8", "\xEB\xE4\xEF", "כהן"},
      {"ISO-8859-9", "\xD6zt\xFCrk", "Öztürk"},
      {"LATIN5", "Y\xFDld\xFDz", "Yıldız"},
      {"ISO-8859-10",
       "\xDE\xF3r\xF0"
       "arson",
       "Þórðarson"},
      {"ISO-8859-11", "\xCA\xC1\xAA\xD2\xC2", "สมชาย"},
      {"ISO-8859-13", "B\xE7rzi\xF2\xF0", "Bērziņš"},
      {"ISO-8859-14", "\xD0yn", "Ŵyn"},
      {"ISO-8859-15", "\xBCuvrard", "Œuvrard"},
      {"ISO-8859-16", "\xDE\xE3ranu", "Țăranu"},
      {"LATIN10", "\xAAtef\xE3nescu", "Ștefănescu"},
      {"IBM850", "\x9Drsted", "Ørsted"},
      {"CP850", "M\x81ller", "Müller"},
      {"IBM852", "Dvo\xFD\xA0k", "Dvořák"},
      {"CP852", "\x9Dukasiewicz", "Łukasiewicz"},
      {"KOI8-R", "\xF1\xCB\xCF\xD7\xCC\xC5\xD7", "Яковлев"},
      {"KOI8-U", "\xBD\xCF\xCE\xD4\xC1", "Ґонта"},
      {"MACINTOSH", "M\x9Fller", "Müller"},
      {"UTF-8", "\xC5\x81ukasiewicz", "Łukasiewicz"},
      {"UTF8", "\xD0\xAF\xD0\xBA\xD0\xBE\xD0\xB2\xD0\xBB\xD0\xB5\xD0\xB2", "Яковлев"},
      {"utf-8", "Ko\xC4\x8D\xC3\xAD", "Kočí"},
      {"UNICODE", "Dvo\xC5\x99\xC3\xA1k", "Dvořák"},
  };
  for (const Case& c : cases) {
    const std::string file = "0 HEAD\n1 CHAR " + std::string(c.charValue) +
                             "\n0 @I1@ INDI\n1 NAME Anna /" + std::string(c.bytes) + "/\n";
    std::string unknown;
    // Compares the whole vector, so a name that is missing or given twice fails as well as one
    // that is decoded wrongly.
    EXPECT_EQ(namesRead(file, &unknown), std::vector<std::string>{std::string(c.name)})
        << c.charValue;
    // Needed besides the name because an unknown value falls back to Windows-1252. The rows for
    // ISO-8859-1 and LATIN1 would read their names rightly through that fallback too; only the
    // empty value shows that they were recognized.
    EXPECT_EQ(unknown, "") << c.charValue;
  }
  // A CHAR of no known encoding: Windows-1252, and the value is told.
  std::string unknown;
  // The bytes E8 and ED are è and í in Windows-1252, though the first row of the table reads the
  // same name bytes as "Kočí". The blanks around the value are gone when it is reported.
  EXPECT_EQ(
      namesRead("0 HEAD\n1 CHAR  WINDOWS-9999 \n0 @I1@ INDI\n1 NAME /Ko\xE8\xED/\n", &unknown),
      std::vector<std::string>{"Ko\xC3\xA8\xC3\xAD"});
  EXPECT_EQ(unknown, "WINDOWS-9999");
}

// A name may be no longer than a line may: a NAME continued past 1 MiB,
// or one with more romanizations and married names than that, ends the run
// naming its line, with no list made; a record's many waiting names go on.
TEST_F(GedcomFixture, ANameLongerThanALineMayBeEndsTheRun) {
  // (A NAME with both slashes goes on at once: what follows it is passed over.)
  const std::string head = "0 HEAD\n1 CHAR UTF-8\n0 @I1@ INDI\n1 NAME John /Sm\n";
  const std::string conc = "2 CONC " + std::string(500, 'x') + "\n";
  const std::string romn = "2 ROMN /" + std::string(500, 'y') + "/\n";
  std::string concs;
  std::string romns;
  // Each line adds about 500 bytes, far below the limit, so it is the sum that passes it: 2,200
  // times 500 is 1,100,000, and 1 MiB is 1,048,576. With fewer repeats the names would fit and the
  // test would check nothing.
  for (int i = 0; i < 2200; ++i) {
    concs += conc;
    romns += romn;
  }
  for (const std::string& file : {head + concs, head + romns}) {
    // An older list is put in place so that the failed run can be seen to leave it alone. This is
    // also why the helper convert is not used here: it would remove that list first.
    dir.write("NAMCODE.NMF", "OLD\r\n");
    const std::string path = dir.write("tree.ged", file + "0 @I2@ INDI\n1 NAME /Brown/\n0 TRLR\n");
    error.reset();
    convertReport({path, listName, ReportLayout::Gedcom}, error, posixFileApi());
    // The NAME is the fourth line of the file, after HEAD, CHAR and INDI. The message has to give
    // that line, where the name starts, and not the continuation line on which it grew too long.
    EXPECT_EQ(
        error.message(),
        "Cannot read " + path + ": line 4 starts a name longer than 1 MiB; not a name-list report");
    EXPECT_EQ(readFile(listName), "OLD\r\n");
  }
  // 3,000 names of one record that wait for its end: all of them, in order.
  std::string many = "0 HEAD\n1 CHAR UTF-8\n0 @I1@ INDI\n";
  std::string expected;
  // Each name has over 400 bytes, so the 3,000 together pass 1,200,000 bytes, more than 1 MiB.
  // They are converted all the same, which shows that the limit holds for one name and not for a
  // record. The number at the end of each name makes a lost or swapped one visible.
  for (int i = 0; i < 3000; ++i) {
    many += "1 NAME /\xD0\x97" + std::string(400, 'a') + std::to_string(i) + "/\n";
    expected += "Z" + std::string(400, 'a') + std::to_string(i) + "\r\n";
  }
  const std::string list = convert(many + "1 LANG Russian\n0 TRLR\n");
  EXPECT_FALSE(error.failed()) << error.message();
  // Uses a plain comparison because a mismatch in EXPECT_EQ would print both lists, each over a
  // megabyte. The first 200 bytes are shown instead.
  EXPECT_TRUE(list == expected) << list.substr(0, 200);
}

TEST_F(GedcomFixture, ReadsTheSameInAnyChunking) {
  // Long enough for many chunks, in UTF-8 and in UTF-16, read whole, a byte
  // at a time (the byte-order mark split between reads) and a few bytes at a
  // time (a character split between reads included).
  std::u16string text = u"0 HEAD\n1 CHAR UNICODE\n";
  std::string expected;
  for (int i = 0; i < 900; ++i) {
    // The identifiers repeat after ten records, so records 3 and 13 are both @I3@. Names must come
    // from each record regardless of a duplicate xref.
    text += u"0 @I" + std::u16string(1, static_cast<char16_t>(u'0' + i % 10)) +
            u"@ INDI\n1 NAME Anna /M\u00FCller\u0416/\n2 GIVN Anna\n";
    // The Ж has no byte in code page 437, so the NAME would need respelling. Even records offer
    // the ROMN "Mueller", which is used instead, and add the married name; odd records have no
    // ROMN and get the transliteration. A continuation lost at a read's end would thus change the
    // list.
    if (i % 2 == 0) {
      // The file's own romanization and a married name, both continued.
      text += u"2 ROMN Anna /Mu\n3 CONC eller/\n2 _MARNM Sm\n3 CONC ith\n1 SEX F\n";
      expected += "Mueller\r\nSmith\r\n";
    } else {
      expected += "M\x81llerZH\r\n";  // a capital Ж with no small letter after it: ZH
    }
  }
  // A small encoder that knows one-byte and two-byte forms, which reach up to U+07FF and cover the
  // ü and Ж used here. For Ж, 0416 hex shifted right by six is 10, giving D0, and its low six bits
  // are 16, giving 96. A character beyond that range in the text would need a third form.
  std::string utf8;
  for (const char16_t unit : text) {
    if (unit < 0x80) {
      utf8 += static_cast<char>(unit);
    } else {
      utf8 += static_cast<char>(0xC0 | (unit >> 6));
      utf8 += static_cast<char>(0x80 | (unit & 0x3F));
    }
  }
  // The three small limits are odd on purpose of the UTF-16 runs: a full read then ends in the
  // middle of a two-byte unit. A read of 3 bytes, for instance, holds one unit and half of the
  // next.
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
  // In both byte orders the single byte is half of the mark: FF of FF FE, or FE of FE FF. The
  // order cannot be told from it, so it has to survive the interrupted read and be joined with the
  // next one.
  for (const bool bigEndian : {false, true}) {
    testing::FaultInjectingFileApi files;
    files.readSteps = {Step::shorten(1), Step::fail(EINTR)};
    EXPECT_EQ(convert(utf16(text, bigEndian, true), files), expected) << bigEndian;
  }
}

// Each name with the number of the line it was flagged at.
struct LineNames {
  // Keeps the number until the next call, and addName puts it before the name, as in "5 Ash". The
  // call for the line therefore has to come before the call for the name.
  void nameLine(std::size_t line) { next = line; }
  void addName(std::string_view name, std::size_t) {
    got.push_back(std::to_string(next) + " " + std::string(name));
  }
  void addChangedName(std::string_view name, std::string_view) { addName(name, 0); }
  void addUnspellableName(std::string_view name) { addName(name, 0); }
  std::size_t next = 0;
  std::vector<std::string> got;
};

TEST(GedcomNamesTest, RunsPassedOverGiveTheSameInAnyChunkingAndLineEnds) {
  // Runs of facts that give nothing, with what ends them: a record, a NAME,
  // a _MARNM under a NAME that went on (and one after a fact ended it),
  // lines that are no quick shape (a blank tag, two-digit levels, short and
  // empty lines), a NAME that waits for its SURN.
  const std::vector<std::string> lines = {"0 HEAD",
                                          "1 CHAR UTF-8",
                                          "1 LANG English",
                                          "0 @I1@ INDI",
                                          "1 NAME Ann /Ash/",
                                          "2 GIVN Ann",
                                          "2 SURN Ash",
                                          "2 _MARNM /Birch/",
                                          "1 SEX F",
                                          "2 _MARNM /Late/",
                                          "1 BIRT",
                                          "2 DATE 1801",
                                          "2 PLAC Bath",
                                          "1 FAMC @F1@",
                                          "0 @F1@ FAM",
                                          "1 HUSB @I1@",
                                          "1 NAME /Family/",
                                          "2 NAME /Deeper/",
                                          "1 MARR",
                                          "0 @I2@ INDI",
                                          "1  X",
                                          "12 NAME /Deep/",
                                          "1",
                                          "",
                                          "2",
                                          "1 NAME Carl",
                                          "2 GIVN Carl",
                                          "2 SURN Cedar",
                                          "1 SEX M",
                                          "1 NAME /Dunn/",
                                          "1 CHAN",
                                          "2 DATE 24 DEC 2026",
                                          "0 @I3@ INDI",
                                          "1 NAME /Elm/",
                                          "0 TRLR"};
  const std::vector<std::string> expected = {"5 Ash", "8 Birch", "26 Cedar", "30 Dunn", "34 Elm"};
  for (const std::string_view end : {"\n", "\r\n", "\r"}) {
    std::string file;
    for (const std::string& line : lines) {
      file += line;
      file += end;
    }
    TempDir dir;
    const std::string path = dir.write("tree.ged", file);
    // Whole, a byte at a time, and every split of a few bytes: a line
    // across reads, a record at a read's end, a CR and its LF apart.
    std::vector<std::size_t> limits = {LineReader::kChunkSize};
    // The longest line here has 18 bytes, so these limits go from reads that hold a fraction of a
    // line to reads that hold at least two.
    for (std::size_t limit = 1; limit <= 40; ++limit) {
      limits.push_back(limit);
    }
    for (const std::size_t limit : limits) {
      // A shorter first read shifts the ends of the reads after it. With a limit of 10 they fall
      // at 10, 20, 30, and with a first read of 5 at 5, 15, 25. Zero means that no step is set and
      // the first read is like the others.
      for (const std::size_t first : {std::size_t{0}, limit == 1 ? std::size_t{0} : limit / 2}) {
        testing::FaultInjectingFileApi files;
        files.readLimit = limit;
        if (first != 0) {
          files.readSteps = {testing::FaultInjectingFileApi::Step::shorten(first)};
        }
        // The error object, the reader and the sink are made anew for each run, so that neither
        // names nor buffered bytes carry over from one limit to the next.
        RunError errors;
        LineReader reader(errors, files);
        LineNames names;
        readGedcom(reader, path, names);
        EXPECT_EQ(names.got, expected) << "limit " << limit << ", first " << first << ", line end "
                                       << (end == "\n"   ? "LF"
                                           : end == "\r" ? "CR"
                                                         : "CR LF");
        EXPECT_FALSE(errors.failed());
      }
    }
  }
}

// Keeps every name it is shown.
class RecordingCorrector : public NameCorrector {
 public:
  // Copies the name and leaves the batch as it is, so the list written afterwards holds the names
  // as the reader gave them.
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
  // Zykov stops because it was transliterated, and van Dyke stops although its spelling is
  // unchanged. Müller does not: its ü has a byte of its own, 81, in code page 437.
  EXPECT_EQ(corrector.shown, (std::vector<std::string>{"Zykov", "van Dyke"}));
  EXPECT_EQ(readFile(listName), "Smith\r\nZykov\r\nM\x81ller\r\nvan Dyke\r\n");

  // The callback gets the name as a view, so the lambda stores a string of its own, which stays
  // valid after the preview has ended.
  std::vector<std::pair<std::size_t, std::string>> flagged;
  const std::size_t total = previewFlaggedNames(
      {path, "", ReportLayout::Gedcom, true}, error, posixFileApi(),
      [&flagged](std::size_t line, std::string_view name) { flagged.emplace_back(line, name); });
  // The total counts the names in the report, flagged or not: Smith, Zykov, Müller and van Dyke.
  // The callback sees just two of them.
  EXPECT_EQ(total, 4u);
  // The lines of the NAMEs, not of the lines that ended them.
  EXPECT_EQ(flagged,
            (std::vector<std::pair<std::size_t, std::string>>{{6, "Zykov"}, {10, "van Dyke"}}));
  EXPECT_FALSE(error.failed());
}

// Spells as the program's speller does, and keeps what it was asked.
using Asked = std::vector<std::pair<std::string, std::string>>;  // text, language
class RecordingSpeller {
 public:
  // The test names this class as a template argument and passes the log to GedcomNames, so the
  // speller object is out of its reach. It writes to a log owned by the test, which must outlive
  // it.
  explicit RecordingSpeller(Asked& asked) : asked_(asked) {}
  // Notes the request, then passes it to the real speller, so the names still come out as the
  // program would spell them. An empty language stands for none given.
  SpelledName spellName(TextEncoding encoding, std::string_view text,
                        std::string_view language = {}) {
    asked_.emplace_back(std::string(text), std::string(language));
    return speller_.spellName(encoding, text, language);
  }

 private:
  Asked& asked_;
  Cp437Speller speller_;
};

// Keeps every name handed on, with the line it was given.
struct RecordedName {
  std::size_t line;
  std::string name;
  bool changed;
  bool operator==(const RecordedName&) const = default;
};
// GoogleTest finds this by its name and argument type and uses it to print a vector that differs.
// Otherwise a mismatch would show the bytes of the struct.
void PrintTo(const RecordedName& n, std::ostream* out) {
  *out << n.line << ":" << n.name << (n.changed ? " (changed)" : "");
}
// Keeps, for each name, whether it came as changed or unchanged, which the list itself does not
// show. A name without a spelling leaves no entry.
class RecordingNames {
 public:
  void nameLine(std::size_t line) { line_ = line; }
  void addName(std::string_view name, std::size_t /*readable*/ = 0) {
    names.push_back({line_, std::string(name), false});
  }
  void addChangedName(std::string_view name, std::string_view /*original*/) {
    names.push_back({line_, std::string(name), true});
  }
  void addUnspellableName(std::string_view /*original*/) {}
  std::vector<RecordedName> names;

 private:
  std::size_t line_ = 0;
};

TEST(GedcomNamesTest, TheIndividualsOrTheFilesLanguageGoesToTheSpeller) {
  const std::string zykov = "/\xD0\x97\xD1\x8B\xD0\xBA\xD0\xBE\xD0\xB2/";
  const std::string yamada = "/\xE5\xB1\xB1\xE7\x94\xB0/";
  struct Case {
    std::string_view what;
    std::string file;
    Asked asked;
    std::vector<RecordedName> names;
  };
  // In the third row the first person's LANG comes after the names and still applies to them,
  // while the second person has none and gets the header's English. Smith, Jones and Brown are
  // missing from what was asked: plain ASCII names do not reach the speller. "Yamada" does, as a
  // romanization tried for a NAME that needs one, but "Smyth" does not, because Smith stands as it
  // is.
  const Case cases[] = {
      {"the header's, in 5.5.1 words",
       "0 HEAD\n1 CHAR UTF-8\n1 LANG Russian\n0 @I1@ INDI\n1 NAME Ivan " + zykov + "\n1 SEX M\n",
       {{"\xD0\x97\xD1\x8B\xD0\xBA\xD0\xBE\xD0\xB2", "Russian"}},
       {{5, "Zykov", true}}},
      {"GEDCOM 7's, in a tag",
       "0 HEAD\n1 GEDC\n2 VERS 7.0\n1 LANG ru\n0 @I1@ INDI\n1 NAME " + zykov + "\n",
       {{"\xD0\x97\xD1\x8B\xD0\xBA\xD0\xBE\xD0\xB2", "ru"}},
       {{6, "Zykov", true}}},
      // The individual's LANG after its NAMEs: they wait for the record's
      // end, the ASCII one after the waiting one too, each with its line.
      {"the individual's outranks the header's",
       "0 HEAD\n1 LANG English\n0 @I1@ INDI\n1 NAME " + zykov +
           "\n1 NAME /Smith/\n2 _MARNM Jones\n1 LANG Ukrainian\n0 @I2@ INDI\n1 NAME " + zykov +
           "\n0 @I3@ INDI\n1 NAME /Brown/\n",
       {{"\xD0\x97\xD1\x8B\xD0\xBA\xD0\xBE\xD0\xB2", "Ukrainian"},
        {"\xD0\x97\xD1\x8B\xD0\xBA\xD0\xBE\xD0\xB2", "English"}},
       {{4, "Zykov", true},
        {5, "Smith", false},
        {6, "Jones", false},
        {9, "Zykov", true},
        {11, "Brown", false}}},
      {"a submitter's is no one's",
       "0 HEAD\n0 @S1@ SUBM\n1 NAME /Sub/\n1 LANG German\n0 @I1@ INDI\n1 NAME " + zykov + "\n",
       {{"\xD0\x97\xD1\x8B\xD0\xBA\xD0\xBE\xD0\xB2", ""}},
       {{6, "Zykov", true}}},
      // A romanization is tried only where the NAME would be spelled anew.
      {"a romanization is spelled with it",
       "0 HEAD\n1 LANG Japanese\n0 @I1@ INDI\n1 NAME " + yamada +
           "\n2 ROMN /Yamada/\n1 NAME /Smith/\n2 ROMN /Smyth/\n",
       {{"\xE5\xB1\xB1\xE7\x94\xB0", "Japanese"}, {"Yamada", "Japanese"}},
       {{4, "Yamada", false}, {6, "Smith", false}}},
      {"a file in code page 437 needs no speller",
       "0 HEAD\n1 CHAR IBMPC\n1 LANG German\n0 @I1@ INDI\n1 NAME /M\x81ller/\n",
       {},
       {{5, "M\x81ller", false}}},
  };
  for (const Case& c : cases) {
    RecordingNames names;
    Asked asked;
    GedcomNames<RecordingNames, RecordingSpeller> gedcom(names, 0, nullptr, asked);
    std::size_t from = 0;
    // Cuts at LF and needs each file in the table to end in one. Without it, find would give npos,
    // end + 1 would wrap to 0 and the loop would start over.
    while (from < c.file.size()) {
      const std::size_t end = c.file.find('\n', from);
      // The views handed over point into the row's own string, which outlives gedcom. A refused
      // line ends the test at once, as the names after it would tell nothing.
      ASSERT_TRUE(gedcom.take(std::string_view(c.file).substr(from, end - from))) << c.what;
      from = end + 1;
    }
    gedcom.finish();
    // Compares the requests in order as well as in content, so an extra call to the speller fails
    // the row even where the names come out right.
    EXPECT_EQ(asked, c.asked) << c.what;
    EXPECT_EQ(names.names, c.names) << c.what;
  }
}

TEST_F(GedcomFixture, AMarriedNameIsFlaggedAtItsOwnLine) {
  const std::string path = dir.write("tree.ged",
                                     "0 HEAD\n1 CHAR UTF-8\n0 @I1@ INDI\n1 NAME Mary /Jones/\n"
                                     "2 GIVN Mary\n2 _MARNM van Dyke\n1 NAME Mary /Le Blanc/\n"
                                     "2 _MARNM Smith\n");
  std::vector<std::pair<std::size_t, std::string>> flagged;
  const std::size_t total = previewFlaggedNames(
      {path, "", ReportLayout::Gedcom, true}, error, posixFileApi(),
      [&flagged](std::size_t line, std::string_view name) { flagged.emplace_back(line, name); });
  EXPECT_EQ(total, 4u);
  EXPECT_EQ(flagged,
            (std::vector<std::pair<std::size_t, std::string>>{{6, "van Dyke"}, {7, "Le Blanc"}}));
}

TEST_F(GedcomFixture, ResavedReportsAreWrittenInCodePage437) {
  struct Case {
    std::string_view what;
    ReportLayout layout;
    std::string report;
    std::string list;
  };
  // The layouts end a name differently: Family Roots at the comma, PAF at two spaces, so "Anne"
  // stays in the PAF rows. In the rows that are not valid UTF-8 as a whole, the bytes C3 9C go to
  // the list as they are; in a valid file they become the single byte 9A.
  const Case cases[] = {
      {"Family Roots in UTF-8", ReportLayout::FamilyRoots,
       "    1  M\xC3\x9CLLER, Hans\r\n    2  ZIELI\xC5\x83SKI, Jan\r\n",
       "M\x9ALLER\r\nZIELINSKI\r\n"},
      {"PAF in UTF-8", ReportLayout::Paf, "----\r\nB\xC3\x89RANGER, Anne  1801\r\n\r\n",
       "B\x90RANGER, Anne\r\n"},
      {"code page 437 as it is", ReportLayout::FamilyRoots,
       "    1  M\x9ALLER, Hans\r\n    2  \x82MILE, x\r\n", "M\x9ALLER\r\n\x82MILE\r\n"},
      // The report's start decides: UTF-8 only when all of it is valid UTF-8.
      {"code page 437 first", ReportLayout::FamilyRoots,
       "    1  M\x9ALLER, Hans\r\n    2  \xC3\x9C, box and pound\r\n", "M\x9ALLER\r\n\xC3\x9C\r\n"},
      {"UTF-8 first, then a name that is not", ReportLayout::FamilyRoots,
       "    1  M\xC3\x9CLLER, Hans\r\n    2  M\x9ALLER, x\r\n", "M\xC3\x9CLLER\r\nM\x9ALLER\r\n"},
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
  // Ń has no byte in code page 437 and becomes a plain N, which counts as a respelling. Ü has one,
  // 9A, so MÜLLER passes without a stop, and the third line gives no name that could be shown.
  EXPECT_EQ(corrector.shown, std::vector<std::string>{"ZIELINSKI"});
  EXPECT_EQ(readFile(listName), "M\x9ALLER\r\nZIELINSKI\r\n");
}

}  // namespace
}  // namespace trevanox
