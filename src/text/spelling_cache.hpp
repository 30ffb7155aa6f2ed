#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "text/spelling_notes.hpp"

namespace trevanox {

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
class SpellingCache {
 public:
  static constexpr std::size_t kDefaultCapacity = 4096;

  explicit SpellingCache(std::size_t capacity = kDefaultCapacity);
  SpellingCache(const SpellingCache&) = delete;
  SpellingCache& operator=(const SpellingCache&) = delete;

  // The spelling kept under key, or null. Valid until the next put.
  const CachedSpelling* find(std::string_view key);
  // Keeps a spelling under key, making room when full.
  void put(std::string_view key, CachedSpelling spelling);

  std::size_t size() const { return index_.size(); }
  std::size_t capacity() const { return capacity_; }

 private:
  struct Slot {
    std::string key;
    CachedSpelling spelling;
    bool used = false;
  };
  struct KeyHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view key) const {
      return std::hash<std::string_view>{}(key);
    }
  };

  std::size_t capacity_;
  std::vector<Slot> slots_;  // never reallocated once full: index_ views their keys
  std::unordered_map<std::string_view, std::size_t, KeyHash, std::equal_to<>> index_;
  std::size_t hand_ = 0;
};

}  // namespace trevanox
