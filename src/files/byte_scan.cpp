#include "files/byte_scan.hpp"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define TREVANOX_X86 1
#endif

namespace trevanox {

namespace byte_scan_detail {

namespace {

constexpr char kCr = '\r';
constexpr char kLf = '\n';

// The bytes from `from` up to length, one at a time, into words that are
// cleared first.
void markTail(const char* chunk, std::size_t from, std::size_t length, std::uint64_t* bits) {
  for (std::size_t w = from / 64; w < (length + 63) / 64; ++w) {
    bits[w] = 0;
  }
  for (std::size_t i = from; i < length; ++i) {
    if (chunk[i] == kCr || chunk[i] == kLf) {
      bits[i / 64] |= std::uint64_t{1} << (i % 64);
    }
  }
}

}  // namespace

void markLineEndsScalar(const char* chunk, std::size_t length, std::uint64_t* bits) {
  markTail(chunk, 0, length, bits);
}

void markLineEndsSse2(const char* chunk, std::size_t length, std::uint64_t* bits) {
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128i cr = _mm_set1_epi8(kCr);
  const __m128i lf = _mm_set1_epi8(kLf);
  for (; i + 64 <= length; i += 64) {
    std::uint64_t word = 0;
    for (int part = 0; part < 4; ++part) {
      const __m128i bytes =
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(chunk + i + 16 * part));
      const __m128i hits = _mm_or_si128(_mm_cmpeq_epi8(bytes, cr), _mm_cmpeq_epi8(bytes, lf));
      word |= static_cast<std::uint64_t>(static_cast<std::uint16_t>(_mm_movemask_epi8(hits)))
              << (16 * part);
    }
    bits[i / 64] = word;
  }
#endif
  markTail(chunk, i, length, bits);
}

#if defined(TREVANOX_X86)
__attribute__((target("avx2"))) void markLineEndsAvx2(const char* chunk, std::size_t length,
                                                      std::uint64_t* bits) {
  const __m256i cr = _mm256_set1_epi8(kCr);
  const __m256i lf = _mm256_set1_epi8(kLf);
  std::size_t i = 0;
  for (; i + 64 <= length; i += 64) {
    const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(chunk + i));
    const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(chunk + i + 32));
    // (No lambda here: it would not inherit the function's target.)
    const auto lowHits = static_cast<std::uint32_t>(_mm256_movemask_epi8(
        _mm256_or_si256(_mm256_cmpeq_epi8(low, cr), _mm256_cmpeq_epi8(low, lf))));
    const auto highHits = static_cast<std::uint32_t>(_mm256_movemask_epi8(
        _mm256_or_si256(_mm256_cmpeq_epi8(high, cr), _mm256_cmpeq_epi8(high, lf))));
    bits[i / 64] = lowHits | static_cast<std::uint64_t>(highHits) << 32;
  }
  markTail(chunk, i, length, bits);
}

bool haveAvx2() { return __builtin_cpu_supports("avx2"); }
#else
void markLineEndsAvx2(const char* chunk, std::size_t length, std::uint64_t* bits) {
  markLineEndsSse2(chunk, length, bits);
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

void markLineEnds(const char* chunk, std::size_t length, std::uint64_t* bits) {
  // Chosen once: the CPU does not change under a running program.
  static const auto mark = byte_scan_detail::haveAvx2() ? byte_scan_detail::markLineEndsAvx2
                                                        : byte_scan_detail::markLineEndsSse2;
  mark(chunk, length, bits);
}

}  // namespace trevanox
