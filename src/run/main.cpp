#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>

#include "console/terminal.hpp"
#include "console/text_screen.hpp"
#include "run/companion_handoff.hpp"
#include "run/keystroke_sink.hpp"
#include "run/run_driver.hpp"

namespace {

// Leaves the companion's command line as typed input for the shell. Runs
// after the terminal has been given back, so no mode change flushes it.
void handOver(const std::string& keystrokes) {
  trevanox::TtyKeystrokeSink sink(STDIN_FILENO);
  const auto outcome = trevanox::queueKeystrokes(keystrokes, sink);
  if (outcome.result == trevanox::QueueResult::Refused) {
    std::fprintf(stderr,
                 "trevanox: NAMCODE could not be queued as typed input (%s); type NAMCODE to start "
                 "it.\n",
                 std::strerror(outcome.errorNumber));
  }
}

}  // namespace

int main() {
  std::setlocale(LC_ALL, "");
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
  if (outcome.keystrokes) {
    handOver(*outcome.keystrokes);
  }
  return outcome.exitStatus;
}
