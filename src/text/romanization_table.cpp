#include "text/romanization_table.hpp"

#include <algorithm>
#include <array>

namespace trevanox {

namespace {

// Checked against ICU's output (tests/text/romanization_table_test.cpp).
// Cyrillic by BGN/PCGN, each language by its own; Greek by UNGEGN (ELOT
// 743, the passports' Papadakis and Karagiannis, where BGN writes
// Papadhopoulos); Latin letters code page 437 lacks lose their marks.
constexpr std::array kRows = {
    RomanizationRow{USCRIPT_LATIN, "", "Latin-ASCII", false, false},
    RomanizationRow{USCRIPT_CYRILLIC, "", "Russian-Latin/BGN", false, false},
    RomanizationRow{USCRIPT_CYRILLIC, "ru", "Russian-Latin/BGN", false, false},
    RomanizationRow{USCRIPT_CYRILLIC, "uk", "Ukrainian-Latin/BGN", false, false},
    RomanizationRow{USCRIPT_CYRILLIC, "be", "Belarusian-Latin/BGN", false, false},
    RomanizationRow{USCRIPT_CYRILLIC, "bg", "Bulgarian-Latin/BGN", false, false},
    RomanizationRow{USCRIPT_CYRILLIC, "sr", "Serbian-Latin/BGN", false, false},
    RomanizationRow{USCRIPT_CYRILLIC, "mk", "Macedonian-Latin/BGN", false, false},
    RomanizationRow{USCRIPT_GREEK, "", "Greek-Latin/UNGEGN", false, false},
    RomanizationRow{USCRIPT_ARMENIAN, "", "Armenian-Latin/BGN", false, false},
    RomanizationRow{USCRIPT_GEORGIAN, "", "Georgian-Latin/BGN", false, true},
    RomanizationRow{USCRIPT_HIRAGANA, "", "Hiragana-Latin", false, true},
    RomanizationRow{USCRIPT_KATAKANA, "", "Katakana-Latin", false, true},
    RomanizationRow{USCRIPT_HAN, "", "Han-Latin", true, true},
    RomanizationRow{USCRIPT_HANGUL, "", "Hangul-Latin", true, true},
    RomanizationRow{USCRIPT_HEBREW, "", "Hebrew-Latin", true, true},
    RomanizationRow{USCRIPT_ARABIC, "", "Arabic-Latin", true, true},
};

struct LanguageName {
  std::string_view name;  // as GEDCOM 5.5.1 spells it, and common variants
  std::string_view code;
};

// The languages whose names are spelled by a row of their own, and the
// ones GEDCOM files name beside them that share a script's row.
constexpr std::array kLanguageNames = {
    LanguageName{"russian", "ru"},      LanguageName{"ukrainian", "uk"},
    LanguageName{"belorusian", "be"},   LanguageName{"belarusian", "be"},
    LanguageName{"byelorussian", "be"}, LanguageName{"bulgarian", "bg"},
    LanguageName{"serbian", "sr"},      LanguageName{"serb", "sr"},
    LanguageName{"serbo_croa", "sr"},   LanguageName{"serbo-croatian", "sr"},
    LanguageName{"macedonian", "mk"},   LanguageName{"greek", "el"},
    LanguageName{"armenian", "hy"},     LanguageName{"georgian", "ka"},
    LanguageName{"hebrew", "he"},       LanguageName{"yiddish", "yi"},
    LanguageName{"arabic", "ar"},       LanguageName{"japanese", "ja"},
    LanguageName{"korean", "ko"},       LanguageName{"mandrin", "zh"},
    LanguageName{"mandarin", "zh"},     LanguageName{"chinese", "zh"},
    LanguageName{"cantonese", "zh"},
};

// ASCII case only: the names are English words, and a Turkish locale's
// tolower leaves I as it is (or makes it a dotless i).
char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) { return asciiLower(x) == asciiLower(y); });
}

std::string_view trimmed(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!text.empty() && blank(text.front())) {
    text.remove_prefix(1);
  }
  while (!text.empty() && blank(text.back())) {
    text.remove_suffix(1);
  }
  return text;
}

}  // namespace

std::span<const RomanizationRow> romanizationRows() { return kRows; }

const RomanizationRow* romanizationFor(UScriptCode script, std::string_view language) {
  const RomanizationRow* anyLanguage = nullptr;
  for (const RomanizationRow& row : kRows) {
    if (row.script != script) {
      continue;
    }
    if (!language.empty() && row.language == language) {
      return &row;
    }
    if (row.language.empty() && anyLanguage == nullptr) {
      anyLanguage = &row;
    }
  }
  return anyLanguage;
}

std::string_view languageCode(std::string_view value) {
  value = trimmed(value);
  for (const LanguageName& language : kLanguageNames) {
    if (equalsIgnoringCase(value, language.name)) {
      return language.code;
    }
  }
  // A language tag: its first subtag.
  const std::string_view primary = value.substr(0, value.find_first_of("-_"));
  for (const LanguageName& language : kLanguageNames) {
    if (equalsIgnoringCase(primary, language.code)) {
      return language.code;
    }
  }
  return {};
}

}  // namespace trevanox
