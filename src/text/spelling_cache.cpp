#include "text/spelling_cache.hpp"

#include <algorithm>
#include <utility>

namespace trevanox {

SpellingCache::SpellingCache(std::size_t capacity) : capacity_(std::max<std::size_t>(capacity, 1)) {
  slots_.reserve(capacity_);
  index_.reserve(capacity_);
}

const CachedSpelling* SpellingCache::find(std::string_view key) {
  const auto found = index_.find(key);
  if (found == index_.end()) {
    return nullptr;
  }
  Slot& slot = slots_[found->second];
  slot.used = true;
  return &slot.spelling;
}

void SpellingCache::put(std::string_view key, CachedSpelling spelling) {
  if (index_.contains(key)) {
    return;
  }
  if (slots_.size() < capacity_) {
    slots_.push_back(Slot{std::string(key), std::move(spelling), false});
    index_.emplace(slots_.back().key, slots_.size() - 1);
    return;
  }
  // Second chance: pass over the slots looked up since the hand was last
  // there, clearing their mark, and take the first that was not.
  while (slots_[hand_].used) {
    slots_[hand_].used = false;
    hand_ = (hand_ + 1) % capacity_;
  }
  Slot& slot = slots_[hand_];
  index_.erase(slot.key);
  slot.key.assign(key);
  slot.spelling = std::move(spelling);
  index_.emplace(slot.key, hand_);
  hand_ = (hand_ + 1) % capacity_;
}

}  // namespace trevanox
