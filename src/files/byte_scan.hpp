#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace trevanox {

// Searches over the report's chunks and lines, 16 to 64 bytes at a time.
// The line searches take `readable`, how many bytes from the start may be
// read (at least the length): a vector load may look past the end, never
// past that; what it sees there is not used.

// Writes, in order, the position of every line end in chunk[0, length): a
// CR, or an LF that does not follow a CR (the LF of a CR LF belongs to its
// CR). Returns how many; ends[count] is then `length`, so that a search
// for the next end stops there. ends must have room for length +
// kLineEndSlack entries: a few past the count may be written.
inline constexpr std::size_t kLineEndSlack = 65;
std::size_t findLineEnds(const char* chunk, std::size_t length, std::uint32_t* ends);

namespace byte_scan_detail {
// The variants findLineEnds chooses from, for tests to compare.
std::size_t findLineEndsScalar(const char* chunk, std::size_t length, std::uint32_t* ends);
std::size_t findLineEndsSse2(const char* chunk, std::size_t length, std::uint32_t* ends);
std::size_t findLineEndsAvx2(const char* chunk, std::size_t length, std::uint32_t* ends);
bool haveSse2();
bool haveAvx2();

#if defined(__SSE2__)
// Bit i set where p[i] == c, for i below 32.
inline std::uint32_t matches32(const char* p, __m128i c) {
  const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
  return static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(low, c))) |
         static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(high, c))) << 16;
}
#endif
}  // namespace byte_scan_detail

// Position of the first c in p[0, length), or length.
inline std::size_t findByte(const char* p, std::size_t length, std::size_t readable, char c) {
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128i wanted = _mm_set1_epi8(c);
  for (; i < length && i + 32 <= readable; i += 32) {
    if (const std::uint32_t hits = byte_scan_detail::matches32(p + i, wanted)) {
      const std::size_t at = i + static_cast<std::size_t>(std::countr_zero(hits));
      return at < length ? at : length;
    }
  }
#endif
  for (; i < length; ++i) {
    if (p[i] == c) {
      return i;
    }
  }
  return length;
}

// Position of the first of two spaces in a row in p[0, length), or length.
inline std::size_t findTwoSpaces(const char* p, std::size_t length, std::size_t readable) {
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128i space = _mm_set1_epi8(' ');
  // Each byte and the one after it; the second load reaches one byte further.
  for (; i + 1 < length && i + 33 <= readable; i += 32) {
    if (const std::uint32_t pairs = byte_scan_detail::matches32(p + i, space) &
                                    byte_scan_detail::matches32(p + i + 1, space)) {
      const std::size_t at = i + static_cast<std::size_t>(std::countr_zero(pairs));
      return at + 1 < length ? at : length;
    }
  }
#endif
  for (; i + 1 < length; ++i) {
    if (p[i] == ' ' && p[i + 1] == ' ') {
      return i;
    }
  }
  return length;
}

}  // namespace trevanox
