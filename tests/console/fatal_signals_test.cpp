#include "console/fatal_signals.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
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

TEST(FatalSignalsTest, ASignalRemovesTheUnfinishedFileAndEndsWith128PlusItsNumber) {
  for (const int signalNumber : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) {
    SCOPED_TRACE(signalNumber);
    testing::TempDir dir;
    const std::string file = dir.write("NAMCODE.NMF.trevanox-abcdef.tmp", "A\r\n");
    const int status = inChild([&] {
      registerUnfinishedFile(file);
      ::raise(signalNumber);
    });
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 128 + signalNumber);
    EXPECT_FALSE(std::filesystem::exists(file));
  }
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
    registerUnfinishedFile(file);
    clearUnfinishedFile();
    ::raise(SIGHUP);  // ignored: the child goes on
    ::raise(SIGTERM);
  });
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 128 + SIGTERM);
  EXPECT_TRUE(std::filesystem::exists(file));
}

TEST(FatalSignalsTest, WriteSignalsAreIgnoredUntilTheInheritedOnesArePutBack) {
  const int status = inChild([] {
    ignoreWriteSignals();
    ::raise(SIGPIPE);
    ::raise(SIGXFSZ);  // both ignored: the child goes on
    installFatalSignalHandlers();
    restoreInheritedSignals();
    struct sigaction pipe {};
    struct sigaction term {};
    ::sigaction(SIGPIPE, nullptr, &pipe);
    ::sigaction(SIGTERM, nullptr, &term);
    if (pipe.sa_handler != SIG_DFL || term.sa_handler != SIG_DFL) {
      ::_exit(3);
    }
  });
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace trevanox
