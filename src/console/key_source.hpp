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

  // Draws the whole screen again if the program was stopped (Ctrl-Z) and
  // continued since it was last drawn; else nothing. Cheap: long work calls
  // it as it goes, so that fg never shows a blank terminal.
  virtual void redrawIfResumed() {}

  // Throws away keys typed but not yet read, so that only a key pressed
  // from now on answers what the screen asks.
  virtual void discardTypeAhead() {}

  // Throws away keys typed before now; then the key read last (the answer
  // to the question before) is not taken again until the keyboard has been
  // quiet for a moment, so that a held or doubled key cannot answer this
  // question too. Any other key is taken at once.
  virtual void discardHeldKey() { discardTypeAhead(); }

  // The key readKey() gave last came from a paste: text for a field, no
  // answer to a question.
  virtual bool lastKeyPasted() const { return false; }
};

}  // namespace trevanox
