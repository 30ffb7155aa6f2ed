/*
 * Trims by narrowing views, so results point into the caller's characters and copy nothing.
 */
#pragma once

#include <string_view>

namespace trevanox {

// Blanks here are spaces and NUL bytes only.
constexpr bool isBlank(char c) { return c == ' ' || c == '\0'; }

constexpr std::string_view trimTrailingBlanks(std::string_view text) {
  std::size_t end = text.size();
  while (end > 0 && isBlank(text[end - 1])) {
    --end;
  }
  return text.substr(0, end);
}

constexpr std::string_view trimLeadingBlanks(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size() && isBlank(text[start])) {
    ++start;
  }
  // With only blanks, start equals size(), which substr accepts and returns as empty.
  return text.substr(start);
}

}  // namespace trevanox
