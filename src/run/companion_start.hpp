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
  // How a program run by `run` ended, when it was started.
  struct RunEnd {
    int startError = 0;  // the errno when it could not be started
    int exitStatus = 0;
  };
  // Runs `file` (looked up on PATH) as this program's child, on this
  // program's terminal, with its standard output and error on `outputFd`,
  // and waits for it: signals sent to this program go on to it. Ended by a
  // signal, it ends this program by the same signal, as if it had been run
  // in its place.
  virtual RunEnd run(const char* file, char* const argv[], char* const envp[], int outputFd) = 0;
};

// The real system calls; `terminalFd` is the terminal typed input comes from.
class PosixProgramLauncher final : public ProgramLauncher {
 public:
  explicit PosixProgramLauncher(int terminalFd);
  void discardTypeAhead() override;
  void resetSignals() override;
  int exec(const char* file, char* const argv[], char* const envp[]) override;
  RunEnd run(const char* file, char* const argv[], char* const envp[], int outputFd) override;

 private:
  int terminalFd_;
};

// Why the companion did not start, or how DOSBox ended, and the status to
// end with: what a shell gives for a command it cannot run, or DOSBox's own.
struct CompanionStartFailure {
  int exitStatus = 0;
  std::string message;  // one line, without its line end; empty: nothing to say
};

// What running a DOS NAMCODE needs of the environment.
struct DosboxSetting {
  // DOSBox can open its window: a display (DISPLAY, WAYLAND_DISPLAY), or
  // an SDL_VIDEODRIVER the user chose (dummy or offscreen runs without one).
  bool canShow = false;
  // Where its output is kept (see stateDirectory).
  std::string logDirectory;
};

bool dosboxCanShow(const char* display, const char* waylandDisplay, const char* videoDriver);
// The same from this process's environment.
bool dosboxCanShowHere();
// From this process's environment.
DosboxSetting dosboxSettingHere();

// Starts NAMCODE with no arguments, in this program's environment and working
// directory: the one findCompanion finds along `searchPath` (PATH; null when
// it is not set). A Linux one takes this program's place; a DOS one runs
// under DOSBox as this program's child, DOSBox's output kept in a log whose
// name is told only when DOSBox fails. Call it only once the terminal has
// been given back. Returns when NAMCODE could not be started or DOSBox has
// ended.
CompanionStartFailure startCompanion(ProgramLauncher& launcher, CompanionFiles& files,
                                     const char* searchPath,
                                     const DosboxSetting& dosbox = dosboxSettingHere());

}  // namespace trevanox
