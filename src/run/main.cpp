#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "console/fatal_signals.hpp"
#include "console/terminal_module.hpp"
#include "console/text_screen.hpp"
#include "run/command_line.hpp"
#include "run/command_run.hpp"
#include "run/companion_start.hpp"
#include "run/run_driver.hpp"

namespace {

// What to tell the shell about the exception being handled: the one place
// that tells the kinds apart, so that main has one catch for all of them.
std::string describeCurrentException() {
  try {
    throw;
  } catch (const std::bad_alloc&) {
    return "out of memory";
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unexpected failure";
  }
}

trevanox::RunOutcome runScreens() {
  // Declared first, so that the screen outlives the terminal that shows it.
  const trevanox::Terminal* shownOn = nullptr;
  trevanox::TextScreen screen(
      [&shownOn] { return shownOn != nullptr ? shownOn->rows() : trevanox::TextScreen::kMinRows; });
  const std::unique_ptr<trevanox::Terminal> terminal = trevanox::openTerminal();
  shownOn = terminal.get();
  terminal->attach(screen);
  trevanox::RunDriver driver(screen, *terminal);
  return driver.run();
}

}  // namespace

int main(int argc, char** argv) {
  // Before anything (curses included) changes a disposition: NAMCODE is
  // given the signal state the shell gave us.
  trevanox::rememberInheritedSignals();
  // Only what the program reads of the locale: its encoding (file names,
  // the terminal's characters) and its messages (strerror, getopt_long).
  // Each further category would be one more file to load at every start.
  std::setlocale(LC_CTYPE, "");
  std::setlocale(LC_MESSAGES, "");
  // A list whose reader went away, or a file size limit, fails the write
  // with its reason, shown as any other failure, instead of killing us.
  trevanox::ignoreWriteSignals();
  trevanox::RunOutcome outcome;
  try {
    const trevanox::CommandLine command =
        trevanox::parseCommandLine(std::vector<std::string>(argv, argv + argc));
    if (command.action != trevanox::CommandLine::Action::Interactive) {
      return trevanox::runCommand(command, stdout, stderr);
    }
    outcome = runScreens();
  } catch (...) {
    // Whatever it was, the terminal is the shell's again by now.
    std::fprintf(stderr, "trevanox: %s\n", describeCurrentException().c_str());
    return 1;
  }
  // The terminal is the shell's again; NAMCODE takes this program's place.
  if (outcome.startCompanion) {
    trevanox::restoreInheritedSignals();  // NAMCODE gets them as we did
    trevanox::PosixProgramLauncher launcher(STDIN_FILENO);
    const auto failure =
        trevanox::startCompanion(launcher, trevanox::posixCompanionFiles(), std::getenv("PATH"));
    if (!failure.message.empty()) {
      std::fprintf(stderr, "%s\n", failure.message.c_str());
    }
    return failure.exitStatus;
  }
  return outcome.exitStatus;
}
