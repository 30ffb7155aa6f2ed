/*
 * Looks for the table's markers in a name: firstMarker runs one substring search per marker, while
 * holdsMarker answers yes or no from a lookup per byte.
 */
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

bool MarkerTable::holdsMarker(std::string_view name) {
  // The one-byte markers, and the second byte of the two-byte ones.
  static constexpr auto kMarks = [] {
    std::array<unsigned char, 256> marks{};
    for (std::string_view marker : kMarkers) {
      // Zero stays for bytes that end no marker; otherwise the entry is the marker's length.
      marks[static_cast<unsigned char>(marker.back())] = static_cast<unsigned char>(marker.size());
    }
    return marks;
  }();
  static_assert(kMarkers.size() == 7 && kMarkers[5] == "Jr" && kMarkers[6] == "Sr",
                "the two-byte markers share their second byte");
  for (std::size_t i = 0; i < name.size(); ++i) {
    const unsigned char mark = kMarks[static_cast<unsigned char>(name[i])];
    // In "Jr" the 'r' has mark 2 and counts only after 'J' or 'S'; a leading 'r' has no byte
    // before it.
    if (mark == 1 || (mark == 2 && i > 0 && (name[i - 1] == 'J' || name[i - 1] == 'S'))) {
      return true;
    }
  }
  return false;
}

}  // namespace trevanox
