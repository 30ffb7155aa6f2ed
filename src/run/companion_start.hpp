#pragma once

#include <string>
#include <string_view>

#include "run/companion_search.hpp"

namespace trevanox {

// The companion program's command name.
inline constexpr std::string_view kCompanionProgram = "NAMCODE";

// What runs a DOS NAMCODE, looked up on PATH.
inline constexpr std::string_view kDosRunner = "dosbox";

// What starting another program in place of this one needs from the
// system; a fake in tests.
class ProgramLauncher {
 public:
  virtual ~ProgramLauncher() = default;
  // Throws away input typed on the terminal and not yet read.
  virtual void discardTypeAhead() = 0;
  // Leaves signals as a newly started program expects them: nothing
  // blocked, and nothing ignored that this program set to be ignored
  // (ignored signals stay ignored across exec).
  virtual void resetSignals() = 0;
  // Replaces this program with `file`, looked up on PATH when it has no
  // slash. Returns only when that failed, with the errno.
  virtual int exec(const char* file, char* const argv[], char* const envp[]) = 0;
};

// The real system calls; `terminalFd` is the terminal typed input comes from.
class PosixProgramLauncher final : public ProgramLauncher {
 public:
  explicit PosixProgramLauncher(int terminalFd);
  void discardTypeAhead() override;
  void resetSignals() override;
  int exec(const char* file, char* const argv[], char* const envp[]) override;

 private:
  int terminalFd_;
};

// Why the companion did not start, and the status a shell gives for that.
struct CompanionStartFailure {
  int exitStatus = 0;
  std::string message;  // one line, without its line end
};

// Starts NAMCODE with no arguments, in this program's environment and working
// directory, in place of this program: the one findCompanion finds along
// `searchPath` (PATH; null when it is not set), a DOS one under DOSBox.
// Call it only once the terminal has been given back. Returns only when
// NAMCODE could not be started.
CompanionStartFailure startCompanion(ProgramLauncher& launcher, CompanionFiles& files,
                                     const char* searchPath);

}  // namespace trevanox
