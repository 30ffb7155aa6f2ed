#pragma once

#include <climits>
#include <clocale>
#include <cstdint>
#include <string>

namespace trevanox {

// How a count's digits are grouped: the separator, and the sizes of the
// groups from the right as the C library gives them (the last size
// repeats; CHAR_MAX ends the grouping).
struct DigitGrouping {
  std::string separator;
  std::string sizes;
};

// "1,204": the screens' own, whatever the locale.
inline DigitGrouping fixedGrouping() { return {",", "\3"}; }

// As LC_NUMERIC groups: nothing in C, "1,204" in en_US, "1.204" in de_DE.
// The program sets only the categories it always needs (each further one is
// one more file loaded at every start), so LC_NUMERIC is set just for the
// reading and put back. (A locale object of its own would leak: glibc's
// newlocale keeps LOCPATH's copy.)
inline DigitGrouping localeGrouping() {
  const char* const current = std::setlocale(LC_NUMERIC, nullptr);
  const std::string before = current != nullptr ? current : "C";
  DigitGrouping grouping;
  if (std::setlocale(LC_NUMERIC, "") != nullptr) {
    const std::lconv* numeric = std::localeconv();
    if (numeric != nullptr && numeric->thousands_sep != nullptr && numeric->grouping != nullptr) {
      grouping = {numeric->thousands_sep, numeric->grouping};
    }
  }
  std::setlocale(LC_NUMERIC, before.c_str());
  return grouping;
}

// 1204 as "1,204": counts in messages and summaries.
inline std::string groupedNumber(std::uint64_t n, const DigitGrouping& grouping = fixedGrouping()) {
  const std::string digits = std::to_string(n);
  if (grouping.separator.empty()) {
    return digits;
  }
  std::string groups;  // the grouped digits right of `end`, separators before each
  std::size_t end = digits.size();
  int size = 0;
  for (std::size_t i = 0;; ++i) {
    if (i < grouping.sizes.size()) {
      const char next = grouping.sizes[i];
      if (next == CHAR_MAX || next < 0) {
        break;
      }
      if (next != 0) {  // 0: the size before it goes on
        size = next;
      }
    }
    if (size <= 0 || end <= static_cast<std::size_t>(size)) {
      break;
    }
    end -= static_cast<std::size_t>(size);
    groups.insert(0, grouping.separator + digits.substr(end, static_cast<std::size_t>(size)));
  }
  return digits.substr(0, end) + groups;
}

}  // namespace trevanox
