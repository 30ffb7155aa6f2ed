#include "text/cp437_spelling.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace trevanox {
namespace {

TEST(Cp437SpellerTest, SpellsNamesInCodePage437) {
  struct Case {
    TextEncoding encoding;
    std::string_view text;
    std::string_view spelled;
    bool changed;
  };
  const Case cases[] = {
      {TextEncoding::Utf8, "Smith", "Smith", false},
      {TextEncoding::Utf8,
       "B\xC3\xA9"
       "ranger",
       "B\x82ranger", false},  // é is 130
      {TextEncoding::Utf8,
       "M\xC3\xBC"
       "ller",
       "M\x81ller", false},  // ü is 129
      {TextEncoding::Utf8,
       "M\xC3\x9C"
       "LLER",
       "M\x9ALLER", false},
      {TextEncoding::Utf8,
       "Stra\xC3\x9F"
       "e",
       "Stra\xE1"
       "e",
       false},  // ß is 225
      {TextEncoding::Utf8,
       "Be\xCC\x81"
       "ranger",
       "B\x82ranger", false},  // e + acute composed
      {TextEncoding::Utf8, "\xD0\x97\xD1\x8B\xD0\xBA\xD0\xBE\xD0\xB2", "Zykov", true},
      {TextEncoding::Utf8, "Zieli\xC5\x84ski", "Zielinski", true},
      {TextEncoding::Utf8, "\xC3\x98", "O", true},
      {TextEncoding::Utf8, "M\xC3\xBCller-\xD0\x97\xD1\x8B\xD0\xBA\xD0\xBE\xD0\xB2",
       "M\x81ller-Zykov", true},
      // Greek letters in Latin, though code page 437 has a few of them.
      {TextEncoding::Utf8,
       "\xCE\xA0\xCE\xB1\xCF\x80\xCE\xB1\xCE\xB4\xCF\x8C\xCF\x80\xCE\xBF"
       "\xCF\x85\xCE\xBB\xCE\xBF\xCF\x82",
       "Papadopoulos", true},
      {TextEncoding::Utf8, "\xF0\x9F\x98\x80", "?", true},  // no Latin spelling
      // Not UTF-8 after all: Windows-1252, as old programs wrote.
      {TextEncoding::Utf8, "B\xE9ranger", "B\x82ranger", false},
      {TextEncoding::Windows1252, "B\xE9ranger", "B\x82ranger", false},
      {TextEncoding::Windows1252, "\x8Aimek", "Simek", true},  // Š
      {TextEncoding::MacRoman, "B\x8Eranger", "B\x82ranger", false},
      {TextEncoding::Ansel,
       "B\xE2"
       "eranger",
       "B\x82ranger", false},
      {TextEncoding::Ansel,
       "\xA1\xE2"
       "od\xE2z",
       "L\xA2"
       "dz",
       true},  // Łódź: ó is 162
      {TextEncoding::Ansel,
       "\xA2"
       "rsted",
       "Orsted", true},
      {TextEncoding::Ansel, "\x85x", "?x", true},              // a byte ANSEL lacks
      {TextEncoding::Cp437, "M\x9Aller", "M\x9Aller", false},  // as it is
  };
  Cp437Speller speller;
  std::string out;
  for (const Case& c : cases) {
    EXPECT_EQ(speller.spell(c.encoding, c.text, out), c.changed) << c.text;
    EXPECT_EQ(out, c.spelled) << c.text;
  }
}

TEST(Cp437SpellerTest, AsciiAndUtf8Checks) {
  EXPECT_TRUE(isAscii(""));
  EXPECT_TRUE(isAscii("SMITH, John Henry Longer Than Eight"));
  EXPECT_FALSE(isAscii("SMITH, John Henry Longer Than Eigh\x80"));
  // What lies past the text is not looked at, however much may be read.
  EXPECT_TRUE(isAscii(std::string_view("ABC\x80\x80\x80\x80\x80", 3), 8));
  const std::string padded = std::string(31, 'A') + "\x80" + std::string(40, '\x80');
  for (const std::size_t length : {1, 16, 17, 31}) {
    EXPECT_TRUE(isAscii(std::string_view(padded.data(), length), padded.size())) << length;
  }
  for (const std::size_t length : {32, 33, 50}) {
    EXPECT_FALSE(isAscii(std::string_view(padded.data(), length), padded.size())) << length;
  }
  EXPECT_TRUE(isValidUtf8("M\xC3\xBCller"));
  EXPECT_FALSE(isValidUtf8("M\x81ller"));
  EXPECT_FALSE(isValidUtf8("\xC3"));
  EXPECT_FALSE(isValidUtf8("\xC0\xAF"));      // overlong
  EXPECT_FALSE(isValidUtf8("\xED\xA0\x80"));  // a surrogate
  EXPECT_TRUE(isValidUtf8("\xF0\x9F\x98\x80"));
}

}  // namespace
}  // namespace trevanox
