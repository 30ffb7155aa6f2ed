#include <sys/ioctl.h>
#include <termios.h>

#include <cerrno>

#include "run/keystroke_sink.hpp"

namespace trevanox {

int TtyKeystrokeSink::discardPendingInput() { return ::tcflush(fd_, TCIFLUSH) == 0 ? 0 : errno; }

int TtyKeystrokeSink::push(std::string_view bytes) {
  for (char byte : bytes) {
    if (::ioctl(fd_, TIOCSTI, &byte) != 0) {
      return errno;
    }
  }
  return 0;
}

}  // namespace trevanox
