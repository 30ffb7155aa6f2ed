#include "console/fatal_signals.hpp"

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

constexpr std::array<int, 4> kFatalSignals = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};
// What a crash raises, or another program sends as if one had happened.
constexpr std::array<int, 5> kCrashSignals = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};
constexpr std::array<int, 2> kWriteSignals = {SIGPIPE, SIGXFSZ};

// A signal handler gets no context, so what it needs is static: plain
// arrays and flags, since it may only make async-signal-safe calls. Each
// part is filled while its flag is clear, then armed.
struct TerminalRestore {
  volatile std::sig_atomic_t armed = 0;
  volatile std::sig_atomic_t shapeChanged = 0;
  int inputFd = -1;
  int outputFd = -1;
  termios saved{};
  char reset[512] = {};
  std::size_t resetLength = 0;
  char shapeReset[64] = {};
  std::size_t shapeResetLength = 0;
};

struct UnfinishedFile {
  volatile std::sig_atomic_t armed = 0;
  char path[PATH_MAX] = {};
};

struct Dispositions {
  bool fatalInstalled = false;
  std::array<struct sigaction, kFatalSignals.size()> fatal{};
  std::array<struct sigaction, kCrashSignals.size()> crash{};
  bool writeIgnored = false;
  std::array<struct sigaction, kWriteSignals.size()> write{};
};

TerminalRestore gTerminal;
UnfinishedFile gUnfinished;
Dispositions gPrevious;

// A crash may come from a stack that has run out, so its handler runs on
// a stack of its own.
alignas(16) char gCrashStack[64 * 1024];

void cleanUp() {
  if (gUnfinished.armed) {
    ::unlink(gUnfinished.path);
  }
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

extern "C" void onFatalSignal(int signalNumber) {
  cleanUp();
  ::_exit(128 + signalNumber);
}

// The handler was reset to the default action on entry (SA_RESETHAND): the
// signal raised again ends the program as the crash would have, with its
// core dump and status, once the handler returns and unblocks it. A fault
// that is real happens again on return, now with the default action too.
extern "C" void onCrashSignal(int signalNumber) {
  cleanUp();
  ::raise(signalNumber);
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

template <std::size_t N>
void install(const std::array<int, N>& signals, std::array<struct sigaction, N>& previous,
             const struct sigaction& action) {
  for (std::size_t i = 0; i < N; ++i) {
    sigaction(signals[i], nullptr, &previous[i]);
    // A signal the program was started with ignored stays ignored.
    if (previous[i].sa_handler != SIG_IGN) {
      sigaction(signals[i], &action, nullptr);
    }
  }
}

template <std::size_t N>
void putBack(const std::array<int, N>& signals, const std::array<struct sigaction, N>& previous) {
  for (std::size_t i = 0; i < N; ++i) {
    sigaction(signals[i], &previous[i], nullptr);
  }
}

void copyInto(char* to, std::size_t room, std::size_t& length, std::string_view text) {
  length = std::min(text.size(), room);
  std::memcpy(to, text.data(), length);
}

}  // namespace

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
  if (gPrevious.fatalInstalled) {
    return;
  }
  struct sigaction action {};
  action.sa_handler = onFatalSignal;
  sigfillset(&action.sa_mask);
  install(kFatalSignals, gPrevious.fatal, action);

  useCrashStack();
  struct sigaction crash {};
  crash.sa_handler = onCrashSignal;
  crash.sa_flags = SA_RESETHAND | SA_ONSTACK;
  sigfillset(&crash.sa_mask);
  install(kCrashSignals, gPrevious.crash, crash);
  gPrevious.fatalInstalled = true;
}

void registerTerminalRestore(int inputFd, int outputFd, const termios& saved,
                             std::string_view reset, std::string_view shapeReset) {
  installFatalSignalHandlers();
  gTerminal.armed = 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  gTerminal.inputFd = inputFd;
  gTerminal.outputFd = outputFd;
  gTerminal.saved = saved;
  copyInto(gTerminal.reset, sizeof gTerminal.reset, gTerminal.resetLength, reset);
  copyInto(gTerminal.shapeReset, sizeof gTerminal.shapeReset, gTerminal.shapeResetLength,
           shapeReset);
  gTerminal.shapeChanged = 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  gTerminal.armed = 1;
}

void noteCursorShapeChanged() { gTerminal.shapeChanged = 1; }

void clearTerminalRestore() { gTerminal.armed = 0; }

bool terminalRestoreRegistered() { return gTerminal.armed != 0; }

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
  sigset_t fatal;
  sigemptyset(&fatal);
  for (int signalNumber : kFatalSignals) {
    sigaddset(&fatal, signalNumber);
  }
  pthread_sigmask(SIG_BLOCK, &fatal, &previous_);
}

FatalSignalsHeld::~FatalSignalsHeld() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }

void ignoreWriteSignals() {
  if (gPrevious.writeIgnored) {
    return;
  }
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  install(kWriteSignals, gPrevious.write, ignore);
  gPrevious.writeIgnored = true;
}

void restoreInheritedSignals() {
  clearUnfinishedFile();
  clearTerminalRestore();
  if (gPrevious.fatalInstalled) {
    putBack(kFatalSignals, gPrevious.fatal);
    putBack(kCrashSignals, gPrevious.crash);
    gPrevious.fatalInstalled = false;
  }
  if (gPrevious.writeIgnored) {
    putBack(kWriteSignals, gPrevious.write);
    gPrevious.writeIgnored = false;
  }
}

}  // namespace trevanox
