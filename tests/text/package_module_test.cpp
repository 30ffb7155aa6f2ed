#include "text/package_module.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "text/name_speller.hpp"
#include "text/unicode_module.hpp"
#include "text/utf16_decoder.hpp"

namespace trevanox {
namespace {

// What packageModuleEntry throws, or "" when it gives the entry.
std::string failureOf(const char* fileName, const char* symbol) {
  try {
    return packageModuleEntry(fileName, symbol) != nullptr ? "" : "null entry";
  } catch (const std::runtime_error& e) {
    return e.what();
  }
}

// The tests run from the build dir, where the modules are built beside them.
TEST(PackageModuleTest, FindsTheBuiltModuleAndTellsWhatIsWrongElse) {
  EXPECT_EQ(failureOf("unicode.so", "trevanox_unicode_module"), "");

  const std::string missing = failureOf("none.so", "trevanox_unicode_module");
  EXPECT_TRUE(missing.starts_with("cannot load /")) << missing;
  // Named where an installed program would have it: beside its bin/.
  EXPECT_TRUE(missing.ends_with("/trevanox/none.so: No such file or directory")) << missing;
  EXPECT_NE(missing.find("/../lib/"), std::string::npos) << missing;

  const std::string noEntry = failureOf("unicode.so", "trevanox_no_such_entry");
  EXPECT_TRUE(noEntry.ends_with("/lib/trevanox/unicode.so: it has no trevanox_no_such_entry"))
      << noEntry;
}

// The loaded module does what the speller, the UTF-16 decoder and the
// composition of a read name do when linked in.
TEST(PackageModuleTest, TheLoadedModuleSpellsAsTheSpellerDoes) {
  struct Case {
    std::string_view text;
    std::string_view language;
    std::string_view spelled;
    bool respelled;
  };
  const Case cases[] = {
      {"Smith", "", "Smith", false},
      {"M\xC3\xBCller", "", "M\x81ller", false},
      {"\xD0\xA5\xD1\x80\xD1\x83\xD1\x89\xD1\x91\xD0\xB2", "", "Khrushchev", true},
      {"\xD0\xA8\xD0\xB5\xD0\xB2\xD1\x87\xD0\xB5\xD0\xBD\xD0\xBA\xD0\xBE", "Ukrainian",
       "Shevchenko", true},
      {"Zieli\xC5\x84ski", "", "Zielinski", true},
  };
  NameSpeller speller;
  for (const Case& c : cases) {
    const SpelledName got = speller.spellName(TextEncoding::Utf8, c.text, c.language);
    EXPECT_EQ(got.respelled(), c.respelled) << c.text;
    EXPECT_EQ(got.spelled, c.spelled) << c.text;
    EXPECT_EQ(got.decoded, c.text);
  }

  // A character split between two pieces waits for the rest.
  Utf16Decoder decoder(Utf16Order::LittleEndian);
  ASSERT_TRUE(decoder.ok());
  std::string utf8;
  decoder.decode(std::string_view("A\0\xE9", 3), false, utf8);
  decoder.decode(std::string_view("\0", 1), true, utf8);
  EXPECT_EQ(utf8, "A\xC3\xA9");

  // e and a combining acute are one letter; a byte that is no UTF-8 is U+FFFD.
  EXPECT_EQ(unicodeModule().composedCharacters("e\xCC\x81\xFF"), std::u32string(U"\u00E9\uFFFD"));
}

}  // namespace
}  // namespace trevanox
