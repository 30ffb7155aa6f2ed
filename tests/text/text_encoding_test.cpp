#include "text/text_encoding.hpp"

#include <gtest/gtest.h>

#include <string_view>

#include "text/ansel.hpp"

namespace trevanox {
namespace {

TEST(TextEncodingTest, CharValuesAndByteOrderMarks) {
  struct Case {
    std::string_view value;
    TextEncoding encoding;
  };
  const Case cases[] = {
      {"UTF-8", TextEncoding::Utf8},         {"utf8", TextEncoding::Utf8},
      {"UNICODE", TextEncoding::Utf8},       {"ASCII", TextEncoding::Utf8},
      {"ANSEL", TextEncoding::Ansel},        {" ansel ", TextEncoding::Ansel},
      {"ANSI", TextEncoding::Windows1252},   {"IBM WINDOWS", TextEncoding::Windows1252},
      {"IBMPC", TextEncoding::Cp437},        {"IBM PC", TextEncoding::Cp437},
      {"MACINTOSH", TextEncoding::MacRoman}, {"SOMETHING", TextEncoding::Utf8},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(encodingForChar(c.value), c.encoding) << c.value;
  }
  EXPECT_EQ(utf8BomLength("\xEF\xBB\xBF"
                          "0 HEAD"),
            3u);
  EXPECT_EQ(utf8BomLength("0 HEAD"), 0u);
  EXPECT_EQ(utf16OrderOf("\xFF\xFE"
                         "0"),
            Utf16Order::LittleEndian);
  EXPECT_EQ(utf16OrderOf("\xFE\xFF"), Utf16Order::BigEndian);
  EXPECT_EQ(utf16OrderOf(std::string_view("0\0 \0", 4)), Utf16Order::LittleEndian);
  EXPECT_EQ(utf16OrderOf(std::string_view("\0"
                                          "0\0 ",
                                          4)),
            Utf16Order::BigEndian);
  EXPECT_EQ(utf16OrderOf("0 HEAD"), Utf16Order::None);
  EXPECT_EQ(utf16OrderOf("\xEF\xBB\xBF"
                         "0"),
            Utf16Order::None);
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
  EXPECT_EQ(decodeAnsel("Ren\xE2"
                        "e"),
            U"Rene\u0301");
  // Two marks on one letter keep their order: e with dot below and macron.
  EXPECT_EQ(decodeAnsel("\xF2\xE5"
                        "e"),
            U"e\u0323\u0304");
  EXPECT_EQ(decodeAnsel("a\xE8"), U"a\u0308");  // a mark at the end stays
}

}  // namespace
}  // namespace trevanox
