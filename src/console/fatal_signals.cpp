#include "console/fatal_signals.hpp"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>

namespace trevanox {

namespace {

// What a crash raises, or another program sends as if one had happened.
constexpr std::array<int, 5> kCrashSignals = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};
constexpr std::array<int, 2> kWriteSignals = {SIGPIPE, SIGXFSZ};

template <std::size_t N>
bool among(const std::array<int, N>& signals, int signalNumber) {
  return std::find(signals.begin(), signals.end(), signalNumber) != signals.end();
}

// Every signal ends a process by default except these, which stop it,
// continue it or are ignored (and SIGKILL and SIGSTOP, which no handler
// can take).
bool defaultEndsProgram(int signalNumber) {
  switch (signalNumber) {
    case SIGKILL:
    case SIGSTOP:
    case SIGTSTP:
    case SIGTTIN:
    case SIGTTOU:
    case SIGCONT:
    case SIGCHLD:
    case SIGURG:
    case SIGWINCH:
      return false;
    default:
      return true;
  }
}

// A signal handler gets no context, so what it needs is static: plain
// arrays and flags, since it may only make async-signal-safe calls. Each
// part is filled while its flag is clear, then armed.
struct TerminalRestore {
  volatile std::sig_atomic_t armed = 0;
  volatile std::sig_atomic_t shapeChanged = 0;
  volatile std::sig_atomic_t resumable = 0;
  int inputFd = -1;
  int outputFd = -1;
  termios saved{};
  termios program{};
  char reset[512] = {};
  std::size_t resetLength = 0;
  char shapeReset[64] = {};
  std::size_t shapeResetLength = 0;
  char setup[256] = {};
  std::size_t setupLength = 0;
};

struct UnfinishedFile {
  volatile std::sig_atomic_t armed = 0;
  char path[PATH_MAX] = {};
};

// The state the program was started with, and which dispositions it has
// changed since. A disposition is read when first asked for or changed,
// not all at the start: a run on the command line touches two of them.
struct Inherited {
  bool taken = false;
  std::array<struct sigaction, NSIG> action{};
  std::array<bool, NSIG> known{};
  std::array<bool, NSIG> valid{};  // a signal number the system lets a program handle
  std::array<bool, NSIG> changed{};
  sigset_t mask{};
  bool fatalInstalled = false;
  bool stopInstalled = false;
  bool writeIgnored = false;
};

TerminalRestore gTerminal;
UnfinishedFile gUnfinished;
Inherited gInherited;
volatile std::sig_atomic_t gResumed = 0;

// A crash may come from a stack that has run out, so its handler runs on
// a stack of its own.
alignas(16) char gCrashStack[64 * 1024];

void ensureRemembered() {
  if (!gInherited.taken) {
    rememberInheritedSignals();
  }
}

void readInherited(int signalNumber) {
  const auto i = static_cast<std::size_t>(signalNumber);
  if (!gInherited.known[i]) {
    gInherited.valid[i] = ::sigaction(signalNumber, nullptr, &gInherited.action[i]) == 0 &&
                          signalNumber != SIGKILL && signalNumber != SIGSTOP;
    gInherited.known[i] = true;
  }
}

bool validSignal(int signalNumber) {
  readInherited(signalNumber);
  return gInherited.valid[static_cast<std::size_t>(signalNumber)];
}

bool inheritedIgnored(int signalNumber) {
  readInherited(signalNumber);
  const struct sigaction& a = gInherited.action[static_cast<std::size_t>(signalNumber)];
  return (a.sa_flags & SA_SIGINFO) == 0 && a.sa_handler == SIG_IGN;
}

// The inherited disposition is read before the first change, since only
// it tells what to put back.
void setAction(int signalNumber, const struct sigaction& action) {
  readInherited(signalNumber);
  if (sigaction(signalNumber, &action, nullptr) == 0) {
    gInherited.changed[static_cast<std::size_t>(signalNumber)] = true;
  }
}

// The signals a handler below ends the program for, besides the crashes.
sigset_t endingSignals() {
  sigset_t set;
  sigemptyset(&set);
  // The mask needs no disposition: a number the system does not let a
  // program handle is refused or left out by sigaddset and sigprocmask.
  for (int n = 1; n < NSIG; ++n) {
    if (n != SIGKILL && n != SIGSTOP && defaultEndsProgram(n) && !among(kCrashSignals, n)) {
      sigaddset(&set, n);
    }
  }
  return set;
}

void giveTerminalBack() {
  const TerminalRestore& t = gTerminal;
  if (t.armed) {
    if (t.shapeChanged) {
      writeFully(t.outputFd, t.shapeReset, t.shapeResetLength);
    }
    writeFully(t.outputFd, t.reset, t.resetLength);
    // TCSANOW: a terminal whose output is stuck must not keep us here.
    ::tcsetattr(t.inputFd, TCSANOW, &t.saved);
  }
}

void cleanUp() {
  if (gUnfinished.armed) {
    ::unlink(gUnfinished.path);
  }
  giveTerminalBack();
}

void raiseWithDefault(int signalNumber) {
  struct sigaction byDefault {};
  byDefault.sa_handler = SIG_DFL;
  sigemptyset(&byDefault.sa_mask);
  ::sigaction(signalNumber, &byDefault, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signalNumber);
  ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
  ::raise(signalNumber);
}

// Cleaned up, then ended by the signal itself, so that whoever waits for
// the program sees how it ended.
extern "C" void onFatalSignal(int signalNumber) {
  cleanUp();
  raiseWithDefault(signalNumber);
  ::_exit(128 + signalNumber);  // not reached: the default action ended us
}

// The handler was reset to the default action on entry (SA_RESETHAND): the
// signal raised again ends the program as the crash would have, with its
// core dump and status, once the handler returns and unblocks it. A fault
// that is real happens again on return, now with the default action too.
extern "C" void onCrashSignal(int signalNumber) {
  cleanUp();
  ::raise(signalNumber);
}

// SIGPIPE and SIGXFSZ: raised by the program's own write (a reader gone, a
// file size limit), they are passed over, so that the write fails with its
// reason and the run tells it; sent by another program, they end the run as
// any other ending signal does.
extern "C" void onWriteSignal(int signalNumber, siginfo_t* info, void* /*context*/) {
  if (info == nullptr || info->si_code == SI_KERNEL || info->si_pid == ::getpid()) {
    return;
  }
  onFatalSignal(signalNumber);
}

struct sigaction handlerFor(void (*handler)(int), int flags) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_flags = flags;
  sigfillset(&action.sa_mask);
  return action;
}

extern "C" void onStopSignal(int signalNumber);

// Ctrl-Z: the shell gets its terminal as it had it while we are stopped.
extern "C" void onStopSignal(int signalNumber) {
  const int savedErrno = errno;
  giveTerminalBack();
  raiseWithDefault(signalNumber);  // stops here until continued
  const struct sigaction again = handlerFor(onStopSignal, 0);
  ::sigaction(signalNumber, &again, nullptr);
  errno = savedErrno;
}

// Continued (fg): the terminal is set up again and the screen redrawn at
// the next chance. No SA_RESTART, so a read of the terminal wakes for it.
extern "C" void onContinue(int) {
  const int savedErrno = errno;
  const TerminalRestore& t = gTerminal;
  if (t.armed && t.resumable) {
    ::tcsetattr(t.inputFd, TCSANOW, &t.program);
    writeFully(t.outputFd, t.setup, t.setupLength);
    // Curses hides EINTR from its read but for a resize: as one, the
    // terminal's read wakes and the screen is drawn again.
    ::raise(SIGWINCH);
  }
  gResumed = 1;
  errno = savedErrno;
}

void useCrashStack() {
  stack_t current{};
  if (sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE) != 0) {
    stack_t own{};
    own.ss_sp = gCrashStack;
    own.ss_size = sizeof gCrashStack;
    sigaltstack(&own, nullptr);
  }
}

void copyInto(char* to, std::size_t room, std::size_t& length, std::string_view text) {
  length = std::min(text.size(), room);
  std::memcpy(to, text.data(), length);
}

}  // namespace

void rememberInheritedSignals() {
  Inherited& in = gInherited;
  in.known.fill(false);
  in.changed.fill(false);
  pthread_sigmask(SIG_SETMASK, nullptr, &in.mask);
  in.fatalInstalled = false;
  in.stopInstalled = false;
  in.writeIgnored = false;
  in.taken = true;
}

void rememberEveryDisposition() {
  ensureRemembered();
  for (int n = 1; n < NSIG; ++n) {
    readInherited(n);
  }
}

void writeFully(int fd, const char* data, std::size_t length) {
  while (length > 0) {
    const ssize_t n = ::write(fd, data, length);
    if (n < 0) {
      if (errno == EINTR) {
        continue;
      }
      return;  // a hung-up terminal: nothing more can be done
    }
    data += n;
    length -= static_cast<std::size_t>(n);
  }
}

void installFatalSignalHandlers() {
  ensureRemembered();
  if (gInherited.fatalInstalled) {
    return;
  }
  const struct sigaction fatal = handlerFor(onFatalSignal, 0);
  useCrashStack();
  const struct sigaction crash = handlerFor(onCrashSignal, SA_RESETHAND | SA_ONSTACK);
  for (int n = 1; n < NSIG; ++n) {
    // A signal the program was started with ignored stays ignored; so do
    // the write signals while the program ignores them itself.
    if (!validSignal(n) || inheritedIgnored(n) ||
        (gInherited.writeIgnored && among(kWriteSignals, n))) {
      continue;
    }
    if (among(kCrashSignals, n)) {
      setAction(n, crash);
    } else if (defaultEndsProgram(n)) {
      setAction(n, fatal);
    }
  }
  gInherited.fatalInstalled = true;
}

namespace {

// Only a program with the terminal has anything to do at Ctrl-Z. Neither
// handler restarts what it interrupts: the terminal's read must wake for
// the redraw, and every other read and write of the program retries.
void installStopHandlers() {
  if (gInherited.stopInstalled) {
    return;
  }
  if (!inheritedIgnored(SIGTSTP)) {
    setAction(SIGTSTP, handlerFor(onStopSignal, 0));
  }
  setAction(SIGCONT, handlerFor(onContinue, 0));
  gInherited.stopInstalled = true;
}

}  // namespace

void registerTerminalRestore(int inputFd, int outputFd, const termios& saved,
                             std::string_view reset, std::string_view shapeReset,
                             std::string_view setup, const termios* programSettings) {
  installFatalSignalHandlers();
  installStopHandlers();
  gTerminal.armed = 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  gTerminal.inputFd = inputFd;
  gTerminal.outputFd = outputFd;
  gTerminal.saved = saved;
  copyInto(gTerminal.reset, sizeof gTerminal.reset, gTerminal.resetLength, reset);
  copyInto(gTerminal.shapeReset, sizeof gTerminal.shapeReset, gTerminal.shapeResetLength,
           shapeReset);
  copyInto(gTerminal.setup, sizeof gTerminal.setup, gTerminal.setupLength, setup);
  gTerminal.resumable = programSettings != nullptr ? 1 : 0;
  if (programSettings != nullptr) {
    gTerminal.program = *programSettings;
  }
  gTerminal.shapeChanged = 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  gTerminal.armed = 1;
}

void noteCursorShapeChanged() { gTerminal.shapeChanged = 1; }

void clearTerminalRestore() { gTerminal.armed = 0; }

bool terminalRestoreRegistered() { return gTerminal.armed != 0; }

bool takeResumed() {
  if (gResumed == 0) {
    return false;
  }
  gResumed = 0;
  return true;
}

bool registerUnfinishedFile(std::string_view path) {
  installFatalSignalHandlers();
  gUnfinished.armed = 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  if (path.empty() || path.size() >= sizeof gUnfinished.path) {
    return false;
  }
  std::memcpy(gUnfinished.path, path.data(), path.size());
  gUnfinished.path[path.size()] = '\0';
  std::atomic_signal_fence(std::memory_order_seq_cst);
  gUnfinished.armed = 1;
  return true;
}

void clearUnfinishedFile() { gUnfinished.armed = 0; }

FatalSignalsHeld::FatalSignalsHeld() {
  ensureRemembered();
  const sigset_t ending = endingSignals();
  pthread_sigmask(SIG_BLOCK, &ending, &previous_);
}

FatalSignalsHeld::~FatalSignalsHeld() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }

void ignoreWriteSignals() {
  ensureRemembered();
  if (gInherited.writeIgnored) {
    return;
  }
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  struct sigaction own {};
  own.sa_sigaction = onWriteSignal;
  own.sa_flags = SA_SIGINFO;
  sigfillset(&own.sa_mask);
  for (int signalNumber : kWriteSignals) {
    // Ignored at start, it stays ignored, whoever sends it.
    setAction(signalNumber, inheritedIgnored(signalNumber) ? ignore : own);
  }
  gInherited.writeIgnored = true;
}

void restoreInheritedSignals() {
  clearUnfinishedFile();
  clearTerminalRestore();
  if (!gInherited.taken) {
    return;  // nothing was changed
  }
  for (int n = 1; n < NSIG; ++n) {
    const auto i = static_cast<std::size_t>(n);
    if (gInherited.changed[i]) {
      ::sigaction(n, &gInherited.action[i], nullptr);
      gInherited.changed[i] = false;
    }
  }
  pthread_sigmask(SIG_SETMASK, &gInherited.mask, nullptr);
  gInherited.fatalInstalled = false;
  gInherited.stopInstalled = false;
  gInherited.writeIgnored = false;
}

}  // namespace trevanox
