#include "text/cp437_spelling.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "text/spelling_cache.hpp"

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
  for (const Case& c : cases) {
    const SpelledName got = speller.spellName(c.encoding, c.text);
    EXPECT_EQ(got.respelled(), c.changed) << c.text;
    EXPECT_EQ(got.spelled, c.spelled) << c.text;
  }
}

// How a name of each script is spelled, as English-language records spell
// it (each checked against ICU's own output), and why.
enum class Why { Kept, Romanized, Guessed, Simplified };

struct ScriptCase {
  std::string_view text;  // UTF-8
  std::string_view language;
  std::string_view spelled;
  Why why;
};

Why whyOf(const SpellingNotes& notes) {
  if (notes.guessed) {
    return Why::Guessed;
  }
  if (notes.romanized) {
    return Why::Romanized;
  }
  return notes.simplified ? Why::Simplified : Why::Kept;
}

constexpr ScriptCase kScriptCases[] = {
    // Cyrillic by BGN/PCGN, not the scholarly Akovlev, Ur'ev, Hrusev.
    {"Яковлев", "", "Yakovlev", Why::Romanized},
    {"Юрьев", "", "Yuryev", Why::Romanized},
    {"Хрущёв", "", "Khrushchev", Why::Romanized},
    {"Цветков", "", "Tsvetkov", Why::Romanized},
    {"Шевченко", "", "Shevchenko", Why::Romanized},
    {"Чехов", "", "Chekhov", Why::Romanized},
    {"Черных", "", "Chernykh", Why::Romanized},
    {"Жуков", "", "Zhukov", Why::Romanized},
    {"Зыков", "", "Zykov", Why::Romanized},
    {"Кузнецов", "", "Kuznetsov", Why::Romanized},
    {"Михайлов", "", "Mikhaylov", Why::Romanized},
    {"Щербаков", "", "Shcherbakov", Why::Romanized},
    {"Соловьёв", "", "Solovyev", Why::Romanized},
    {"ЮРЬЕВ", "", "YURYEV", Why::Romanized},
    {"Григорьев", "Russian", "Grigoryev", Why::Romanized},
    {"Гнатюк", "", "Gnatyuk", Why::Romanized},  // read as Russian
    // Each language by its own transform, named as GEDCOM or a tag names it.
    {"Шевченко", "Ukrainian", "Shevchenko", Why::Romanized},
    {"Гнатюк", "Ukrainian", "Hnatyuk", Why::Romanized},
    {"Олійник", "uk", "Oliynyk", Why::Romanized},
    {"Григорʼєв", "uk-UA", "Hryhoryev", Why::Romanized},
    {"Лукашэнка", "Belorusian", "Lukashenka", Why::Romanized},
    {"Стоянов", "Bulgarian", "Stoyanov", Why::Romanized},
    {"Христов", "bg", "Khristov", Why::Romanized},
    {"Јовановић", "Serbian", "Jovanovic", Why::Romanized},
    {"Николић", "Serb", "Nikolic", Why::Romanized},
    {"Трајковски", "Macedonian", "Trajkovski", Why::Romanized},
    {"Шевченко", "English", "Shevchenko", Why::Romanized},
    // Greek as passports spell it (Papadakis, not BGN's Papadhakis).
    {"Παπαδόπουλος", "", "Papadopoulos", Why::Romanized},
    {"Γεωργίου", "", "Georgiou", Why::Romanized},
    {"Παπαδάκης", "", "Papadakis", Why::Romanized},
    {"Καραγιάννης", "Greek", "Karagiannis", Why::Romanized},
    {"Βλάχος", "", "Vlachos", Why::Romanized},
    {"Աբրահամյան", "", "Abrahamyan", Why::Romanized},
    {"Պետրոսյան", "", "Petrosyan", Why::Romanized},
    {"ბერიძე", "", "Beridze", Why::Romanized},
    {"კაპანაძე", "", "Kapanadze", Why::Romanized},
    {"გელაშვილი", "", "Gelashvili", Why::Romanized},
    {"やまだ", "", "Yamada", Why::Romanized},
    {"ヤマダ", "Japanese", "Yamada", Why::Romanized},
    // Latin letters code page 437 lacks lose their marks; those it has stay.
    {"Wałęsa", "Polish", "Walesa", Why::Simplified},
    {"Michałowski", "", "Michalowski", Why::Simplified},
    {"Yılmaz", "Turkish", "Yilmaz", Why::Simplified},
    {"Şahin", "", "Sahin", Why::Simplified},
    {"Doğan", "", "Dogan", Why::Simplified},
    {"Öztürk", "", "\x99zt\x81rk", Why::Kept},
    {"Çelik", "",
     "\x80"
     "elik",
     Why::Kept},
    {"Nguyễn", "Vietnamese", "Nguyen", Why::Simplified},
    {"Trần", "", "Tran", Why::Simplified},
    {"Phạm", "", "Pham", Why::Simplified},
    {"Đặng", "", "Dang", Why::Simplified},
    {"Lê", "", "L\x88", Why::Kept},
    {"Müller-Зыков", "", "M\x81ller-Zykov", Why::Romanized},
    // No machine spelling is right for these: flagged, for the original to
    // be seen.
    {"כהן", "", "Khn", Why::Guessed},
    {"לוי", "Hebrew", "Lwy", Why::Guessed},
    {"محمد", "", "Mhmd", Why::Guessed},
    {"علي", "Arabic", "Ly", Why::Guessed},
    {"山田", "", "Shan Tian", Why::Guessed},
    {"王", "Mandrin", "Wang", Why::Guessed},
    {"김", "Korean", "Gim", Why::Guessed},
    {"ไทย", "", "Thiy", Why::Guessed},  // a script without a row
};

TEST(Cp437SpellerTest, SpellsEachScriptAsRecordsDo) {
  Cp437Speller speller;
  for (const ScriptCase& c : kScriptCases) {
    const SpelledName got = speller.spellName(TextEncoding::Utf8, c.text, c.language);
    EXPECT_EQ(got.spelled, c.spelled) << c.text << " " << c.language;
    EXPECT_EQ(whyOf(got.notes), c.why) << c.text << " " << c.language;
    EXPECT_EQ(got.respelled(), c.why != Why::Kept) << c.text;
    EXPECT_EQ(got.decoded, c.text);
  }
}

TEST(Cp437SpellerTest, InvisibleCharactersGoAndOddSpacesArePlain) {
  struct Case {
    std::string_view text;  // UTF-8
    std::string_view spelled;
    bool respelled;
  };
  const Case cases[] = {
      {"Smi\u200Eth", "Smith", false},  // left-to-right mark
      {"M\u00FCl\u200Dler", "M\x81ller", false},
      {"\uFEFFSmith", "Smith", false},
      {"Smi\u00ADth", "Smith", false},  // soft hyphen
      {"Sm\u200Bith\u2060\u2061\u2062\u2063\u2064", "Smith", false},
      {"Nbsp\u00A0", "Nbsp", false},
      {"\u00A0\u00A0Nbsp", "Nbsp", false},
      {"Van\u00A0Dyke", "Van Dyke", false},
      {"Van\u2009Dyke", "Van Dyke", false},  // a thin space
      {"M\u00FCller \u00A0", "M\x81ller", false},
      {"M\u00FCller \u200B", "M\x81ller", false},
      {"M\u00FCller  ", "M\x81ller  ", false},  // the name's own blanks stay
      {"  M\u00FCller", "  M\x81ller", false},
      {"\u0417\u044B\u043A\u043E\u0432\u200F", "Zykov", true},
      {"\u200B\u200C\u200D\uFEFF", "", false},  // nothing but invisible characters
      {"\u00A0", "", false},
  };
  Cp437Speller speller;
  for (const Case& c : cases) {
    const SpelledName got = speller.spellName(TextEncoding::Utf8, c.text);
    EXPECT_EQ(got.spelled, c.spelled) << c.text;
    EXPECT_EQ(got.respelled(), c.respelled) << c.text;
    EXPECT_EQ(got.decoded, c.text);  // as read, invisible characters and all
  }
  // The same characters from a Windows-1252 file: a soft hyphen and a
  // no-break space.
  const SpelledName windows = speller.spellName(TextEncoding::Windows1252, "Smi\xADth\xA0");
  EXPECT_FALSE(windows.respelled());
  EXPECT_EQ(windows.spelled, "Smith");
}

// The cache changes nothing but speed: every name spells to the same
// bytes, notes and decoded text from a fresh speller, from a full cache
// and after its eviction, whatever came before it.
TEST(Cp437SpellerTest, TheCacheChangesNothingButSpeed) {
  struct Name {
    TextEncoding encoding;
    std::string_view text;
    std::string_view language;
  };
  std::vector<Name> names;
  for (const ScriptCase& c : kScriptCases) {
    names.push_back({TextEncoding::Utf8, c.text, c.language});
  }
  names.push_back({TextEncoding::Utf8, "Smi\u200Eth", ""});
  names.push_back({TextEncoding::Utf8, "Nbsp\u00A0", ""});
  names.push_back({TextEncoding::Windows1252, "B\xE9ranger", ""});
  names.push_back({TextEncoding::Utf8, "B\xE9ranger", ""});  // not UTF-8 after all
  names.push_back({TextEncoding::Ansel, "\xA1\xE2od\xE2z", ""});
  names.push_back({TextEncoding::Utf8, "Smith", ""});
  names.push_back({TextEncoding::Cp437, "M\x9Aller", ""});

  struct Result {
    std::string spelled;
    std::string decoded;
    SpellingNotes notes;
    bool operator==(const Result&) const = default;
  };
  // Copied at once: the views hold only until the speller's next call.
  const auto spellWith = [](Cp437Speller& speller, const Name& name) {
    const SpelledName got = speller.spellName(name.encoding, name.text, name.language);
    return Result{std::string(got.spelled), std::string(got.decoded), got.notes};
  };
  const auto spellFresh = [&spellWith](const Name& name) {
    Cp437Speller fresh;
    return spellWith(fresh, name);
  };
  std::vector<Result> expected;
  for (const Name& name : names) {
    expected.push_back(spellFresh(name));
  }
  for (const std::size_t capacity : {std::size_t{1}, std::size_t{3}, std::size_t{4096}}) {
    Cp437Speller speller(capacity);
    // Three rounds, the second backwards: with a small cache each name is
    // evicted and spelled again; with a large one it comes from the cache.
    for (int round = 0; round < 3; ++round) {
      for (std::size_t k = 0; k < names.size(); ++k) {
        const std::size_t i = round == 1 ? names.size() - 1 - k : k;
        EXPECT_EQ(spellWith(speller, names[i]), expected[i])
            << names[i].text << " capacity " << capacity;
      }
    }
  }
}

TEST(SpellingCacheTest, HoldsAtMostItsCapacityAndGivesRecentUseASecondChance) {
  SpellingCache cache(3);
  const auto put = [&cache](std::string_view key) {
    cache.put(key, CachedSpelling{std::string(key) + "!", std::string(key), {}});
  };
  put("a");
  put("b");
  put("c");
  ASSERT_NE(cache.find("a"), nullptr);
  EXPECT_EQ(cache.find("a")->spelled, "a!");
  put("d");  // b goes: a was looked up
  EXPECT_EQ(cache.size(), 3u);
  EXPECT_EQ(cache.find("b"), nullptr);
  for (const std::string_view key : {"a", "c", "d"}) {
    ASSERT_NE(cache.find(key), nullptr) << key;
    EXPECT_EQ(cache.find(key)->decoded, key);
  }
  for (int i = 0; i < 100; ++i) {
    put("key" + std::to_string(i));
    EXPECT_LE(cache.size(), 3u);
  }
  EXPECT_NE(cache.find("key99"), nullptr);
  // A long key, beyond a short string's inline room, is found as well.
  const std::string longKey(100, 'x');
  put(longKey);
  ASSERT_NE(cache.find(longKey), nullptr);
  EXPECT_EQ(cache.find(longKey)->decoded, longKey);
}

// The cache's compare, whatever the length: every byte counts.
TEST(SpellingCacheTest, SameBytesComparesEveryByteOfAnyLength) {
  for (std::size_t n = 0; n <= 40; ++n) {
    std::string text;
    for (std::size_t i = 0; i < n; ++i) {
      text.push_back(static_cast<char>('a' + i % 26));
    }
    const std::string copy = text;
    EXPECT_TRUE(sameBytes(copy.data(), text)) << n;
    for (std::size_t i = 0; i < n; ++i) {
      std::string other = text;
      other[i] = '#';
      EXPECT_FALSE(sameBytes(other.data(), text)) << n << " at " << i;
    }
  }
}

// A text is kept apart for each context (its encoding and language), and
// after any run of evictions every key the cache holds is found, with its
// own spelling, and no other.
TEST(SpellingCacheTest, KeepsEachContextApartAndFindsWhatItHoldsAfterEvictions) {
  SpellingCache cache(8);
  EXPECT_EQ(cache.put("uk", "Text", CachedSpelling{"uk!", "", {}}).spelled, "uk!");
  EXPECT_EQ(cache.put("ru", "Text", CachedSpelling{"ru!", "", {}}).spelled, "ru!");
  cache.put("", "ukText", CachedSpelling{"joined!", "", {}});
  // A key kept already keeps its spelling, and put gives that one.
  EXPECT_EQ(cache.put("uk", "Text", CachedSpelling{"again!", "", {}}).spelled, "uk!");
  ASSERT_NE(cache.find("uk", "Text"), nullptr);
  EXPECT_EQ(cache.find("uk", "Text")->spelled, "uk!");
  EXPECT_EQ(cache.find("ru", "Text")->spelled, "ru!");
  EXPECT_EQ(cache.find("ukText")->spelled, "joined!");
  EXPECT_EQ(cache.find("u", "kText"), nullptr);
  EXPECT_EQ(cache.find("be", "Text"), nullptr);

  std::vector<std::string> keys;  // distinct, in no order
  for (int i = 0; i < 300; ++i) {
    keys.push_back("name" + std::to_string(i * 7919 % 1000));
  }
  SpellingCache small(8);
  for (std::size_t i = 0; i < keys.size(); ++i) {
    small.put("ctx", keys[i], CachedSpelling{keys[i] + "!", keys[i], {}});
    if (i % 3 == 0) {
      small.find("ctx", keys[i / 2]);  // some older ones looked up again
    }
    ASSERT_NE(small.find("ctx", keys[i]), nullptr) << keys[i];
    std::size_t held = 0;
    for (std::size_t k = 0; k <= i; ++k) {
      if (const CachedSpelling* found = small.find("ctx", keys[k])) {
        EXPECT_EQ(found->spelled, keys[k] + "!");
        ++held;
      }
      EXPECT_EQ(small.find("other", keys[k]), nullptr);
    }
    EXPECT_EQ(held, small.size()) << "after " << keys[i];
    EXPECT_EQ(small.size(), std::min<std::size_t>(i + 1, 8));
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
