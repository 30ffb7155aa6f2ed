#pragma once

#include <climits>
#include <clocale>
#include <langinfo.h>
#include <locale.h>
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
// Read from a locale object of its own: the program sets only the
// categories it always needs, and LC_NUMERIC set for the whole process would
// be one more file loaded at every start.
inline DigitGrouping localeGrouping() {
  const locale_t numeric = ::newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(nullptr));
  if (numeric == static_cast<locale_t>(nullptr)) {
    return {};
  }
  DigitGrouping grouping{::nl_langinfo_l(THOUSEP, numeric), ::nl_langinfo_l(GROUPING, numeric)};
  ::freelocale(numeric);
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
