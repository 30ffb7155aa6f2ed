#include "readers/paf_reader.hpp"

#include <bit>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace trevanox {

std::string_view pafName(std::string_view trimmedLine) {
  // One pass for "two spaces in a row": 16 bytes at a time compared with
  // the same 16 shifted by one, then the tail byte by byte.
  const char* const p = trimmedLine.data();
  const std::size_t n = trimmedLine.size();
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128i space = _mm_set1_epi8(' ');
  for (; i + 17 <= n; i += 16) {
    const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 1));
    const int pairs =
        _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(here, space), _mm_cmpeq_epi8(next, space)));
    if (pairs != 0) {
      return trimmedLine.substr(
          0, i + static_cast<std::size_t>(std::countr_zero(static_cast<unsigned>(pairs))));
    }
  }
#endif
  for (; i + 1 < n; ++i) {
    if (p[i] == ' ' && p[i + 1] == ' ') {
      return trimmedLine.substr(0, i);
    }
  }
  return trimmedLine;
}

}  // namespace trevanox
