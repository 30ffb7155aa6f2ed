#pragma once

#include <cstdint>
#include <memory>
#include <string>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <string_view>

#include "text/spelling_cache.hpp"
#include "text/spelling_notes.hpp"
#include "text/text_encoding.hpp"
#include "text/utf8.hpp"

namespace trevanox {

// True when every byte is below 128. `readable` bytes from the start may
// be read, at least the text's length (see findByte). Inline, 16 bytes at a
// time: it runs once for every name of a report.
inline bool isAscii(std::string_view text, std::size_t readable) {
  const char* const p = text.data();
  const std::size_t n = text.size();
  std::size_t i = 0;
#if defined(__SSE2__)
  // A name of up to 32 bytes with room to read: two loads, no loop.
  if (n <= 32 && readable >= 32) {
    const auto low = static_cast<std::uint32_t>(
        _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))));
    const auto high = static_cast<std::uint32_t>(
        _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16))));
    const std::uint32_t own = n == 32 ? ~std::uint32_t{0} : (std::uint32_t{1} << n) - 1;
    return ((low | high << 16) & own) == 0;
  }
  for (; i < n && i + 16 <= readable; i += 16) {
    auto high = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i))));
    if (n - i < 16) {
      high &= (1u << (n - i)) - 1;  // only the text's own bytes count
    }
    if (high != 0) {
      return false;
    }
  }
#endif
  for (; i < n; ++i) {
    if (static_cast<unsigned char>(p[i]) >= 0x80) {
      return false;
    }
  }
  return true;
}
inline bool isAscii(std::string_view text) { return isAscii(text, text.size()); }

// Spells names in code page 437, the code page NAMCODE reads. Letters code
// page 437 has become its bytes (é is 130, ü 129), composed first where a
// mark follows its letter. A run of another script is romanized as
// English-language records spell it, by the romanization table (Зыков is
// Zykov, Хрущёв Khrushchev, Шевченко in Ukrainian Shevchenko), a Latin
// letter code page 437 lacks loses its mark (ń is n, Ø is O), and what has
// no Latin spelling is "?". Greek letters are spelled in Latin too: code
// page 437's few are mathematical signs, not letters a name-coder reads.
// Invisible characters (format characters: joiners, direction marks, a
// byte-order mark, a soft hyphen) go, and other spaces are plain ones.
//
// A name met again is spelled from a bounded cache of the last few
// thousand, which changes nothing but the time it takes.
class Cp437Speller {
 public:
  explicit Cp437Speller(std::size_t cacheCapacity = SpellingCache::kDefaultCapacity);
  ~Cp437Speller();
  Cp437Speller(const Cp437Speller&) = delete;
  Cp437Speller& operator=(const Cp437Speller&) = delete;

  // The text, in the given encoding, as code page 437 bytes, what it was
  // read as, and why that differs from the text. `language`: the GEDCOM
  // LANG value that holds for the name ("Ukrainian", "uk"), empty when
  // unknown. Valid until the next call.
  SpelledName spellName(TextEncoding encoding, std::string_view text,
                        std::string_view language = {});

 private:
  struct Icu;
  std::string_view languageCodeOf(std::string_view language);

  std::unique_ptr<Icu> icu_;  // made at the first text that is not ASCII
  SpellingCache cache_;
  std::string key_;
  std::string lastLanguage_;  // the last language given, and its code
  std::string_view lastCode_;
};

}  // namespace trevanox
