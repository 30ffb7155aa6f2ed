#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace trevanox {

// Code page 437: every byte has a glyph, control codes included.
char32_t cp437ToUnicode(std::uint8_t byte);

// The byte whose glyph is this character, if code page 437 has it.
std::optional<std::uint8_t> unicodeToCp437(char32_t ch);

// Code page 437 bytes as the screens show them, spelled in the locale's
// encoding (LC_CTYPE) for a terminal: MÜLLER stays MÜLLER, control bytes
// show as their glyphs and never reach the terminal as controls, and a
// glyph the locale cannot spell is a question mark.
std::string cp437ToLocaleText(std::string_view bytes);
// Printable ASCII: itself in code page 437 and in every locale.
bool isPrintableAscii(std::string_view bytes);

}  // namespace trevanox
