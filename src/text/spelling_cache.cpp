#include "text/spelling_cache.hpp"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

namespace trevanox {

namespace {

constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;

std::uint64_t mix(std::uint64_t h) {
  h ^= h >> 32;
  h *= 0xD6E8FEB86659FD93ull;
  h ^= h >> 32;
  return h;
}

std::uint64_t load64(const char* p) {
  std::uint64_t word = 0;
  std::memcpy(&word, p, 8);
  return word;
}

std::uint32_t load32(const char* p) {
  std::uint32_t word = 0;
  std::memcpy(&word, p, 4);
  return word;
}

std::uint64_t step(std::uint64_t h, std::uint64_t word) {
  return std::rotl((h ^ word) * kMultiplier, 31);
}

// Names are a few dozen bytes: eight at a time, the last eight (or four, or
// fewer) in loads that may overlap what came before, and no call: a copy
// of a length only known at run time would be one.
std::uint64_t hashBytes(std::string_view bytes, std::uint64_t h) {
  const char* const p = bytes.data();
  const std::size_t n = bytes.size();
  h ^= n * kMultiplier;
  if (n >= 8) {
    std::size_t i = 0;
    for (; i + 8 < n; i += 8) {
      h = step(h, load64(p + i));
    }
    return step(h, load64(p + n - 8));
  }
  if (n >= 4) {
    return step(h, load32(p) | std::uint64_t{load32(p + n - 4)} << 32);
  }
  if (n != 0) {
    const auto byte = [p](std::size_t i) {
      return std::uint64_t{static_cast<unsigned char>(p[i])};
    };
    return step(h, byte(0) | byte(n / 2) << 8 | byte(n - 1) << 16);
  }
  return h;
}

}  // namespace

SpellingCache::SpellingCache(std::size_t capacity) : capacity_(std::max<std::size_t>(capacity, 1)) {
  slots_.reserve(capacity_);
  table_.assign(std::bit_ceil(capacity_ * 2), 0);
  mask_ = table_.size() - 1;
}

std::uint64_t SpellingCache::hashOf(std::string_view context, std::string_view text) {
  return mix(hashBytes(text, hashBytes(context, 0)));
}

std::size_t SpellingCache::probe(std::uint64_t hash, std::string_view context,
                                 std::string_view text) const {
  std::size_t at = hash & mask_;
  for (; table_[at] != 0; at = (at + 1) & mask_) {
    const Slot& slot = slots_[table_[at] - 1];
    if (slot.hash == hash && slot.contextSize == context.size() &&
        slot.key.size() == context.size() + text.size() && sameBytes(slot.key.data(), context) &&
        sameBytes(slot.key.data() + context.size(), text)) {
      break;
    }
  }
  return at;
}

const CachedSpelling* SpellingCache::find(std::string_view context, std::string_view text) {
  const std::size_t at = probe(hashOf(context, text), context, text);
  if (table_[at] == 0) {
    return nullptr;
  }
  Slot& slot = slots_[table_[at] - 1];
  slot.used = true;
  return &slot.spelling;
}

// Takes the entry out, moving back the ones after it that would no longer
// be reached from where they hash to.
void SpellingCache::erase(std::size_t at) {
  std::size_t next = at;
  for (;;) {
    next = (next + 1) & mask_;
    if (table_[next] == 0) {
      break;
    }
    const std::size_t home = slots_[table_[next] - 1].hash & mask_;
    // The entry stays where its home lies cyclically within (at, next].
    const bool stays = at <= next ? (at < home && home <= next) : (at < home || home <= next);
    if (!stays) {
      table_[at] = table_[next];
      at = next;
    }
  }
  table_[at] = 0;
}

const CachedSpelling& SpellingCache::put(std::string_view context, std::string_view text,
                                         CachedSpelling spelling) {
  const std::uint64_t hash = hashOf(context, text);
  if (const std::uint32_t held = table_[probe(hash, context, text)]; held != 0) {
    return slots_[held - 1].spelling;
  }
  std::size_t index = 0;
  if (slots_.size() < capacity_) {
    index = slots_.size();
    slots_.emplace_back();
    ++size_;
  } else {
    // Second chance: pass over the slots looked up since the hand was last
    // there, clearing their mark, and take the first that was not.
    while (slots_[hand_].used) {
      slots_[hand_].used = false;
      hand_ = (hand_ + 1) % capacity_;
    }
    index = hand_;
    const Slot& old = slots_[index];
    erase(probe(old.hash, std::string_view(old.key).substr(0, old.contextSize),
                std::string_view(old.key).substr(old.contextSize)));
    hand_ = (hand_ + 1) % capacity_;
  }
  Slot& slot = slots_[index];
  slot.key.assign(context);
  slot.key.append(text);
  slot.contextSize = context.size();
  slot.hash = hash;
  slot.spelling = std::move(spelling);
  slot.used = false;
  table_[probe(hash, context, text)] = static_cast<std::uint32_t>(index + 1);
  return slot.spelling;
}

}  // namespace trevanox
