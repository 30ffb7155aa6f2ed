#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>

#include "run/companion_start.hpp"

namespace trevanox {

PosixProgramLauncher::PosixProgramLauncher(int terminalFd) : terminalFd_(terminalFd) {}

void PosixProgramLauncher::discardTypeAhead() {
  // Keys pressed before the answer are not meant for the next program.
  ::tcflush(terminalFd_, TCIFLUSH);
}

void PosixProgramLauncher::resetSignals() {
  // The signals this program ignores (a write to a closed pipe, a file
  // over the size limit); caught ones are reset by exec itself.
  for (int signalNumber : {SIGPIPE, SIGXFSZ}) {
    std::signal(signalNumber, SIG_DFL);
  }
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
}

int PosixProgramLauncher::exec(const char* file, char* const argv[], char* const envp[]) {
  // Whatever stdio still holds would be lost with this program's image.
  std::fflush(nullptr);
  ::execvpe(file, argv, envp);
  return errno;
}

}  // namespace trevanox
