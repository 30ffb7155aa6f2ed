#pragma once

#include <string_view>

namespace trevanox {

// Names and typed file names are padded with spaces and NUL bytes, and only
// those two are trimmed from them. (The field editor's blank is the space
// alone.)
constexpr bool isSpaceOrNul(char c) { return c == ' ' || c == '\0'; }

constexpr std::string_view trimTrailingSpacesAndNuls(std::string_view text) {
  std::size_t end = text.size();
  while (end > 0 && isSpaceOrNul(text[end - 1])) {
    --end;
  }
  return text.substr(0, end);
}

constexpr std::string_view trimLeadingSpacesAndNuls(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size() && isSpaceOrNul(text[start])) {
    ++start;
  }
  return text.substr(start);
}

}  // namespace trevanox
