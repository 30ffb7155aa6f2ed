#pragma once

#include <cstdint>
#include <optional>

namespace trevanox {

// Code page 437: every byte has a glyph, control codes included.
char32_t cp437ToUnicode(std::uint8_t byte);

// The byte whose glyph is this character, if code page 437 has it.
std::optional<std::uint8_t> unicodeToCp437(char32_t ch);

}  // namespace trevanox
