#include "batch/marker_table.hpp"

namespace trevanox {

std::optional<std::size_t> MarkerTable::firstMarker(std::string_view name) {
  for (std::size_t i = 0; i < kMarkers.size(); ++i) {
    if (name.find(kMarkers[i]) != std::string_view::npos) {
      return i;
    }
  }
  return std::nullopt;
}

}  // namespace trevanox
