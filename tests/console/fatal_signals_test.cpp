#include "console/fatal_signals.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/temp_dir.hpp"

namespace trevanox {
namespace {

// Runs `body` in a child and gives its wait status.
template <class Body>
int inChild(Body body) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    body();
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return status;
}

// Every signal whose default ends the program, not only the usual four:
// the file goes, and the program ends by that very signal, so that a shell
// loop around it stops.
TEST(FatalSignalsTest, EverySignalThatEndsTheProgramRemovesTheFileAndEndsByItself) {
  const int signals[] = {SIGTERM, SIGHUP,    SIGINT,    SIGQUIT,  SIGUSR1, SIGUSR2,
                         SIGALRM, SIGVTALRM, SIGPROF,   SIGXCPU,  SIGSYS,  SIGTRAP,
                         SIGIO,   SIGPWR,    SIGSTKFLT, SIGRTMIN, SIGRTMAX};
  for (const int signalNumber : signals) {
    SCOPED_TRACE(signalNumber);
    testing::TempDir dir;
    const std::string file = dir.write("NAMCODE.NMF.trevanox-abcdef.tmp", "A\r\n");
    const int status = inChild([&] {
      struct rlimit noCore {};
      ::setrlimit(RLIMIT_CORE, &noCore);
      rememberInheritedSignals();
      registerUnfinishedFile(file);
      ::raise(signalNumber);
      ::_exit(3);  // the signal did not end the child
    });
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), signalNumber);
    EXPECT_FALSE(std::filesystem::exists(file));
  }
}

// SIGPIPE and SIGXFSZ of the program's own writes fail the write with its
// reason; sent by another program they end the run as other signals do.
TEST(FatalSignalsTest, WriteSignalsFromElsewhereEndTheRunAndOwnOnesDoNot) {
  for (const int signalNumber : {SIGPIPE, SIGXFSZ}) {
    SCOPED_TRACE(signalNumber);
    testing::TempDir dir;
    const std::string file = dir.write("NAMCODE.NMF.trevanox-abcdef.tmp", "A\r\n");
    const int status = inChild([&] {
      struct rlimit noCore {};
      ::setrlimit(RLIMIT_CORE, &noCore);
      restoreInheritedSignals();
      rememberInheritedSignals();
      ignoreWriteSignals();
      registerUnfinishedFile(file);
      int fds[2];
      if (::pipe(fds) != 0) {
        ::_exit(4);
      }
      ::close(fds[0]);
      // The program's own broken pipe: the write fails, the run goes on.
      if (::write(fds[1], "x", 1) != -1 || errno != EPIPE) {
        ::_exit(5);
      }
      ::raise(signalNumber);
      // Another program's kill.
      const pid_t self = ::getpid();
      const pid_t sender = ::fork();
      if (sender == 0) {
        ::kill(self, signalNumber);
        ::_exit(0);
      }
      ::waitpid(sender, nullptr, 0);
      for (int i = 0; i < 100; ++i) {
        ::usleep(10000);
      }
      ::_exit(3);  // the signal did not end the child
    });
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), signalNumber);
    EXPECT_FALSE(std::filesystem::exists(file));
  }
}

// What a signal leaves the terminal with: the reset strings written and
// the shell's settings put back, on a pseudo-terminal.
TEST(FatalSignalsTest, ASignalGivesTheTerminalBackBeforeTheProgramEnds) {
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  const int slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
  ASSERT_GE(slave, 0);
  termios shell{};
  ASSERT_EQ(::tcgetattr(slave, &shell), 0);
  const int status = inChild([&] {
    rememberInheritedSignals();
    termios program = shell;
    program.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    ::tcsetattr(slave, TCSANOW, &program);
    registerTerminalRestore(slave, slave, shell, "<reset>", "<shape>", "<setup>", &program);
    ::raise(SIGINT);
    ::_exit(3);
  });
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGINT);
  termios after{};
  ASSERT_EQ(::tcgetattr(slave, &after), 0);
  EXPECT_EQ(after.c_lflag, shell.c_lflag);
  char written[64] = {};
  const ssize_t n = ::read(master, written, sizeof written - 1);
  EXPECT_EQ(std::string(written, n > 0 ? static_cast<std::size_t>(n) : 0), "<reset>");
  ::close(slave);
  ::close(master);
}

// Ctrl-Z: the terminal back while stopped, taken again and a redraw asked
// for once continued.
TEST(FatalSignalsTest, AStopGivesTheTerminalBackAndAContinueTakesItAgain) {
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  const int slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
  ASSERT_GE(slave, 0);
  termios shell{};
  ASSERT_EQ(::tcgetattr(slave, &shell), 0);
  termios program = shell;
  program.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  struct sigaction stop {};
  ::sigaction(SIGTSTP, nullptr, &stop);
  if (stop.sa_handler == SIG_IGN) {
    GTEST_SKIP() << "started with SIGTSTP ignored: nothing here can stop";
  }
  const pid_t pid = ::fork();
  if (pid == 0) {
    // A group of its own, with its parent outside it in the same session:
    // the system stops no process of an orphaned group (a test runner's
    // background job may be one).
    ::setpgid(0, 0);
    rememberInheritedSignals();
    ::tcsetattr(slave, TCSANOW, &program);
    registerTerminalRestore(slave, slave, shell, "<reset>", "", "<setup>", &program);
    ::raise(SIGTSTP);
    // Continued: a redraw is asked for once.
    ::_exit(takeResumed() && !takeResumed() ? 0 : 4);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, WUNTRACED), pid);
  ASSERT_TRUE(WIFSTOPPED(status));
  termios whileStopped{};
  ASSERT_EQ(::tcgetattr(slave, &whileStopped), 0);
  EXPECT_EQ(whileStopped.c_lflag, shell.c_lflag);
  ::kill(pid, SIGCONT);
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  termios resumed{};
  ASSERT_EQ(::tcgetattr(slave, &resumed), 0);
  EXPECT_EQ(resumed.c_lflag, program.c_lflag);
  char written[64] = {};
  const ssize_t n = ::read(master, written, sizeof written - 1);
  EXPECT_EQ(std::string(written, n > 0 ? static_cast<std::size_t>(n) : 0), "<reset><setup>");
  ::close(slave);
  ::close(master);
}

// A crash, real or sent from outside, cleans up the same way and then ends
// the program as the crash itself would: killed by that signal.
TEST(FatalSignalsTest, ACrashRemovesTheUnfinishedFileAndEndsByItsOwnSignal) {
  struct Case {
    const char* name;
    int signal;
    void (*crash)(int signalNumber);
  };
  const Case cases[] = {
      {"SIGSEGV sent", SIGSEGV, [](int n) { ::raise(n); }},
      {"SIGBUS sent", SIGBUS, [](int n) { ::raise(n); }},
      {"SIGFPE sent", SIGFPE, [](int n) { ::raise(n); }},
      {"abort()", SIGABRT, [](int) { std::abort(); }},
      {"an illegal instruction", SIGILL, [](int) { __builtin_trap(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempDir dir;
    const std::string file = dir.write("NAMCODE.NMF.trevanox-abcdef.tmp", "A\r\n");
    const int status = inChild([&] {
      struct rlimit noCore {};
      ::setrlimit(RLIMIT_CORE, &noCore);
      rememberInheritedSignals();
      registerUnfinishedFile(file);
      c.crash(c.signal);
      ::_exit(3);  // the crash did not end the child
    });
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), c.signal);
    EXPECT_FALSE(std::filesystem::exists(file));
  }
}

TEST(FatalSignalsTest, AClearedFileStaysAndAnIgnoredSignalStaysIgnored) {
  testing::TempDir dir;
  const std::string file = dir.write("list.nmf", "A\r\n");
  const int status = inChild([&] {
    ::signal(SIGHUP, SIG_IGN);  // as nohup starts us
    rememberInheritedSignals();
    registerUnfinishedFile(file);
    clearUnfinishedFile();
    ::raise(SIGHUP);  // ignored: the child goes on
    ::raise(SIGTERM);
    ::_exit(3);
  });
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
  EXPECT_TRUE(std::filesystem::exists(file));
}

// What the next program is given: the dispositions and the mask the
// program was started with, whatever it changed meanwhile.
TEST(FatalSignalsTest, TheInheritedStateIsPutBackWhole) {
  const int status = inChild([] {
    restoreInheritedSignals();   // what earlier tests in this process set up
    ::signal(SIGUSR1, SIG_IGN);  // as a shell's trap '' USR1 starts us
    sigset_t blocked;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGUSR2);
    ::sigprocmask(SIG_BLOCK, &blocked, nullptr);
    rememberInheritedSignals();
    ignoreWriteSignals();
    ::raise(SIGPIPE);
    ::raise(SIGXFSZ);  // both ignored: the child goes on
    installFatalSignalHandlers();
    {
      const FatalSignalsHeld held;  // blocks, then unblocks, what ends us
    }
    sigset_t more;
    sigemptyset(&more);
    sigaddset(&more, SIGTERM);
    ::sigprocmask(SIG_BLOCK, &more, nullptr);
    restoreInheritedSignals();
    const auto handler = [](int n) {
      struct sigaction now {};
      ::sigaction(n, nullptr, &now);
      return now.sa_handler;
    };
    sigset_t mask;
    ::sigprocmask(SIG_SETMASK, nullptr, &mask);
    const bool ok = handler(SIGPIPE) == SIG_DFL && handler(SIGTERM) == SIG_DFL &&
                    handler(SIGINT) == SIG_DFL && handler(SIGTSTP) == SIG_DFL &&
                    handler(SIGUSR1) == SIG_IGN && sigismember(&mask, SIGUSR2) == 1 &&
                    sigismember(&mask, SIGTERM) == 0;
    ::_exit(ok ? 0 : 3);
  });
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// A disposition is read only when first needed, so one changed by
// another part (curses's own handlers) after everything was read still
// goes back to the one the program was started with.
extern "C" void cursesLikeHandler(int) {}

TEST(FatalSignalsTest, EveryDispositionReadBeforeCursesIsTheOneGivenBack) {
  for (const bool readFirst : {true, false}) {
    SCOPED_TRACE(readFirst);
    const int status = inChild([readFirst] {
      restoreInheritedSignals();  // what earlier tests in this process set up
      rememberInheritedSignals();
      if (readFirst) {
        rememberEveryDisposition();
      }
      ::signal(SIGINT, cursesLikeHandler);
      installFatalSignalHandlers();
      restoreInheritedSignals();
      struct sigaction interrupt {};
      ::sigaction(SIGINT, nullptr, &interrupt);
      ::_exit(interrupt.sa_handler == SIG_DFL ? 0 : 3);
    });
    ASSERT_TRUE(WIFEXITED(status));
    // Unread, the handler set in between passes for the inherited one.
    EXPECT_EQ(WEXITSTATUS(status), readFirst ? 0 : 3);
  }
}

}  // namespace
}  // namespace trevanox
