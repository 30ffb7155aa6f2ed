#include "run/companion_start.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <string>
#include <vector>

namespace trevanox {
namespace {

std::vector<std::string> strings(char* const* list) {
  std::vector<std::string> out;
  for (; *list != nullptr; ++list) {
    out.emplace_back(*list);
  }
  return out;
}

// Records the calls and what exec was given, and fails exec with a chosen
// errno.
class FakeLauncher : public ProgramLauncher {
 public:
  explicit FakeLauncher(int execError) : execError_(execError) {}
  void discardTypeAhead() override { calls.push_back("discard"); }
  void resetSignals() override { calls.push_back("signals"); }
  int exec(const char* file, char* const argv[], char* const envp[]) override {
    calls.push_back(std::string("exec ") + file);
    arguments = strings(argv);
    environmentPassed = envp;
    environment = strings(envp);
    return execError_;
  }

  std::vector<std::string> calls;
  std::vector<std::string> arguments;
  char* const* environmentPassed = nullptr;
  std::vector<std::string> environment;

 private:
  int execError_;
};

TEST(StartCompanionTest, ExecsNamcodeAloneInTheUnchangedEnvironment) {
  const std::vector<std::string> before = strings(environ);
  FakeLauncher launcher(ENOENT);
  startCompanion(launcher);
  // Type-ahead and signals are dealt with before the program is replaced.
  EXPECT_EQ(launcher.calls, (std::vector<std::string>{"discard", "signals", "exec NAMCODE"}));
  EXPECT_EQ(launcher.arguments, std::vector<std::string>{"NAMCODE"});
  EXPECT_EQ(launcher.environmentPassed, environ);
  EXPECT_EQ(launcher.environment, before);
  EXPECT_EQ(strings(environ), before);
}

TEST(StartCompanionTest, AFailedStartGivesTheShellsStatusAndOneLine) {
  struct Case {
    int error;
    int status;
    std::string message;
  };
  const Case cases[] = {
      {ENOENT, 127, "trevanox: NAMCODE: command not found"},
      {EACCES, 126, "trevanox: NAMCODE: Permission denied"},
      {ENOEXEC, 126, "trevanox: NAMCODE: Exec format error"},
      {E2BIG, 126, "trevanox: NAMCODE: Argument list too long"},
      {ENOMEM, 126, "trevanox: NAMCODE: Cannot allocate memory"},
  };
  for (const auto& c : cases) {
    FakeLauncher launcher(c.error);
    const CompanionStartFailure failure = startCompanion(launcher);
    EXPECT_EQ(failure.exitStatus, c.status) << c.message;
    EXPECT_EQ(failure.message, c.message);
  }
}

// Puts the test process's signal state back however the test ends.
class SignalStateGuard {
 public:
  SignalStateGuard() {
    sigaction(SIGPIPE, nullptr, &pipe_);
    sigaction(SIGXFSZ, nullptr, &fileSize_);
    sigprocmask(SIG_SETMASK, nullptr, &mask_);
  }
  ~SignalStateGuard() {
    sigaction(SIGPIPE, &pipe_, nullptr);
    sigaction(SIGXFSZ, &fileSize_, nullptr);
    sigprocmask(SIG_SETMASK, &mask_, nullptr);
  }

 private:
  struct sigaction pipe_ {};
  struct sigaction fileSize_ {};
  sigset_t mask_{};
};

TEST(PosixProgramLauncherTest, IgnoredAndBlockedSignalsAreReset) {
  SignalStateGuard guard;
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
  sigset_t blocked;
  sigemptyset(&blocked);
  sigaddset(&blocked, SIGUSR1);
  sigaddset(&blocked, SIGTERM);
  sigprocmask(SIG_BLOCK, &blocked, nullptr);

  PosixProgramLauncher(STDIN_FILENO).resetSignals();

  for (int signalNumber : {SIGPIPE, SIGXFSZ}) {
    struct sigaction now {};
    sigaction(signalNumber, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_DFL) << signalNumber;
  }
  sigset_t mask;
  sigprocmask(SIG_SETMASK, nullptr, &mask);
  for (int signalNumber = 1; signalNumber < NSIG; ++signalNumber) {
    EXPECT_EQ(sigismember(&mask, signalNumber), 0) << signalNumber;
  }
}

// A pseudo-terminal with a line typed on it and not yet read.
class TypedAheadTerminal {
 public:
  TypedAheadTerminal() {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) {
      return;
    }
    slave_ = ::open(::ptsname(master_), O_RDWR | O_NOCTTY | O_CLOEXEC);
  }
  ~TypedAheadTerminal() {
    if (slave_ >= 0) ::close(slave_);
    if (master_ >= 0) ::close(master_);
  }
  bool open() const { return slave_ >= 0; }
  void type(const std::string& text) const {
    ASSERT_EQ(::write(master_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  }
  bool readable(int timeoutMs) const {
    pollfd p{slave_, POLLIN, 0};
    return ::poll(&p, 1, timeoutMs) == 1 && (p.revents & POLLIN) != 0;
  }
  int slave() const { return slave_; }

 private:
  int master_ = -1;
  int slave_ = -1;
};

TEST(PosixProgramLauncherTest, TypeAheadIsDiscarded) {
  TypedAheadTerminal terminal;
  ASSERT_TRUE(terminal.open());
  terminal.type("NAMCODE\n");
  ASSERT_TRUE(terminal.readable(2000)) << "the typed line never reached the terminal";
  PosixProgramLauncher(terminal.slave()).discardTypeAhead();
  EXPECT_FALSE(terminal.readable(0));
}

}  // namespace
}  // namespace trevanox
