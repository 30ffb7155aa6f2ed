#pragma once

#include <cstdint>
#include <string>

namespace trevanox {

// 1204 as "1,204": counts in messages and summaries.
inline std::string groupedNumber(std::uint64_t n) {
  std::string digits = std::to_string(n);
  for (std::size_t at = digits.size(); at > 3; at -= 3) {
    digits.insert(at - 3, ",");
  }
  return digits;
}

}  // namespace trevanox
