// The list is replaced whole or not at all and never over the report, and a
// run that writes nothing says so: the real program in tmux, as a user meets
// a full disk, a size limit, a signal, a hostile list name or a wrong layout.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "e2e/e2e_fixture.hpp"
#include "e2e/tmux_session.hpp"

namespace trevanox::e2e {
namespace {

const std::string kOldList = "OLD FAMILY\r\n";

// Family Roots lines; names from `flaggedFrom` on hold a space and stop.
std::string report(int names, int flaggedFrom) {
  std::string out;
  char line[64];
  for (int i = 0; i < names; ++i) {
    std::snprintf(line, sizeof line,
                  i < flaggedFrom ? "%5d  NAME%06d, Given\r\n" : "%5d  NAME %06d, Given\r\n", i, i);
    out += line;
  }
  return out;
}

class SafetyE2eTest : public E2eTest {
 protected:
  // The program under a shell that records the terminal's settings before
  // and after, and leaves the program's process id in trevanox.pid.
  std::unique_ptr<TmuxSession> startChecked(const std::string& before = "",
                                            std::map<std::string, std::string> environment = {}) {
    return start(givenBackCheck("(" + before + "echo $BASHPID >trevanox.pid; exec " +
                                shellQuote(binaryUnderTest()) + ")"),
                 std::move(environment));
  }

  // The message at (11, 10), then a key: the run ends with status 1 and
  // the terminal as it was.
  static void expectEndWith(TmuxSession& session, const std::string& message) {
    ASSERT_TRUE(session.waitForTextAt(message, 11, 10));
    ASSERT_TRUE(session.waitForQuietPrompt("Press any key to end.", 13, 10));
    session.sendKeys("x");
    ASSERT_TRUE(session.waitForText("TTY-SAME"));
    EXPECT_TRUE(session.waitForText("rc=1"));
  }
};

TEST_F(SafetyE2eTest, SigtermAtACorrectionStopKeepsTheOldList) {
  // The first thousand go into the new list; the 1001st stops.
  writeFile("r.txt", report(1200, 1000));
  writeFile("NAMCODE.NMF", kOldList);
  auto session = startChecked();
  ASSERT_NO_FATAL_FAILURE(answerDialogue(*session, {"r.txt", "", "1", "y"}));
  ASSERT_TRUE(session->waitForText("NAME 001000"));
  EXPECT_EQ(trevanox::testing::unnamedFilesIn(dir_, programPid()).size(), 1u);
  ASSERT_EQ(::kill(programPid(), SIGTERM), 0);
  ASSERT_TRUE(session->waitForText("TTY-SAME"));
  EXPECT_TRUE(session->waitForText("rc=143"));
  EXPECT_EQ(readFile("NAMCODE.NMF"), kOldList);
  EXPECT_EQ(unfinishedFiles(), std::vector<std::string>{});
}

// SIGPIPE and SIGXFSZ sent by another program end the run as SIGTERM does
// (the program's own, from a write, fail the write: the test below).
TEST_F(SafetyE2eTest, WriteSignalsFromAnotherProgramEndTheRunAndKeepTheOldList) {
  for (const int signalNumber : {SIGPIPE, SIGXFSZ}) {
    SCOPED_TRACE(signalNumber);
    writeFile("r.txt", report(1200, 1000));
    writeFile("NAMCODE.NMF", kOldList);
    auto session = startChecked();
    ASSERT_NO_FATAL_FAILURE(answerDialogue(*session, {"r.txt", "", "1", "y"}));
    ASSERT_TRUE(session->waitForText("NAME 001000"));
    ASSERT_EQ(::kill(programPid(), signalNumber), 0);
    ASSERT_TRUE(session->waitForText("TTY-SAME"));
    EXPECT_TRUE(session->waitForText("rc=" + std::to_string(128 + signalNumber)));
    EXPECT_EQ(readFile("NAMCODE.NMF"), kOldList);
    EXPECT_EQ(unfinishedFiles(), std::vector<std::string>{});
  }
}

TEST_F(SafetyE2eTest, AFileSizeLimitIsShownAndKeepsTheOldList) {
  writeFile("r.txt", report(3000, 3000));
  writeFile("NAMCODE.NMF", kOldList);
  auto session = startChecked("ulimit -f 8; ");  // 8 KB; the list is 36 KB
  ASSERT_NO_FATAL_FAILURE(answerDialogue(*session, {"r.txt", "", "1", "n"}));
  expectEndWith(*session, "Cannot write NAMCODE.NMF: File too large");
  EXPECT_EQ(readFile("NAMCODE.NMF"), kOldList);
  EXPECT_EQ(unfinishedFiles(), std::vector<std::string>{});
}

TEST_F(SafetyE2eTest, AListThatCannotBeMadeIsShownBeforeAnyCorrectionStop) {
  writeFile("r.txt", report(5, 0));
  auto session = startChecked();
  ASSERT_NO_FATAL_FAILURE(answerDialogue(*session, {"r.txt", "no/such/list.nmf", "1", "y"}));
  // Shown in place of the first stop, which would have asked for nothing.
  expectEndWith(*session, "Cannot create no/such/list.nmf: No such file or directory");
}

TEST_F(SafetyE2eTest, AFullFileSystemIsShownAndKeepsTheOldList) {
  if (::geteuid() != 0) {
    GTEST_SKIP() << "mounting a small file system needs root";
  }
  const std::string mount = (dir_ / "small").string();
  std::filesystem::create_directory(mount);
  if (std::system(("mount -t tmpfs -o size=16k tmpfs '" + mount + "'").c_str()) != 0) {
    GTEST_SKIP() << "cannot mount a tmpfs here";
  }
  const std::shared_ptr<void> unmount(nullptr, [mount](void*) {
    if (std::system(("umount '" + mount + "'").c_str()) != 0) {
      ADD_FAILURE() << "cannot unmount " << mount;
    }
  });
  writeFile("r.txt", report(3000, 3000));
  writeFile("small/list.nmf", kOldList);
  auto session = startChecked();
  ASSERT_NO_FATAL_FAILURE(answerDialogue(*session, {"r.txt", "small/list.nmf", "1", "n"}));
  expectEndWith(*session, "Cannot write small/list.nmf: No space left on device");
  EXPECT_EQ(readFile("small/list.nmf"), kOldList);
  EXPECT_EQ(unfinishedFiles(), std::vector<std::string>{});
}

TEST_F(SafetyE2eTest, ADescriptorTheShellDidNotGiveIsABadOneEvenWhenTheReportHasItsNumber) {
  const std::string bytes = report(1500, 1500);
  for (const char* list : {"/dev/fd/3", "/proc/self/fd/3", "/dev/fd/9"}) {
    SCOPED_TRACE(list);
    writeFile("r.txt", bytes);
    auto session = startChecked();
    ASSERT_NO_FATAL_FAILURE(answerDialogue(*session, {"r.txt", list, "1", "n"}));
    ASSERT_NO_FATAL_FAILURE(
        expectEndWith(*session, "Cannot create " + std::string(list) + ": Bad file descriptor"));
    EXPECT_TRUE(readFile("r.txt") == bytes) << "the report changed";
  }
}

TEST_F(SafetyE2eTest, ARunThatFindsNoNamesSaysSoUnderEitherSetUp) {
  writeFile("r.txt", report(10, 10));
  const std::map<std::string, std::string> setUps[] = {
      {}, {{"TERM", "xterm-256color"}, {"LANG", "C"}, {"LC_ALL", "C"}}};
  for (const auto& environment : setUps) {
    SCOPED_TRACE(environment.empty() ? "tmux, UTF-8" : "xterm-256color, LANG=C");
    writeFile("NAMCODE.NMF", kOldList);
    auto session = startChecked("", environment);
    ASSERT_NO_FATAL_FAILURE(
        answerDialogue(*session, {"r.txt", "", "2", "n", "y"}));  // Family Roots read as PAF
    expectEndWith(*session, "No names found in r.txt read as PAF; no list written.");
    EXPECT_EQ(readFile("NAMCODE.NMF"), kOldList);
  }
}

TEST_F(SafetyE2eTest, EveryNameDroppedMakesNoListAndNoOffer) {
  writeFile("r.txt", report(2, 0));
  writeFile("NAMCODE.NMF", kOldList);
  auto session = startChecked();
  ASSERT_NO_FATAL_FAILURE(answerDialogue(*session, {"r.txt", "", "1", "y"}));
  for (const char* name : {"NAME 000000", "NAME 000001"}) {
    ASSERT_TRUE(session->waitForText(name));
    for (int i = 0; i < 15; ++i) {
      session->sendKey("DC");
    }
    session->sendKey("Enter");
  }
  expectEndWith(*session, "No names found in r.txt: every name dropped; no list written.");
  EXPECT_EQ(readFile("NAMCODE.NMF"), kOldList);
}

TEST_F(SafetyE2eTest, ALongPathIsShortenedOnTheConversionScreen) {
  std::filesystem::create_directories(dir_ / "genealogy/family1");
  const std::filesystem::path fifo = dir_ / "genealogy/family1/roots-1994-all.txt";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Held open for writing, so that the conversion screen stays.
  const int writer = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  auto session = startChecked();
  ASSERT_NO_FATAL_FAILURE(
      answerDialogue(*session, {"genealogy/family1/roots-1994-all.txt", "", "1", "n"}));
  ASSERT_TRUE(session->waitForTextAt("Standby...", 5, 12));
  const auto screen = session->capture();
  EXPECT_EQ(screen[6],
            std::string(9, ' ') +
                "converting genealogy/fa...1994-all.txt data from Family Roots format to");
  ::close(writer);
  expectEndWith(*session,
                "No names found in genea...ll.txt read as Family Roots; no list written.");
}

}  // namespace
}  // namespace trevanox::e2e
