#pragma once

#include <memory>
#include <stdexcept>
#include <string>

#include "console/key_source.hpp"
#include "console/repeat_guard.hpp"
#include "console/text_screen.hpp"

namespace trevanox {

// Standard input or output is not a terminal, or it could not be set up.
class TerminalUnavailable : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The terminal went away under the program (hang-up, read error).
class TerminalLost : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The only code that talks to ncursesw. Construction takes over the
// terminal (keys one at a time with Ctrl-C, Ctrl-\ and Ctrl-Z left as
// signals, no echo, colours, bracketed paste, Alt as ESC and the key);
// destruction gives it back as the shell had it, its modes put back. A fatal or crash signal gives
// it back as well before the program ends (see fatal_signals.hpp).
class Terminal : public KeySource {
 public:
  Terminal();  // throws TerminalUnavailable
  ~Terminal() override;
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  // The model to show; must outlive the Terminal or be detached first.
  void attach(const TextScreen& screen) { screen_ = &screen; }

  virtual int rows() const;  // the terminal's current height

  // Shows the attached screen (only changed cells), then blocks for a key.
  // A resize redraws and reads on. While the terminal is smaller than the
  // screens it shows a notice instead and drops every key until it is big
  // enough. Throws TerminalLost when input ends.
  KeyCode readKey() override;
  void refresh() override;
  void redrawIfResumed() override;
  void discardTypeAhead() override;
  void discardHeldKey() override;
  bool lastKeyPasted() const override { return lastPasted_; }

 private:
  struct State;

  void show(bool full);
  const TextScreen* screen_ = nullptr;
  bool lastPasted_ = false;
  // The key readKey gave last, and when: a held key is guarded against.
  KeyCode lastKey_ = keys::kNone;
  RepeatGuard::Clock::time_point lastKeyAt_{};
  RepeatGuard repeats_;
  std::unique_ptr<State> state_;  // the curses screen and what was last shown
};

}  // namespace trevanox
