#include "text/romanization_table.hpp"

#include <gtest/gtest.h>
#include <unicode/translit.h>

#include <memory>
#include <string>
#include <string_view>

namespace trevanox {
namespace {

TEST(RomanizationTableTest, EveryRowNamesATransformIcuHas) {
  ASSERT_FALSE(romanizationRows().empty());
  for (const RomanizationRow& row : romanizationRows()) {
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<icu::Transliterator> made(icu::Transliterator::createInstance(
        icu::UnicodeString::fromUTF8(
            icu::StringPiece(row.transform.data(), static_cast<int32_t>(row.transform.size()))),
        UTRANS_FORWARD, status));
    EXPECT_TRUE(U_SUCCESS(status) && made != nullptr) << row.transform;
    EXPECT_EQ(romanizationFor(row.script, row.language), &row) << row.transform;
  }
}

TEST(RomanizationTableTest, ALanguageChoosesAmongItsScriptsRows) {
  struct Case {
    UScriptCode script;
    std::string_view language;
    std::string_view transform;  // empty: no row
  };
  const Case cases[] = {
      {USCRIPT_CYRILLIC, "", "Russian-Latin/BGN"},
      {USCRIPT_CYRILLIC, "uk", "Ukrainian-Latin/BGN"},
      {USCRIPT_CYRILLIC, "sr", "Serbian-Latin/BGN"},
      {USCRIPT_CYRILLIC, "el", "Russian-Latin/BGN"},  // no Greek row for Cyrillic
      {USCRIPT_LATIN, "uk", "Latin-ASCII"},
      {USCRIPT_GREEK, "", "Greek-Latin/UNGEGN"},
      {USCRIPT_THAI, "", ""},
  };
  for (const Case& c : cases) {
    const RomanizationRow* row = romanizationFor(c.script, c.language);
    EXPECT_EQ(row != nullptr ? row->transform : std::string_view(), c.transform)
        << c.script << " " << c.language;
  }
}

TEST(RomanizationTableTest, GedcomLanguagesAndTagsGiveTheirCodes) {
  struct Case {
    std::string_view value;
    std::string_view code;
  };
  const Case cases[] = {
      {"Ukrainian", "uk"},
      {"UKRAINIAN", "uk"},
      {" Russian ", "ru"},
      {"uk", "uk"},
      {"uk-UA", "uk"},
      {"sr-Cyrl", "sr"},
      {"Serbo_Croa", "sr"},
      {"Belorusian", "be"},
      {"Bulgarian", "bg"},
      {"Macedonian", "mk"},
      {"RU", "ru"},
      {"English", ""},
      {"", ""},
      {"Klingon", ""},
      {"u", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(languageCode(c.value), c.code) << c.value;
  }
}

}  // namespace
}  // namespace trevanox
