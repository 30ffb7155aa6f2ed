#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "console/fatal_signals.hpp"
#include "run/companion_start.hpp"

namespace trevanox {

PosixProgramLauncher::PosixProgramLauncher(int terminalFd) : terminalFd_(terminalFd) {}

void PosixProgramLauncher::discardTypeAhead() {
  // Keys pressed before the answer are not meant for the next program.
  ::tcflush(terminalFd_, TCIFLUSH);
}

void PosixProgramLauncher::resetSignals() {
  // NAMCODE starts with the signal state this program was started with:
  // what the shell ignored stays ignored, the mask is the inherited one,
  // and only what this program changed is put back (caught signals are
  // reset by exec itself).
  restoreInheritedSignals();
}

int PosixProgramLauncher::exec(const char* file, char* const argv[], char* const envp[]) {
  // Whatever stdio still holds would be lost with this program's image.
  std::fflush(nullptr);
  ::execvpe(file, argv, envp);
  return errno;
}

}  // namespace trevanox
