#pragma once

#include "console/keys.hpp"

namespace trevanox {

// Where keys come from: the terminal in the program, a script in tests.
class KeySource {
 public:
  virtual ~KeySource() = default;

  // Shows the screen as it stands, then blocks until a key arrives. Never
  // returns kNone; a terminal resize is handled inside and is not a key.
  virtual KeyCode readKey() = 0;

  // Shows the screen as it stands without waiting (before long work).
  virtual void refresh() {}
};

}  // namespace trevanox
