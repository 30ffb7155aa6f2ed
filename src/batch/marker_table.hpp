#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace trevanox {

// What NAMCODE does not use when it computes its codes. Exact,
// case-sensitive substrings, looked for in this order.
class MarkerTable {
 public:
  static constexpr std::array<std::string_view, 7> kMarkers = {" ", "(", "?", "^", "/", "Jr", "Sr"};
  // What a stop calls each marker, in the same order.
  static constexpr std::array<std::string_view, 7> kMarkerNames = {
      "space", "parenthesis", "question mark", "caret", "slash", "Jr", "Sr"};

  // Index of the first marker (in table order) found in the name.
  static std::optional<std::size_t> firstMarker(std::string_view name);
  // Whether the name holds any marker: what firstMarker finds, in one pass
  // over the name (it runs once per name of a screened report).
  static bool holdsMarker(std::string_view name);
};

}  // namespace trevanox
