#pragma once

#include <cstdint>

namespace trevanox {

// The character an ISO-8859-16 (Latin-10: Romanian, Polish, Hungarian)
// byte stands for; ICU's data has no converter for it.
char32_t iso8859_16Character(std::uint8_t byte);

}  // namespace trevanox
