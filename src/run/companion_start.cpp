#include "run/companion_start.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "console/quote_name.hpp"

namespace trevanox {

CompanionStartFailure startCompanion(ProgramLauncher& launcher) {
  launcher.discardTypeAhead();
  launcher.resetSignals();
  std::string program(kCompanionProgram);
  char* const argv[] = {program.data(), nullptr};
  const int error = launcher.exec(program.c_str(), argv, environ);
  // The statuses and wording a shell uses for a command it cannot run.
  const std::string shown = "trevanox: " + quotedName(program) + ": ";
  if (error == ENOENT) {
    return {127, shown + "command not found"};
  }
  return {126, shown + std::strerror(error)};
}

}  // namespace trevanox
