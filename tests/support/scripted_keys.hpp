#pragma once

#include <cstddef>
#include <functional>
#include <set>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "console/key_source.hpp"

namespace trevanox::testing {

// A key source that plays a fixed script. Running out of keys throws, so a
// flow that waits for more keys than the script has fails its test.
class ScriptedKeys : public KeySource {
 public:
  ScriptedKeys() = default;
  explicit ScriptedKeys(std::vector<KeyCode> script) : script_(std::move(script)) {}

  // Appends the characters of a text as keys.
  ScriptedKeys& type(std::string_view text);
  ScriptedKeys& press(KeyCode key);

  KeyCode readKey() override;
  void refresh() override {
    ++refreshCount_;
    if (onRefresh) {
      onRefresh(refreshCount_);
    }
  }

  // Called with the index of each key just before it is handed out, so a
  // test can look at the screen as the user would see it then.
  std::function<void(std::size_t)> beforeKey;

  // Called with the count of refreshes so far each time the screen is shown
  // without a key read.
  std::function<void(int)> onRefresh;

  // Called each time type-ahead is thrown away.
  std::function<void()> onDiscard;
  void discardTypeAhead() override {
    ++discardCount_;
    if (onDiscard) {
      onDiscard();
    }
  }
  int discardCount() const { return discardCount_; }

  // Called each time type-ahead is thrown away and a held key guarded
  // against (before the last answers of a run, at the first stop).
  std::function<void()> onHeldKey;
  void discardHeldKey() override {
    ++heldKeyCount_;
    if (onHeldKey) {
      onHeldKey();
    }
  }
  int heldKeyCount() const { return heldKeyCount_; }

  // The indices of the keys that come as a paste.
  std::set<std::size_t> pasted;
  bool lastKeyPasted() const override { return next_ > 0 && pasted.contains(next_ - 1); }

  std::size_t keysRead() const { return next_; }
  std::size_t remaining() const { return script_.size() - next_; }
  int refreshCount() const { return refreshCount_; }

 private:
  std::vector<KeyCode> script_;
  std::size_t next_ = 0;
  int refreshCount_ = 0;
  int discardCount_ = 0;
  int heldKeyCount_ = 0;
};

}  // namespace trevanox::testing
