#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "console/fatal_signals.hpp"
#include "run/companion_start.hpp"

namespace trevanox {

namespace {

// What a child run in this program's place would have been sent: each is
// passed on when another process sends it to this program. The terminal's
// own (Ctrl-C, a hang-up) reach the child anyway, which is in the same
// process group.
constexpr int kPassedOn[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM};

bool sentByAProcess(const siginfo_t& info) { return info.si_code <= 0; }  // SI_USER, SI_QUEUE, ...

// Ends this program by the signal that ended the child, so that its parent
// sees what it would have seen with the child in this program's place; no
// core of this program is left for the child's fault.
[[noreturn]] void endBy(int signal, const sigset_t& mask) {
  const struct rlimit noCore { 0, 0 };
  ::setrlimit(RLIMIT_CORE, &noCore);
  struct sigaction byDefault {};
  byDefault.sa_handler = SIG_DFL;
  ::sigaction(signal, &byDefault, nullptr);
  std::fflush(nullptr);
  ::sigprocmask(SIG_SETMASK, &mask, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
  ::raise(signal);
  ::_exit(128 + signal);  // a signal the shell had blocked, or one that only stops
}

}  // namespace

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

ProgramLauncher::RunEnd PosixProgramLauncher::run(const char* file, char* const argv[],
                                                  char* const envp[], int outputFd) {
  std::fflush(nullptr);  // or the child's output could come before ours
  // Blocked from before the child exists, so that none is missed; taken
  // one at a time below. The child starts with the mask this program had.
  sigset_t waited;
  sigemptyset(&waited);
  sigaddset(&waited, SIGCHLD);
  for (const int signal : kPassedOn) {
    sigaddset(&waited, signal);
  }
  sigset_t inherited;
  ::sigprocmask(SIG_BLOCK, &waited, &inherited);
  // An ignored SIGCHLD would reap the child before it could be waited for.
  struct sigaction childAction {};
  ::sigaction(SIGCHLD, nullptr, &childAction);
  if (childAction.sa_handler == SIG_IGN) {
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    ::sigaction(SIGCHLD, &byDefault, nullptr);
  }

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, outputFd, STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, outputFd, STDERR_FILENO);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setsigmask(&attributes, &inherited);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
  pid_t child = 0;
  const int error = ::posix_spawnp(&child, file, &actions, &attributes, argv, envp);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) {
    ::sigprocmask(SIG_SETMASK, &inherited, nullptr);
    return {error, 0};
  }

  int status = 0;
  for (;;) {
    siginfo_t info{};
    const int signal = ::sigwaitinfo(&waited, &info);
    if (signal < 0) {
      continue;  // EINTR: a stop and continue
    }
    if (signal != SIGCHLD) {
      if (sentByAProcess(info)) {
        ::kill(child, signal);
      }
      continue;
    }
    const pid_t ended = ::waitpid(child, &status, WNOHANG);
    if (ended == child) {
      break;
    }
    if (ended < 0 && errno != EINTR) {
      status = 0;  // gone (reaped elsewhere): nothing more can be told of it
      break;
    }
  }
  if (WIFSIGNALED(status)) {
    endBy(WTERMSIG(status), inherited);
  }
  ::sigaction(SIGCHLD, &childAction, nullptr);
  ::sigprocmask(SIG_SETMASK, &inherited, nullptr);
  return {0, WIFEXITED(status) ? WEXITSTATUS(status) : 0};
}

}  // namespace trevanox
