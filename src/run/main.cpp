#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "console/terminal.hpp"
#include "console/text_screen.hpp"
#include "run/command_line.hpp"
#include "run/command_run.hpp"
#include "run/companion_start.hpp"
#include "run/run_driver.hpp"

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "");
  const trevanox::CommandLine command =
      trevanox::parseCommandLine(std::vector<std::string>(argv, argv + argc));
  if (command.action != trevanox::CommandLine::Action::Interactive) {
    return trevanox::runCommand(command, stdout, stderr);
  }
  trevanox::RunOutcome outcome;
  try {
    trevanox::Terminal terminal;
    trevanox::TextScreen screen([&terminal] { return terminal.rows(); });
    terminal.attach(screen);
    trevanox::RunDriver driver(screen, terminal);
    outcome = driver.run();
  } catch (const trevanox::TerminalUnavailable& e) {
    std::fprintf(stderr, "trevanox: %s\n", e.what());
    return 1;
  } catch (const trevanox::TerminalLost& e) {
    std::fprintf(stderr, "trevanox: %s\n", e.what());
    return 1;
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "trevanox: out of memory\n");
    return 1;
  }
  // The terminal is the shell's again; NAMCODE takes this program's place.
  if (outcome.startCompanion) {
    trevanox::PosixProgramLauncher launcher(STDIN_FILENO);
    const auto failure = trevanox::startCompanion(launcher);
    std::fprintf(stderr, "%s\n", failure.message.c_str());
    return failure.exitStatus;
  }
  return outcome.exitStatus;
}
