#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "text/spelling_notes.hpp"

namespace trevanox {

// Whether the bytes at `at` are those of `text`, inline: names and the keys
// they are kept under are a few dozen bytes, too few for a call to pay.
// Eight at a time, the last eight (or four, or fewer) in loads that may
// overlap what came before, so that a short text takes no loop.
inline bool sameBytes(const char* at, std::string_view text) {
  const char* const p = text.data();
  const std::size_t n = text.size();
  const auto same = [at, p](std::size_t i, std::size_t size) {
    std::uint64_t a = 0;
    std::uint64_t b = 0;
    std::memcpy(&a, at + i, size);
    std::memcpy(&b, p + i, size);
    return a == b;
  };
  if (n >= 8) {
    for (std::size_t i = 0; i + 8 < n; i += 8) {
      if (!same(i, 8)) {
        return false;
      }
    }
    return same(n - 8, 8);
  }
  if (n >= 4) {
    return same(0, 4) && same(n - 4, 4);
  }
  return n == 0 || (at[0] == p[0] && at[n / 2] == p[n / 2] && at[n - 1] == p[n - 1]);
}

// A name's spelling as Cp437Speller made it.
struct CachedSpelling {
  std::string spelled;  // code page 437 bytes
  std::string decoded;  // the name as read, in UTF-8
  SpellingNotes notes;
};

// The spellings of the names seen last, so that a name met again costs a
// look-up instead of ICU's transforms. Bounded: once full, a name not
// looked up since the clock hand last passed it makes room (second
// chance), so memory stays the same however long the file is.
//
// A spelling is kept under a text and what it was read with (`context`:
// its encoding and language, as the speller writes them), the two apart so
// that a look-up builds no key: it hashes them and compares the kept
// key's bytes, and allocates nothing.
class SpellingCache {
 public:
  static constexpr std::size_t kDefaultCapacity = 4096;

  explicit SpellingCache(std::size_t capacity = kDefaultCapacity);
  SpellingCache(const SpellingCache&) = delete;
  SpellingCache& operator=(const SpellingCache&) = delete;

  // The spelling kept under context and text, or null. Valid until the
  // next put.
  const CachedSpelling* find(std::string_view context, std::string_view text);
  const CachedSpelling* find(std::string_view text) { return find({}, text); }
  // Keeps a spelling under context and text, making room when full; gives
  // the one kept there (an older one where the key had one). Valid until
  // the next put.
  const CachedSpelling& put(std::string_view context, std::string_view text,
                            CachedSpelling spelling);
  const CachedSpelling& put(std::string_view text, CachedSpelling spelling) {
    return put({}, text, std::move(spelling));
  }

  std::size_t size() const { return size_; }
  std::size_t capacity() const { return capacity_; }

 private:
  struct Slot {
    std::string key;  // context, then text
    std::size_t contextSize = 0;
    std::uint64_t hash = 0;
    CachedSpelling spelling;
    bool used = false;
  };

  static std::uint64_t hashOf(std::string_view context, std::string_view text);
  // Where the key is in table_, or where it would go (an empty entry).
  std::size_t probe(std::uint64_t hash, std::string_view context, std::string_view text) const;
  void erase(std::size_t at);

  std::size_t capacity_;
  std::size_t size_ = 0;
  std::vector<Slot> slots_;
  // Open addressing, at most half full: each entry a slot's index + 1, or
  // 0 for none. Linear probing, entries moved back when one is erased.
  std::vector<std::uint32_t> table_;
  std::size_t mask_ = 0;
  std::size_t hand_ = 0;
};

}  // namespace trevanox
