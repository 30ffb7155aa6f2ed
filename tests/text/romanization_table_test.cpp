/*
 * Checks the two lookups that pick a romanization: from a language's GEDCOM name or tag to its
 * code, and from a script and such a code to a table row. The first test holds the table against
 * ICU itself, and the next shows which row wins for a script and language. The last two run one
 * shared list of language values, first under the current locale and then under a Turkish one,
 * which means changing the process's locale and LOCPATH and putting both back after the checks.
 */
#include "text/romanization_table.hpp"

#include <gtest/gtest.h>
#include <unicode/translit.h>

#include <clocale>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "support/temp_dir.hpp"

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
    // Addresses are compared, not contents, so the lookup must return the table's own row. Two
    // rows with the same script and language would fail here, since one lookup cannot return both.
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
    // A missing row becomes an empty view, so Thai's null result matches its empty expectation
    // without being dereferenced.
    EXPECT_EQ(row != nullptr ? row->transform : std::string_view(), c.transform)
        << c.script << " " << c.language;
  }
}

struct LanguageCase {
  std::string_view value;
  std::string_view code;
};

constexpr LanguageCase kLanguageCases[] = {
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

TEST(RomanizationTableTest, GedcomLanguagesAndTagsGiveTheirCodes) {
  for (const LanguageCase& c : kLanguageCases) {
    EXPECT_EQ(languageCode(c.value), c.code) << c.value;
  }
}

// A Turkish locale lowers I to dotless i, or not at all in UTF-8: a LANG
// value in capitals still names its language.
TEST(RomanizationTableTest, LanguagesAreNamedAlikeInATurkishLocale) {
  const testing::TempDir dir;
  if (std::system(
          ("localedef -i tr_TR -f UTF-8 " + dir.file("tr_TR.UTF-8") + " 2>/dev/null").c_str()) !=
      0) {
    GTEST_SKIP() << "localedef cannot make tr_TR.UTF-8 here (the locales' sources are missing)";
  }
  const char* const oldPath = std::getenv("LOCPATH");
  // Copied before setenv, which may invalidate what getenv returned. Afterwards oldPath only tells
  // whether the variable was set at all, so unset and empty are restored differently.
  const std::string keptPath = oldPath != nullptr ? oldPath : "";
  // Copied because a later setlocale call may overwrite the string it returned.
  const std::string keptLocale = std::setlocale(LC_CTYPE, nullptr);
  ::setenv("LOCPATH", dir.path().c_str(), 1);
  ASSERT_NE(std::setlocale(LC_CTYPE, "tr_TR.UTF-8"), nullptr);
  for (const LanguageCase& c : kLanguageCases) {
    EXPECT_EQ(languageCode(c.value), c.code) << c.value;
  }
  std::setlocale(LC_CTYPE, keptLocale.c_str());
  if (oldPath != nullptr) {
    ::setenv("LOCPATH", keptPath.c_str(), 1);
  } else {
    ::unsetenv("LOCPATH");
  }
}

}  // namespace
}  // namespace trevanox
