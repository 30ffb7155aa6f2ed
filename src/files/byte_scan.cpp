#include "files/byte_scan.hpp"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
// glibc's header is C: C++ under clang knows no _Bool, which is bool.
#if defined(__clang__)
#define _Bool bool
#endif
#include <sys/platform/x86.h>
#if defined(__clang__)
#undef _Bool
#endif
#define TREVANOX_X86 1
#endif

namespace trevanox {

namespace byte_scan_detail {

namespace {

constexpr char kCr = '\r';
constexpr char kLf = '\n';

// The bytes from `from` up to `to`, one at a time, after `count` ends;
// `afterCr` tells whether the byte before `from` is a CR.
std::size_t findRange(const char* chunk, std::size_t from, std::size_t to, bool afterCr,
                      std::uint32_t* ends, std::size_t count) {
  for (std::size_t i = from; i < to; ++i) {
    if (chunk[i] == kCr || (chunk[i] == kLf && !afterCr)) {
      ends[count++] = static_cast<std::uint32_t>(i);
    }
    afterCr = chunk[i] == kCr;
  }
  return count;
}

// The same up to the chunk's end, which follows the last end found.
std::size_t findTail(const char* chunk, std::size_t from, std::size_t length, bool afterCr,
                     std::uint32_t* ends, std::size_t count) {
  count = findRange(chunk, from, length, afterCr, ends, count);
  ends[count] = static_cast<std::uint32_t>(length);
  return count;
}

// The positions of the bits of one 64-byte window's marks, after `count`.
inline std::size_t storeEnds(std::uint64_t marks, std::size_t base, std::uint32_t* ends,
                             std::size_t count) {
  // A report line is longer than 16 bytes, so four stores made whether or
  // not there is an end to store cover a window nearly always; the loop
  // takes the rest.
  for (int k = 0; k < 4; ++k) {
    ends[count] = static_cast<std::uint32_t>(
        base + static_cast<std::size_t>(std::countr_zero(marks | std::uint64_t{1} << 63)));
    count += marks != 0;
    marks &= marks - 1;
  }
  while (marks != 0) {
    ends[count++] =
        static_cast<std::uint32_t>(base + static_cast<std::size_t>(std::countr_zero(marks)));
    marks &= marks - 1;
  }
  return count;
}

}  // namespace

std::size_t findLineEndsScalar(const char* chunk, std::size_t length, std::uint32_t* ends) {
  return findTail(chunk, 0, length, false, ends, 0);
}

std::size_t findLineEndsSse2(const char* chunk, std::size_t length, std::uint32_t* ends) {
  std::size_t count = 0;
  std::size_t i = 0;
  bool afterCr = false;
#if defined(__SSE2__)
  const __m128i cr = _mm_set1_epi8(kCr);
  const __m128i lf = _mm_set1_epi8(kLf);
  for (; i + 64 <= length; i += 64) {
    std::uint64_t crs = 0;
    std::uint64_t lfs = 0;
    for (int part = 0; part < 4; ++part) {
      const __m128i bytes =
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(chunk + i + 16 * part));
      crs |= static_cast<std::uint64_t>(
                 static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, cr))))
             << (16 * part);
      lfs |= static_cast<std::uint64_t>(
                 static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, lf))))
             << (16 * part);
    }
    std::uint64_t marks = crs | (lfs & ~(crs << 1 | static_cast<std::uint64_t>(afterCr)));
    afterCr = (crs >> 63) != 0;
    count = storeEnds(marks, i, ends, count);
  }
#endif
  return findTail(chunk, i, length, afterCr, ends, count);
}

#if defined(TREVANOX_X86)
// Each byte compared with CR and LF, and the byte before it with CR, so
// that the mark of a window is one mask per 32 bytes.
__attribute__((target("avx2"))) std::size_t findLineEndsAvx2(const char* chunk, std::size_t length,
                                                             std::uint32_t* ends) {
  std::size_t count = 0;
  std::size_t i = 0;
  bool afterCr = false;
  const __m256i cr = _mm256_set1_epi8(kCr);
  const __m256i lf = _mm256_set1_epi8(kLf);
  if (length >= 64) {
    // The first window one byte at a time: its first byte has none before it.
    count = findRange(chunk, 0, 64, false, ends, 0);
    for (i = 64; i + 64 <= length; i += 64) {
      const char* p = chunk + i;
      const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
      const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
      const __m256i lowBefore = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p - 1));
      const __m256i highBefore = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 31));
      const __m256i lowHit = _mm256_or_si256(
          _mm256_cmpeq_epi8(low, cr),
          _mm256_andnot_si256(_mm256_cmpeq_epi8(lowBefore, cr), _mm256_cmpeq_epi8(low, lf)));
      const __m256i highHit = _mm256_or_si256(
          _mm256_cmpeq_epi8(high, cr),
          _mm256_andnot_si256(_mm256_cmpeq_epi8(highBefore, cr), _mm256_cmpeq_epi8(high, lf)));
      const std::uint64_t windowMarks =
          static_cast<std::uint32_t>(_mm256_movemask_epi8(lowHit)) |
          static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(highHit)))
              << 32;
      count = storeEnds(windowMarks, i, ends, count);
    }
    afterCr = chunk[i - 1] == kCr;
  }
  return findTail(chunk, i, length, afterCr, ends, count);
}

// glibc's record of the processor, made as it starts: __builtin_cpu_supports
// would link in libgcc's own, whose CPUID calls (each a trap to the
// hypervisor on a virtual machine) cost every start-up some 0.1 ms.
bool haveAvx2() { return CPU_FEATURE_ACTIVE(AVX2); }
#else
std::size_t findLineEndsAvx2(const char* chunk, std::size_t length, std::uint32_t* ends) {
  return findLineEndsSse2(chunk, length, ends);
}

bool haveAvx2() { return false; }
#endif

bool haveSse2() {
#if defined(__SSE2__)
  return true;
#else
  return false;
#endif
}

}  // namespace byte_scan_detail

std::size_t findLineEnds(const char* chunk, std::size_t length, std::uint32_t* ends) {
  // Chosen once: the CPU does not change under a running program.
  static const auto find = byte_scan_detail::haveAvx2() ? byte_scan_detail::findLineEndsAvx2
                                                        : byte_scan_detail::findLineEndsSse2;
  return find(chunk, length, ends);
}

}  // namespace trevanox
