/*
 * Checks how the encoding of a text is settled and how its bytes then become characters. One part
 * maps the CHAR value of a GEDCOM file to an encoding and runs the named converters on a sample
 * byte. Another looks only at the first bytes of a file, for byte order marks, the placing of NULs
 * and valid UTF-8, to tell UTF-16, UTF-8 and code page 437 apart. The tables for ISO-8859-16 and
 * ANSEL are checked character by character, the first against iconv and the second against chosen
 * values.
 */
#include "text/text_encoding.hpp"

#include <gtest/gtest.h>
#include <iconv.h>

#include <optional>
#include <string>
#include <string_view>

#include "text/ansel.hpp"
#include "text/iso8859_16.hpp"
#include "text/text_decoder.hpp"

namespace trevanox {
namespace {

TEST(TextEncodingTest, CharValuesNameTheirEncodings) {
  struct Case {
    std::string_view value;
    std::optional<TextEncoding> encoding;
  };
  // Case, outer blanks and the choice of hyphen, underscore or blank do not matter in these
  // values. ISO-8859-1 is read as Windows-1252, which differs from it only in 0x80 to 0x9F, where
  // ISO-8859-1 has control codes. A value that is not known gives nullopt rather than a default.
  const Case cases[] = {
      {"UTF-8", TextEncoding::Utf8},
      {"utf8", TextEncoding::Utf8},
      {" Utf_8 ", TextEncoding::Utf8},
      {"UNICODE", TextEncoding::Utf8},
      {"ASCII", TextEncoding::Utf8},
      {"ANSEL", TextEncoding::Ansel},
      {" ansel ", TextEncoding::Ansel},
      {"ANSI", TextEncoding::Windows1252},
      {"IBM WINDOWS", TextEncoding::Windows1252},
      {"ISO-8859-1", TextEncoding::Windows1252},
      {"latin1", TextEncoding::Windows1252},
      {"IBMPC", TextEncoding::Cp437},
      {"IBM PC", TextEncoding::Cp437},
      {"MACINTOSH", TextEncoding::MacRoman},
      {"WINDOWS-1250", TextEncoding::icu("windows-1250")},
      {"cp1250", TextEncoding::icu("windows-1250")},
      {"Windows 1251", TextEncoding::icu("windows-1251")},
      {"WINDOWS-1258", TextEncoding::icu("windows-1258")},
      {"ISO-8859-2", TextEncoding::icu("ISO-8859-2")},
      {"ISO 8859-15", TextEncoding::icu("ISO-8859-15")},
      {"LATIN2", TextEncoding::icu("ISO-8859-2")},
      {"ISO-8859-16", TextEncoding::Iso885916},
      {"IBM850", TextEncoding::icu("ibm-850")},
      {"CP852", TextEncoding::icu("ibm-852")},
      {"KOI8-R", TextEncoding::icu("KOI8-R")},
      {"koi8-u", TextEncoding::icu("KOI8-U")},
      {"SOMETHING", std::nullopt},
      {"WINDOWS-9999", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(encodingForChar(c.value), c.encoding) << c.value;
  }
}

// Every converter the CHAR table names is one ICU has, and reads its
// letters: a byte above 127 is no U+FFFD.
TEST(TextEncodingTest, EveryNamedConverterDecodes) {
  const std::string_view names[] = {"WINDOWS-1250", "WINDOWS-1251", "WINDOWS-1252", "WINDOWS-1253",
                                    "WINDOWS-1254", "WINDOWS-1255", "WINDOWS-1256", "WINDOWS-1257",
                                    "WINDOWS-1258", "ISO-8859-2",   "ISO-8859-3",   "ISO-8859-4",
                                    "ISO-8859-5",   "ISO-8859-6",   "ISO-8859-7",   "ISO-8859-8",
                                    "ISO-8859-9",   "ISO-8859-10",  "ISO-8859-11",  "ISO-8859-13",
                                    "ISO-8859-14",  "ISO-8859-15",  "ISO-8859-16",  "IBM850",
                                    "IBM852",       "KOI8-R",       "KOI8-U",       "MACINTOSH"};
  // One decoder serves all the names, so it must also switch cleanly from one encoding to the
  // next.
  TextDecoder decoder;
  for (const std::string_view name : names) {
    const std::optional<TextEncoding> encoding = encodingForChar(name);
    ASSERT_TRUE(encoding) << name;
    const icu::UnicodeString text = decoder.decode(*encoding, "\xE9");
    ASSERT_EQ(text.length(), 1) << name;
    EXPECT_NE(text.charAt(0), 0xFFFD) << name;
    // Every listed encoding has a non-ASCII letter at 0xE9, so an ASCII result would mean the
    // wrong converter.
    EXPECT_GT(text.charAt(0), 0x7F) << name;
  }
}

// Our own table for ISO-8859-16 against the C library's converter.
TEST(TextEncodingTest, Iso885916IsTheCLibrarysLatin10) {
  // Naming the byte order keeps iconv from writing a byte order mark first, which would fill the
  // four bytes of out before the character itself.
  iconv_t cd = ::iconv_open("UTF-32LE", "ISO-8859-16");
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    GTEST_SKIP() << "no ISO-8859-16 in this C library";
  }
  for (int byte = 0; byte < 256; ++byte) {
    char in = static_cast<char>(byte);
    char32_t out = 0;
    // iconv advances the pointers and lowers the counts it is given, so they are set up afresh for
    // each byte.
    char* inPointer = &in;
    std::size_t inLeft = 1;
    char* outPointer = reinterpret_cast<char*>(&out);
    std::size_t outLeft = sizeof out;
    ASSERT_NE(::iconv(cd, &inPointer, &inLeft, &outPointer, &outLeft),
              static_cast<std::size_t>(-1));
    EXPECT_EQ(iso8859_16Character(static_cast<std::uint8_t>(byte)), out) << byte;
  }
  ::iconv_close(cd);
}

TEST(TextEncodingTest, ByteOrderMarksAndUtf16) {
  // The literal is split because a hex escape takes every hex digit after it: unsplit, the 0 of
  // HEAD's line would join \xBF.
  EXPECT_EQ(utf8BomLength("\xEF\xBB\xBF"
                          "0 HEAD"),
            3u);
  EXPECT_EQ(utf8BomLength("0 HEAD"), 0u);
  EXPECT_EQ(utf8BomLength("\xEF\xBB"), 0u);
  struct Case {
    std::string_view what;
    std::string start;
    Utf16Order order;
  };
  // Strings with NULs are given their length, since a plain literal would end at the first NUL.
  // ASCII characters have a zero high byte, which stands at odd offsets in little-endian and at
  // even ones in big-endian. The Cyrillic case has 7 units: two letters with high byte 04, then
  // five ASCII ones whose NULs all fall at odd offsets, enough to decide. NULs on both sides, or
  // just a few in a text, decide nothing.
  const Case cases[] = {
      {"LE mark",
       "\xFF\xFE"
       "0",
       Utf16Order::LittleEndian},
      {"BE mark", "\xFE\xFF", Utf16Order::BigEndian},
      {"LE by its NULs", std::string("0\0 \0", 4), Utf16Order::LittleEndian},
      {"BE by its NULs",
       std::string("\0"
                   "0\0 ",
                   4),
       Utf16Order::BigEndian},
      {"LE Cyrillic with blanks",
       std::string("\x2F\x04\x3A\x04\x20\x00\x20\x00\x31\x00\x0D\x00\x0A\x00", 14),
       Utf16Order::LittleEndian},
      {"ASCII", "0 HEAD", Utf16Order::None},
      {"UTF-8 mark",
       "\xEF\xBB\xBF"
       "0",
       Utf16Order::None},
      {"NULs on both sides: binary", std::string(64, '\0'), Utf16Order::None},
      {"a NUL or two in text", std::string("    1  ADAMS\0, John\r\n\0", 23), Utf16Order::None},
      {"one byte", "\xFF", Utf16Order::None},
      {"nothing", "", Utf16Order::None},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(utf16OrderOf(c.start), c.order) << c.what;
  }
}

// What a report's start says about how it is read.
TEST(TextEncodingTest, AReportsTextIsToldFromItsStart) {
  struct Case {
    std::string_view what;
    std::string start;
    // True when start is the complete file, false when it is a sample that may stop inside a
    // character.
    bool whole;
    ReportText text;
  };
  const std::string line = "    1  ADAMS, John Quincy              1767\r\n";
  // Pure ASCII without a mark counts as code page 437, which reads those bytes alike. UTF-8
  // without a mark needs at least one complete character beyond ASCII and no invalid byte. The
  // bytes E2 82 begin a three-byte character: at the end of a sample they are excused, and the
  // earlier C3 9C settles on UTF-8, but at the end of a whole file they make it code page 437. A
  // lone C3 at a sample's end proves nothing, so that stays code page 437 too.
  const Case cases[] = {
      {"ASCII", line, true, ReportText::Cp437},
      {"nothing", "", true, ReportText::Cp437},
      {"UTF-8 mark, ASCII after it", "\xEF\xBB\xBF" + line, true, ReportText::Utf8},
      {"UTF-8 beyond ASCII", line + "    2  M\xC3\x9CLLER, Hans\r\n", true, ReportText::Utf8},
      {"code page 437", line + "    2  M\x9ALLER, Hans\r\n", true, ReportText::Cp437},
      // A code page 437 name that happens to be valid UTF-8 does not decide
      // alone: the rest of the start is not.
      {"code page 437, first name valid UTF-8", "    1  \xDB\xA2, x\r\n    2  M\x9ALLER, Hans\r\n",
       true, ReportText::Cp437},
      {"valid UTF-8 up to a byte that is not",
       line + "    2  M\xC3\x9CLLER, Hans\r\n    3  \x82MILE, x\r\n", true, ReportText::Cp437},
      // A character cut by the sample's end is no fault; at the file's end it is.
      {"UTF-8 cut by the sample", line + "M\xC3\x9C" + "LLER \xE2\x82", false, ReportText::Utf8},
      {"UTF-8 cut at the file's end", line + "M\xC3\x9C" + "LLER \xE2\x82", true,
       ReportText::Cp437},
      {"a lone lead byte at the sample's end", line + "\xC3", false, ReportText::Cp437},
      {"UTF-16 LE with a mark", std::string("\xFF\xFE \0 \0", 6), true,
       ReportText::Utf16LittleEndian},
      {"UTF-16 BE without a mark",
       std::string("\0 \0 \0 \0 \0"
                   "1\0 \0 \0A",
                   16),
       true, ReportText::Utf16BigEndian},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(reportTextOf(c.start, c.whole), c.text) << c.what;
  }
}

TEST(AnselTest, MarksFollowTheLetterTheyStoodBefore) {
  EXPECT_EQ(anselCharacter('A'), U'A');
  EXPECT_EQ(anselCharacter(0xA1), U'\u0141');  // Ł
  EXPECT_EQ(anselCharacter(0xA2), U'\u00D8');  // Ø
  EXPECT_EQ(anselCharacter(0xB8), U'\u0131');  // dotless i
  EXPECT_EQ(anselCharacter(0xCF), U'\u00DF');  // GEDCOM's ß
  EXPECT_EQ(anselCharacter(0xE2), U'\u0301');  // acute
  EXPECT_EQ(anselCharacter(0xF0), U'\u0327');  // cedilla
  EXPECT_EQ(anselCharacter(0x85), U'\uFFFD');
  EXPECT_EQ(anselCharacter(0xAF), U'\uFFFD');
  // ANSEL puts a mark before its letter and Unicode puts it after, so E2 65 comes out as e,
  // U+0301. The pair is left uncomposed here: no U+00E9 is made.
  EXPECT_EQ(decodeAnsel("Ren\xE2"
                        "e"),
            U"Rene\u0301");
  // Two marks on one letter keep their order: e with dot below and macron.
  EXPECT_EQ(decodeAnsel("\xF2\xE5"
                        "e"),
            U"e\u0323\u0304");
  // No letter follows to take this mark, so it is put out at the end of the text instead of being
  // lost, which places it after the a.
  EXPECT_EQ(decodeAnsel("a\xE8"), U"a\u0308");  // a mark at the end stays
}

}  // namespace
}  // namespace trevanox
