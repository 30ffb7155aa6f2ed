#pragma once

#include <chrono>

#include "console/keys.hpp"

namespace trevanox {

// One press answers one question. After a question is answered, the same
// key again (its autorepeat, or a second press right after) is not taken
// until the keyboard has been quiet for kQuiet; any other key is taken at
// once and ends the guard. kQuiet outlasts X's default autorepeat delay
// (660 ms), so a held key never reaches the next question.
class RepeatGuard {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::milliseconds kQuiet{700};

  // Guards against `key`, last seen (pressed or repeated) at `lastSeen`.
  void start(KeyCode key, Clock::time_point lastSeen) {
    key_ = key;
    lastSeen_ = lastSeen;
    active_ = key != keys::kNone;
  }

  // False for a key to drop as a repeat; the guard then waits anew.
  bool take(KeyCode key, Clock::time_point now) {
    if (active_ && key == key_ && now - lastSeen_ < kQuiet) {
      lastSeen_ = now;
      return false;
    }
    active_ = false;
    return true;
  }

  bool active() const { return active_; }

 private:
  KeyCode key_ = keys::kNone;
  Clock::time_point lastSeen_{};
  bool active_ = false;
};

}  // namespace trevanox
