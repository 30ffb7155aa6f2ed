#include "console/fatal_signals.hpp"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <csignal>
#include <cerrno>
#include <climits>
#include <cstring>

namespace trevanox {

namespace {

constexpr std::array<int, 4> kFatalSignals = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};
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
  bool writeIgnored = false;
  std::array<struct sigaction, kWriteSignals.size()> write{};
};

TerminalRestore gTerminal;
UnfinishedFile gUnfinished;
Dispositions gPrevious;

void writeAll(int fd, const char* data, std::size_t length) {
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

extern "C" void onFatalSignal(int signalNumber) {
  if (gUnfinished.armed) {
    ::unlink(gUnfinished.path);
  }
  const TerminalRestore& t = gTerminal;
  if (t.armed) {
    if (t.shapeChanged) {
      writeAll(t.outputFd, t.shapeReset, t.shapeResetLength);
    }
    writeAll(t.outputFd, t.reset, t.resetLength);
    // TCSANOW: a terminal whose output is stuck must not keep us here.
    ::tcsetattr(t.inputFd, TCSANOW, &t.saved);
  }
  ::_exit(128 + signalNumber);
}

void copyInto(char* to, std::size_t room, std::size_t& length, std::string_view text) {
  length = std::min(text.size(), room);
  std::memcpy(to, text.data(), length);
}

}  // namespace

void installFatalSignalHandlers() {
  if (gPrevious.fatalInstalled) {
    return;
  }
  struct sigaction action {};
  action.sa_handler = onFatalSignal;
  sigfillset(&action.sa_mask);
  for (std::size_t i = 0; i < kFatalSignals.size(); ++i) {
    sigaction(kFatalSignals[i], nullptr, &gPrevious.fatal[i]);
    if (gPrevious.fatal[i].sa_handler != SIG_IGN) {
      sigaction(kFatalSignals[i], &action, nullptr);
    }
  }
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
  for (std::size_t i = 0; i < kWriteSignals.size(); ++i) {
    sigaction(kWriteSignals[i], &ignore, &gPrevious.write[i]);
  }
  gPrevious.writeIgnored = true;
}

void restoreInheritedSignals() {
  clearUnfinishedFile();
  clearTerminalRestore();
  if (gPrevious.fatalInstalled) {
    for (std::size_t i = 0; i < kFatalSignals.size(); ++i) {
      sigaction(kFatalSignals[i], &gPrevious.fatal[i], nullptr);
    }
    gPrevious.fatalInstalled = false;
  }
  if (gPrevious.writeIgnored) {
    for (std::size_t i = 0; i < kWriteSignals.size(); ++i) {
      sigaction(kWriteSignals[i], &gPrevious.write[i], nullptr);
    }
    gPrevious.writeIgnored = false;
  }
}

}  // namespace trevanox
