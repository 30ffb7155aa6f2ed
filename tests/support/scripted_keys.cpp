/*
 * Queues keys through type and press, which can be chained, and readKey hands them out in that
 * order.
 */
#include "support/scripted_keys.hpp"

namespace trevanox::testing {

ScriptedKeys& ScriptedKeys::type(std::string_view text) {
  for (char c : text) {
    // Going through unsigned char makes byte 0xE9 233, not -23.
    script_.push_back(static_cast<KeyCode>(static_cast<unsigned char>(c)));
  }
  return *this;
}

ScriptedKeys& ScriptedKeys::press(KeyCode key) {
  script_.push_back(key);
  return *this;
}

KeyCode ScriptedKeys::readKey() {
  if (next_ >= script_.size()) {
    throw std::runtime_error("scripted key source ran out of keys");
  }
  if (beforeKey) {
    beforeKey(next_);
  }
  return script_[next_++];
}

}  // namespace trevanox::testing
