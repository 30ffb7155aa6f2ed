#include "files/byte_scan.hpp"

#include <type_traits>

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

constexpr char separatorByte(Separator separator) {
  return separator == Separator::Comma ? ',' : ' ';
}

// One 64-byte window's marks from the masks of its CRs, LFs and separator
// bytes; `afterCr` tells whether the byte before the window is a CR, and
// moves on.
template <Separator kSeparator>
inline void markWindow(std::uint64_t crs, std::uint64_t lfs, std::uint64_t bytes, bool nextIsSpace,
                       bool& afterCr, std::size_t word, std::uint64_t* ends,
                       std::uint64_t* separators) {
  ends[word] = crs | (lfs & ~(crs << 1 | static_cast<std::uint64_t>(afterCr)));
  afterCr = (crs >> 63) != 0;
  if constexpr (kSeparator == Separator::Comma) {
    separators[word] = bytes;
  } else if constexpr (kSeparator == Separator::TwoSpaces) {
    separators[word] = bytes & (bytes >> 1 | static_cast<std::uint64_t>(nextIsSpace) << 63);
  } else {
    separators[word] = 0;
  }
}

// Runs mark(std::integral_constant<Separator, S>{}) for the separator S
// given: each marking loop is made once per separator, with no test of it
// inside.
template <class Mark>
void forSeparator(Separator separator, Mark&& mark) {
  switch (separator) {
    case Separator::None:
      mark(std::integral_constant<Separator, Separator::None>{});
      break;
    case Separator::Comma:
      mark(std::integral_constant<Separator, Separator::Comma>{});
      break;
    case Separator::TwoSpaces:
      mark(std::integral_constant<Separator, Separator::TwoSpaces>{});
      break;
  }
}

// Clears what the windows marked past the chunk (a pair of spaces needs
// its second byte inside it) and sets the end mark at its length.
void finishMarks(std::size_t length, Separator separator, std::uint64_t* ends,
                 std::uint64_t* separators) {
  const std::size_t word = length / 64;
  const std::uint64_t inside = (std::uint64_t{1} << (length % 64)) - 1;
  if (length % 64 == 0) {
    ends[word] = 0;
    separators[word] = 0;
  } else {
    ends[word] &= inside;
    separators[word] &= inside;
  }
  if (separator == Separator::TwoSpaces && length > 0) {
    separators[(length - 1) / 64] &= ~(std::uint64_t{1} << ((length - 1) % 64));
  }
  ends[word] |= std::uint64_t{1} << (length % 64);
  // Read by a search from the chunk's last word (marksFrom).
  ends[word + 1] = 0;
  separators[word + 1] = 0;
}

#if defined(__SSE2__)
inline std::uint64_t mask16(__m128i bytes, __m128i c, int part) {
  return static_cast<std::uint64_t>(
             static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, c))))
         << (16 * part);
}

template <Separator kSeparator>
void markSse2(const char* chunk, std::size_t length, std::uint64_t* ends,
              std::uint64_t* separators) {
  const __m128i cr = _mm_set1_epi8(kCr);
  const __m128i lf = _mm_set1_epi8(kLf);
  const __m128i wanted = _mm_set1_epi8(separatorByte(kSeparator));
  bool afterCr = false;
  for (std::size_t i = 0; i < length; i += 64) {
    std::uint64_t crs = 0;
    std::uint64_t lfs = 0;
    std::uint64_t bytes = 0;
    for (int part = 0; part < 4; ++part) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(chunk + i + 16 * part));
      crs |= mask16(v, cr, part);
      lfs |= mask16(v, lf, part);
      if constexpr (kSeparator != Separator::None) {
        bytes |= mask16(v, wanted, part);
      }
    }
    markWindow<kSeparator>(crs, lfs, bytes, chunk[i + 64] == ' ', afterCr, i / 64, ends,
                           separators);
  }
}
#endif

}  // namespace

void markChunkScalar(const char* chunk, std::size_t length, Separator separator,
                     std::uint64_t* ends, std::uint64_t* separators) {
  for (std::size_t word = 0; word <= length / 64 + 1; ++word) {
    ends[word] = 0;
    separators[word] = 0;
  }
  const auto set = [](std::uint64_t* bits, std::size_t i) {
    bits[i / 64] |= std::uint64_t{1} << (i % 64);
  };
  for (std::size_t i = 0; i < length; ++i) {
    if (chunk[i] == kCr || (chunk[i] == kLf && (i == 0 || chunk[i - 1] != kCr))) {
      set(ends, i);
    }
    if ((separator == Separator::Comma && chunk[i] == ',') ||
        (separator == Separator::TwoSpaces && chunk[i] == ' ' && i + 1 < length &&
         chunk[i + 1] == ' ')) {
      set(separators, i);
    }
  }
  set(ends, length);
}

void markChunkSse2(const char* chunk, std::size_t length, Separator separator, std::uint64_t* ends,
                   std::uint64_t* separators) {
#if defined(__SSE2__)
  forSeparator(separator,
               [&](auto kind) { markSse2<kind.value>(chunk, length, ends, separators); });
  finishMarks(length, separator, ends, separators);
#else
  markChunkScalar(chunk, length, separator, ends, separators);
#endif
}

#if defined(TREVANOX_X86)
namespace {

__attribute__((target("avx2"))) inline std::uint64_t mask64(__m256i low, __m256i high, __m256i c) {
  return static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(low, c))) |
         static_cast<std::uint64_t>(
             static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(high, c))))
             << 32;
}

template <Separator kSeparator>
__attribute__((target("avx2"))) void markAvx2(const char* chunk, std::size_t length,
                                              std::uint64_t* ends, std::uint64_t* separators) {
  const __m256i cr = _mm256_set1_epi8(kCr);
  const __m256i lf = _mm256_set1_epi8(kLf);
  const __m256i wanted = _mm256_set1_epi8(separatorByte(kSeparator));
  bool afterCr = false;
  for (std::size_t i = 0; i < length; i += 64) {
    const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(chunk + i));
    const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(chunk + i + 32));
    std::uint64_t bytes = 0;
    if constexpr (kSeparator != Separator::None) {
      bytes = mask64(low, high, wanted);
    }
    markWindow<kSeparator>(mask64(low, high, cr), mask64(low, high, lf), bytes,
                           chunk[i + 64] == ' ', afterCr, i / 64, ends, separators);
  }
}

}  // namespace

void markChunkAvx2(const char* chunk, std::size_t length, Separator separator, std::uint64_t* ends,
                   std::uint64_t* separators) {
  forSeparator(separator,
               [&](auto kind) { markAvx2<kind.value>(chunk, length, ends, separators); });
  finishMarks(length, separator, ends, separators);
}

// glibc's record of the processor, made as it starts: __builtin_cpu_supports
// would link in libgcc's own, whose CPUID calls (each a trap to the
// hypervisor on a virtual machine) cost every start-up some 0.1 ms.
bool haveAvx2() { return CPU_FEATURE_ACTIVE(AVX2); }
#else
void markChunkAvx2(const char* chunk, std::size_t length, Separator separator, std::uint64_t* ends,
                   std::uint64_t* separators) {
  markChunkSse2(chunk, length, separator, ends, separators);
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

void markChunk(const char* chunk, std::size_t length, Separator separator, std::uint64_t* ends,
               std::uint64_t* separators) {
  // Chosen once: the CPU does not change under a running program.
  static const auto mark = byte_scan_detail::haveAvx2() ? byte_scan_detail::markChunkAvx2
                                                        : byte_scan_detail::markChunkSse2;
  mark(chunk, length, separator, ends, separators);
}

}  // namespace trevanox
