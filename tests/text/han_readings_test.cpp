#include "text/han_readings.hpp"

#include <gtest/gtest.h>
#include <unicode/translit.h>
#include <unicode/unistr.h>

#include <memory>
#include <string>

namespace trevanox {
namespace {

// The table is ICU's Han-Latin, character by character: regenerate it
// (src/text/han_readings.sh) when this fails after an ICU upgrade.
TEST(HanReadingsTest, EachCharacterReadsAsIcusHanLatinReadsIt) {
  UErrorCode status = U_ZERO_ERROR;
  const std::unique_ptr<icu::Transliterator> hanLatin(
      icu::Transliterator::createInstance("Han-Latin; Latin-ASCII", UTRANS_FORWARD, status));
  ASSERT_TRUE(U_SUCCESS(status));
  int read = 0;
  for (char32_t ch = kFirstHan; ch <= kLastHan; ++ch) {
    icu::UnicodeString text(static_cast<UChar32>(ch));
    hanLatin->transliterate(text);
    std::string icu;
    text.toUTF8String(icu);
    const std::string_view reading = hanReading(ch);
    if (reading.empty()) {
      // None: ICU leaves the character as it is.
      EXPECT_EQ(text, icu::UnicodeString(static_cast<UChar32>(ch)))
          << std::hex << static_cast<unsigned>(ch);
    } else {
      EXPECT_EQ(reading, icu) << std::hex << static_cast<unsigned>(ch);
      ++read;
    }
  }
  EXPECT_GT(read, 20000);
  EXPECT_EQ(hanReading(U'\u5C71'), "shan");  // 山
  EXPECT_EQ(hanReading(U'\u738B'), "wang");  // 王
  EXPECT_EQ(hanReading(U'A'), "");
  EXPECT_EQ(hanReading(kLastHan + 1), "");
}

}  // namespace
}  // namespace trevanox
