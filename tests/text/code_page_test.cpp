/*
 * Checks the conversions between code page 437 bytes, Unicode characters and locale text.
 * Hand-picked pairs pin the table in both directions, since the round trip alone would also pass
 * for a table that is wrong but consistent. The last test depends on the process locale, which it
 * sets for each case.
 */
#include "text/code_page.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/locale_guard.hpp"

namespace trevanox {
namespace {

TEST(CodePage, BytesShowAsThePcGlyphs) {
  // The byte is an int so that SCOPED_TRACE prints a number; a std::uint8_t would print as a
  // character.
  const std::vector<std::pair<int, char32_t>> glyphs = {
      {1, U'\u263A'},   {8, U'\u25D8'},   {13, U'\u266A'},  {10, U'\u25D9'},  {27, U'\u2190'},
      {32, U' '},       {65, U'A'},       {126, U'~'},      {127, U'\u2302'}, {128, U'\u00C7'},
      {130, U'\u00E9'}, {176, U'\u2591'}, {219, U'\u2588'}, {225, U'\u00DF'}, {255, U'\u00A0'},
  };
  for (const auto& [byte, glyph] : glyphs) {
    SCOPED_TRACE(byte);
    EXPECT_EQ(cp437ToUnicode(static_cast<std::uint8_t>(byte)), glyph);
  }
}

TEST(CodePage, CharactersMapBackToTheirByte) {
  EXPECT_EQ(unicodeToCp437(U'\u00E9'), std::optional<std::uint8_t>(130));
  EXPECT_EQ(unicodeToCp437(U'\u00C7'), std::optional<std::uint8_t>(128));
  EXPECT_EQ(unicodeToCp437(U'\u2591'), std::optional<std::uint8_t>(176));
  EXPECT_EQ(unicodeToCp437(U'\u00A0'), std::optional<std::uint8_t>(255));
  EXPECT_EQ(unicodeToCp437(U' '), std::optional<std::uint8_t>(32));
  EXPECT_EQ(unicodeToCp437(U'A'), std::optional<std::uint8_t>(65));
  EXPECT_EQ(unicodeToCp437(U'z'), std::optional<std::uint8_t>(122));
  EXPECT_EQ(unicodeToCp437(U'\u20AC'), std::nullopt);  // euro sign
  EXPECT_EQ(unicodeToCp437(U'\u00E3'), std::nullopt);  // a with tilde
  EXPECT_EQ(unicodeToCp437(U'\u4E2D'), std::nullopt);
  EXPECT_EQ(unicodeToCp437(U'\U0001F600'), std::nullopt);
}

TEST(CodePage, EveryByteRoundTrips) {
  // The counter is an int because a std::uint8_t would wrap from 255 to 0 and never end the loop.
  for (int b = 1; b <= 255; ++b) {
    SCOPED_TRACE(b);
    const auto byte = static_cast<std::uint8_t>(b);
    EXPECT_EQ(unicodeToCp437(cp437ToUnicode(byte)), std::optional<std::uint8_t>(byte));
  }
}

TEST(CodePage, TextForATerminalIsSpelledInTheLocale) {
  struct Case {
    const char* locale;
    std::string bytes;
    std::string text;
  };
  // Byte 0x9a is U+00DC, which the C locale cannot spell, so a question mark is expected there.
  const Case cases[] = {
      {"C.UTF-8", "M\x9aLLER", "M\u00dcLLER"},
      // Control bytes show as their glyphs, never as controls.
      {"C.UTF-8", "A\x1b[2JB\x01", "A\u2190[2JB\u263a"},
      {"C", "M\x9aLLER", "M?LLER"},
      {"C", "SMITH", "SMITH"},
  };
  for (const Case& c : cases) {
    // This needs a name: a temporary would put the old locale back before the conversion runs.
    testing::LocaleGuard locale(c.locale);
    EXPECT_EQ(cp437ToLocaleText(c.bytes), c.text) << c.locale << " " << c.bytes;
  }
}

}  // namespace
}  // namespace trevanox
