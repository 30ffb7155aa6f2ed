#pragma once

#include <cstddef>
#include <string_view>

namespace trevanox {

// One GEDCOM line: level, optional cross-reference, tag and value, as in
// "0 @I1@ INDI" or "1 NAME John /Smith/". Blanks (spaces, tabs) before the
// level are allowed, as the standard asks readers to allow them.
struct GedcomLine {
  int level = -1;         // -1: not a GEDCOM line (no level, or no tag)
  std::string_view xref;  // "@I1@", or empty
  std::string_view tag;
  std::string_view value;  // after the one blank that follows the tag; may be empty
};

namespace gedcom_detail {
constexpr bool isBlank(char c) { return c == ' ' || c == '\t'; }
}  // namespace gedcom_detail

// Splits a line; a line without a level number or a tag has level -1.
// Levels above 99 are not GEDCOM levels.
constexpr GedcomLine parseGedcomLine(std::string_view text) {
  using gedcom_detail::isBlank;
  GedcomLine line;
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (i < n && isBlank(text[i])) {
    ++i;
  }
  int level = 0;
  const std::size_t digits = i;
  while (i < n && text[i] >= '0' && text[i] <= '9') {
    level = level * 10 + (text[i] - '0');
    if (++i - digits > 2) {
      return line;
    }
  }
  if (i == digits || i == n || !isBlank(text[i])) {
    return line;
  }
  while (i < n && isBlank(text[i])) {
    ++i;
  }
  if (i < n && text[i] == '@') {
    // A loop, not find: an xref is a few bytes, too short for memchr.
    std::size_t end = i + 1;
    while (end < n && text[end] != '@') {
      ++end;
    }
    if (end == n) {
      return line;
    }
    line.xref = text.substr(i, end + 1 - i);
    i = end + 1;
    if (i == n || !isBlank(text[i])) {
      return line;
    }
    while (i < n && isBlank(text[i])) {
      ++i;
    }
  }
  const std::size_t tagStart = i;
  while (i < n && !isBlank(text[i])) {
    ++i;
  }
  if (i == tagStart) {
    return line;
  }
  line.tag = text.substr(tagStart, i - tagStart);
  if (i < n) {
    line.value = text.substr(i + 1);  // one delimiter; the rest is the value
  }
  line.level = level;
  return line;
}

// parseGedcomLine for a line already seen to start "N T": N one digit, a
// space, T neither a blank nor an @. Most lines have that form; for them
// the tag runs from the third byte to the next blank.
constexpr GedcomLine parseShortGedcomLine(std::string_view text) {
  GedcomLine line;
  std::size_t end = 3;
  while (end < text.size() && !gedcom_detail::isBlank(text[end])) {
    ++end;
  }
  line.level = text[0] - '0';
  line.tag = text.substr(2, end - 2);
  if (end < text.size()) {
    line.value = text.substr(end + 1);
  }
  return line;
}

}  // namespace trevanox
