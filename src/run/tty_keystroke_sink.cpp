#include <sys/ioctl.h>
#include <termios.h>

#include <cerrno>

#include "run/keystroke_sink.hpp"

namespace trevanox {

int TtyKeystrokeSink::discardPendingInput() { return ::tcflush(fd_, TCIFLUSH) == 0 ? 0 : errno; }

int TtyKeystrokeSink::push(std::string_view bytes) {
  // The terminal would echo the pushed bytes at once, and the shell shows
  // them again at its prompt; keep echo off while pushing. TCSANOW changes
  // the mode without flushing the queue.
  termios saved{};
  const bool haveModes = ::tcgetattr(fd_, &saved) == 0;
  if (haveModes && (saved.c_lflag & ECHO) != 0) {
    termios quiet = saved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    ::tcsetattr(fd_, TCSANOW, &quiet);
  }
  int error = 0;
  for (char byte : bytes) {
    if (::ioctl(fd_, TIOCSTI, &byte) != 0) {
      error = errno;
      break;
    }
  }
  if (haveModes) {
    ::tcsetattr(fd_, TCSANOW, &saved);
  }
  return error;
}

}  // namespace trevanox
