#include "text/rule_transform.hpp"

#include <gtest/gtest.h>
#include <unicode/translit.h>

#include <memory>
#include <string>
#include <string_view>

#include "text/romanization_table.hpp"

namespace trevanox {
namespace {

// Names and letters of every script the table romanizes, and Latin ones.
constexpr std::string_view kSamples[] = {
    "Яковлев",   "Юрьев",        "Хрущёв",       "ЮРЬЕВ",      "Объедков",     "Ёлкин",
    "Еремеев",   "Шевченко",     "Григорʼєв",    "Олійник",    "Лукашэнка",    "Каліноўскі",
    "Йорданов",  "Ъгълов",       "Ђорђевић",     "Његош",      "Џаџић",        "Ѓорѓиев",
    "Ќосевски",  "Ѕвезда",       "Παπαδόπουλος", "Γεωργίου",   "Μπακογιάννης", "ΨΑΡΡΑΣ",
    "Ευαγγέλου", "Χριστοδούλου", "Աբրահամյան",   "Եղիազարյան", "ՈՍԿԱՆՅԱՆ",     "ბერიძე",
    "კაპანაძე",  "כהן",          "שָׁלוֹם",         "محمد",       "عَلِيّ",          "Wałęsa",
    "김민준",    "이",           "박서연",       "Nguyễn",     "Đặng",         "Yılmaz",
    "Ørsted",    "Œuvre",        "ﬁnn",          "“Smith”",    "Smith–Jones",  "Straße",
    "Æsir",      "Þór",          "Müller-Зыков",
};

std::string spellWithIcu(std::string_view id, std::string_view text) {
  UErrorCode status = U_ZERO_ERROR;
  const std::unique_ptr<icu::Transliterator> icu(icu::Transliterator::createInstance(
      icu::UnicodeString::fromUTF8(icu::StringPiece(id.data(), static_cast<int32_t>(id.size()))),
      UTRANS_FORWARD, status));
  EXPECT_TRUE(U_SUCCESS(status)) << id;
  icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(
      icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  if (icu) {
    icu->transliterate(unicode);
  }
  std::string out;
  unicode.toUTF8String(out);
  return out;
}

// Made from its rules, a transform spells every sample as ICU's own does;
// the table's transforms but for kana (whose rules are Latin-Katakana's
// backwards, with a case mapping) can be made so, and Latin-ASCII.
TEST(RuleTransformTest, SpellsAsIcusOwnTransform) {
  std::vector<std::string_view> ids = {"Latin-ASCII"};
  for (const RomanizationRow& row : romanizationRows()) {
    ids.push_back(row.transform);
  }
  for (const std::string_view id : ids) {
    const std::unique_ptr<RuleTransform> transform = RuleTransform::make(id);
    const bool callsOthers = id == "Hiragana-Latin" || id == "Katakana-Latin";
    if (callsOthers) {
      EXPECT_EQ(transform, nullptr) << id;
      continue;
    }
    if (id == "Han-Latin") {
      continue;  // read from a table of its own (han_readings)
    }
    ASSERT_NE(transform, nullptr) << id;
    for (const std::string_view sample : kSamples) {
      icu::UnicodeString text = icu::UnicodeString::fromUTF8(
          icu::StringPiece(sample.data(), static_cast<int32_t>(sample.size())));
      transform->transliterate(text);
      std::string ours;
      text.toUTF8String(ours);
      EXPECT_EQ(ours, spellWithIcu(id, sample)) << id << ": " << sample;
    }
  }
}

// The speller leaves a romanization in ASCII as it is rather than make
// Latin-ASCII for it: ICU's Latin-ASCII changes no ASCII text.
TEST(RuleTransformTest, LatinAsciiLeavesAsciiAsItIs) {
  std::string every;
  for (char c = ' '; c <= '~'; ++c) {
    every.push_back(c);
  }
  for (const std::string_view text :
       {std::string_view(every), std::string_view("Zaytsev"), std::string_view("O'Brien-Smith"),
        std::string_view("a--b")}) {
    EXPECT_EQ(spellWithIcu("Latin-ASCII", text), text);
  }
}

TEST(RuleTransformTest, NoRulesNoTransform) {
  EXPECT_EQ(RuleTransform::make("No-Such/Transform"), nullptr);
  EXPECT_EQ(RuleTransform::make(""), nullptr);
  EXPECT_EQ(RuleTransform::make("Any-Latin"), nullptr);  // not a rule file of its own
}

}  // namespace
}  // namespace trevanox
