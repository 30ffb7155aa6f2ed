#include "console/fatal_signals.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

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
