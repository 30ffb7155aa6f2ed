#pragma once

#include <string_view>

namespace trevanox {

// Where queued keystrokes go: the terminal's input queue in the program,
// a recorder in tests.
class KeystrokeSink {
 public:
  virtual ~KeystrokeSink() = default;
  // Throws away input typed ahead and not yet read. Returns 0 or an errno.
  virtual int discardPendingInput() = 0;
  // Pushes bytes into the input queue as if typed. Returns 0 or an errno.
  virtual int push(std::string_view bytes) = 0;
};

// The controlling terminal's input queue (TIOCSTI). Use it only after the
// terminal has been given back: a mode change would flush the queue again.
class TtyKeystrokeSink : public KeystrokeSink {
 public:
  explicit TtyKeystrokeSink(int fd) : fd_(fd) {}
  int discardPendingInput() override;
  int push(std::string_view bytes) override;

 private:
  int fd_;
};

}  // namespace trevanox
