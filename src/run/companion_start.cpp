#include "run/companion_start.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace trevanox {

CompanionStartFailure startCompanion(ProgramLauncher& launcher) {
  launcher.discardTypeAhead();
  launcher.resetSignals();
  std::string program(kCompanionProgram);
  char* const argv[] = {program.data(), nullptr};
  const int error = launcher.exec(program.c_str(), argv, environ);
  // The statuses and wording a shell uses for a command it cannot run.
  if (error == ENOENT) {
    return {127, "trevanox: " + program + ": command not found"};
  }
  return {126, "trevanox: " + program + ": " + std::strerror(error)};
}

}  // namespace trevanox
