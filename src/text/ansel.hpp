#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace trevanox {

// ANSEL (ANSI/NISO Z39.47), with the characters GEDCOM adds to it: the
// encoding GEDCOM 5 files are written in unless their header names another.
// Bytes below 128 are ASCII.

// The character of a byte, or U+FFFD for a byte that has none.
char32_t anselCharacter(std::uint8_t byte);

// A combining mark (0xE0 to 0xFE): it stands before the letter it marks.
constexpr bool isAnselCombining(std::uint8_t byte) { return byte >= 0xE0 && byte != 0xFF; }

// The text in Unicode order: each letter first, then the marks that stood
// before it, in the order they stood. Marks with no letter after them end
// the text as they are.
std::u32string decodeAnsel(std::string_view bytes);

}  // namespace trevanox
