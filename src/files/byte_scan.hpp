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

// A chunk's marks, found in one pass: bit i of ends set where a line ends
// at byte i (a CR, or an LF that does not follow a CR: the LF of a CR LF
// belongs to its CR), and at `length`, so that a search for the next end
// stops there; bit i of separators set where the layout's separator
// starts at byte i (a comma, or the first of two spaces in a row), none
// past the chunk. Each bitmap needs markWords(length) words; the chunk
// must have 64 readable bytes past `length` (their values mean nothing).
enum class Separator : std::uint8_t { None, Comma, TwoSpaces };
constexpr std::size_t markWords(std::size_t length) { return length / 64 + 2; }
void markChunk(const char* chunk, std::size_t length, Separator separator, std::uint64_t* ends,
               std::uint64_t* separators);

// The marks of the 64 bytes from pos on, bit 0 for pos itself. A report's
// lines are shorter than that, so the next mark is nearly always among
// them: no branch on which word it lies in.
[[gnu::always_inline]] inline std::uint64_t marksFrom(const std::uint64_t* bits, std::size_t pos) {
  const std::size_t word = pos / 64;
  const unsigned shift = pos % 64;
  // (Two shifts: the next word adds nothing when shift is 0.)
  return bits[word] >> shift | (bits[word + 1] << 1) << (63 - shift);
}

// The first mark at or after pos; there must be one (the end mark at a
// chunk's length).
[[gnu::always_inline]] inline std::size_t nextMark(const std::uint64_t* bits, std::size_t pos) {
  if (const std::uint64_t marks = marksFrom(bits, pos)) {
    return pos + static_cast<std::size_t>(std::countr_zero(marks));
  }
  const std::size_t from = pos + 64;
  std::size_t word = from / 64;
  std::uint64_t marks = bits[word] & (~std::uint64_t{0} << (from % 64));
  while (marks == 0) {
    marks = bits[++word];
  }
  return word * 64 + static_cast<std::size_t>(std::countr_zero(marks));
}

// The first mark in [pos, limit), or limit; limit lies inside the marked
// chunk (at most its length).
[[gnu::always_inline]] inline std::size_t nextMarkBefore(const std::uint64_t* bits, std::size_t pos,
                                                         std::size_t limit) {
  if (const std::uint64_t marks = marksFrom(bits, pos)) {
    const std::size_t at = pos + static_cast<std::size_t>(std::countr_zero(marks));
    return at < limit ? at : limit;
  }
  const std::size_t from = pos + 64;
  if (from >= limit) {
    return limit;
  }
  std::size_t word = from / 64;
  std::uint64_t marks = bits[word] & (~std::uint64_t{0} << (from % 64));
  while (marks == 0) {
    if (++word > limit / 64) {
      return limit;
    }
    marks = bits[word];
  }
  const std::size_t at = word * 64 + static_cast<std::size_t>(std::countr_zero(marks));
  return at < limit ? at : limit;
}

namespace byte_scan_detail {
// The variants markChunk chooses from, for tests to compare.
void markChunkScalar(const char* chunk, std::size_t length, Separator separator,
                     std::uint64_t* ends, std::uint64_t* separators);
void markChunkSse2(const char* chunk, std::size_t length, Separator separator, std::uint64_t* ends,
                   std::uint64_t* separators);
void markChunkAvx2(const char* chunk, std::size_t length, Separator separator, std::uint64_t* ends,
                   std::uint64_t* separators);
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

// True when every byte of p[0, length) is printable ASCII (32 to 126).
inline bool isPrintableAscii(const char* p, std::size_t length, std::size_t readable) {
  std::size_t i = 0;
#if defined(__SSE2__)
  // As signed bytes: printable is above 31 (which leaves out 128 to 255) and not 127.
  const __m128i below = _mm_set1_epi8(32);
  const __m128i del = _mm_set1_epi8(127);
  for (; i < length && i + 16 <= readable; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    auto bad = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_or_si128(_mm_cmplt_epi8(v, below), _mm_cmpeq_epi8(v, del))));
    if (length - i < 16) {
      bad &= (1u << (length - i)) - 1;  // only the text's own bytes count
    }
    if (bad != 0) {
      return false;
    }
  }
#endif
  for (; i < length; ++i) {
    if (p[i] < 32 || p[i] == 127) {
      return false;
    }
  }
  return true;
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
