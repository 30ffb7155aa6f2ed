#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
  // The same, 32 bytes at a time, for the readers' chunk loop: `readable`
  // bytes from the name's start may be read, at least its length.
  static bool holdsMarker(std::string_view name, std::size_t readable);
};

inline bool MarkerTable::holdsMarker(std::string_view name, std::size_t readable) {
#if defined(__SSE2__)
  // Most flagged names hold a space (SMITH, John): that one first, in one go.
  if (name.size() <= 32 && readable >= 32) {
    const __m128i space = _mm_set1_epi8(' ');
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(name.data()));
    const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(name.data() + 16));
    const std::uint64_t spaces =
        static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(low, space))) |
        static_cast<std::uint64_t>(
            static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(high, space))))
            << 16;
    if ((spaces & ((std::uint64_t{1} << name.size()) - 1)) != 0) {
      return true;
    }
  }
#else
  (void)readable;
#endif
  return holdsMarker(name);
}

}  // namespace trevanox
