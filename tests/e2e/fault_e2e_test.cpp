// Faults the real program meets in a real terminal (tmux): the terminal
// going away, a SIGTERM in the middle of a conversion, a file failure shown
// to the user. Each ends the program with the terminal given back and
// nothing already written lost.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "e2e/e2e_fixture.hpp"
#include "e2e/tmux_session.hpp"

namespace trevanox::e2e {
namespace {

// Each test starts the program in a tmux session, waits for text at a fixed row and column before
// it types, brings on one fault and then collects evidence. That evidence is the process state
// under /proc, the files left in dir_, or the rc= and TTY-SAME lines that givenBackCheck prints
// once the program has ended. Tests that watch or signal the process start it through withPidFile,
// because programPid reads the file that shell leaves. The two parameterised suites share
// FailureCase and judge by screen, status and files alone.
bool running(pid_t pid) { return processRunning(pid); }

// User plus system CPU time of a process, in clock ticks.
long cpuTicks(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  // The process name stands in parentheses and may itself hold spaces or a parenthesis, so the
  // last ") " marks its end: in "42 (a) b) S 1 ..." the fields resume at S.
  const std::size_t close = line.rfind(") ");
  // With no stat file to read, line stays empty and the count is 0.
  if (close == std::string::npos) {
    return 0;
  }
  // After the name: state is field 3, utime and stime fields 14 and 15.
  std::istringstream fields(line.substr(close + 2));
  std::string field;
  long ticks = 0;
  // Counting starts at 3 because the process id and name were cut off above. With 7 in field 14
  // and 3 in field 15 the result is 10.
  for (int number = 3; number <= 15 && fields >> field; ++number) {
    if (number >= 14) {
      ticks += std::stol(field);
    }
  }
  return ticks;
}

class FaultE2eTest : public E2eTest {
 protected:
  // Answers the dialogue up to the conversion: the report, the default
  // list, Family Roots, no correction.
  static bool walkToConversion(TmuxSession& session, const std::string& report) {
    // Reports failure through its result, since ASSERT_ macros work only in functions returning
    // void; callers wrap the call in ASSERT_TRUE. Each wait keeps a key from reaching the screen
    // before the one it is meant for.
    if (!session.waitForTextAt("Enter [path]FileName of your name list:", 5, 1)) {
      return false;
    }
    session.sendKeys(report);
    session.sendKey("Enter");
    if (!session.waitForTextAt("Save your converted file as NAMCODE.NMF? (Y/n)", 5, 15)) {
      return false;
    }
    session.sendKey("Enter");
    if (!session.waitForTextAt("1.  Family Roots (Quinsept)", 8, 10)) {
      return false;
    }
    session.sendKeys("1");
    if (!session.waitForTextAt("Want to edit names", 5, 5)) {
      return false;
    }
    // Nothing is awaited after this last key, so the caller has to wait for the conversion screen
    // itself.
    session.sendKeys("n");
    return true;
  }
};

TEST_F(FaultE2eTest, ClosedTerminalEndsTheProgramAtAPrompt) {
  auto session = start(withPidFile());
  ASSERT_TRUE(session->waitForTextAt("Enter [path]FileName of your name list:", 5, 1));
  // No Enter follows, so the program is still reading the field when its terminal goes away.
  session->sendKeys("report");
  ASSERT_TRUE(session->waitForText("report"));
  // The prompt on screen shows that the shell has already written its id and become the program. A
  // missing or empty file would give 0, and kill with 0 signals the caller's whole process group,
  // hence the check below.
  const pid_t program = programPid();
  ASSERT_GT(program, 0);
  // Without this, a program that had ended early would pass the wait below.
  ASSERT_TRUE(running(program));

  session->closeTerminal();

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  while (running(program) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (running(program)) {
    // The ticks spent in one more second tell a busy loop from a process that merely sleeps.
    // SIGKILL comes before FAIL, which leaves the test, so that no process stays behind.
    const long before = cpuTicks(program);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const long used = cpuTicks(program) - before;
    ::kill(program, SIGKILL);
    FAIL() << "the program still runs a second after its terminal closed, using " << used
           << " clock ticks of CPU in the next second";
  }
}

// Family Roots lines of about 90 bytes whose names are NAME<9 digits>.
constexpr std::size_t kLines = 6'500'000;

void writeLargeReport(const std::filesystem::path& path) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  std::string block;
  char line[128];
  for (std::size_t i = 0; i < kLines; ++i) {
    // The modulo keeps the first number within six columns, so each line is 88 bytes and fits the
    // buffer, while the name carries the full index and stays distinct.
    const int length = std::snprintf(
        line, sizeof line,
        "%6zu NAME%09zu, Given Names And Some More Text To Make The Line Long Enough 1767\r\n",
        i % 1000000, i);
    block.append(line, static_cast<std::size_t>(length));
    // Lines go out in blocks of about 1 MiB: 11,916 lines make 1,048,608 bytes, the first size
    // past the limit. The write after the loop takes the remainder.
    if (block.size() >= (1 << 20)) {
      out.write(block.data(), static_cast<std::streamsize>(block.size()));
      block.clear();
    }
  }
  out.write(block.data(), static_cast<std::streamsize>(block.size()));
}

TEST_F(FaultE2eTest, SigtermDuringAConversionKeepsTheOldListAndGivesTheTerminalBack) {
  writeLargeReport(dir_ / "large.txt");
  // 6,500,000 lines of 88 bytes are 572,000,000 bytes, above the 524,288,000 asked for. This also
  // catches a write cut short, as by a full disk, which writeLargeReport does not report.
  ASSERT_GT(std::filesystem::file_size(dir_ / "large.txt"), 500u << 20);
  const std::string oldList = "OLD FAMILY\r\n";
  writeFile("NAMCODE.NMF", oldList);

  auto session = start(givenBackCheck(withPidFile()));
  ASSERT_TRUE(walkToConversion(*session, "large.txt"));
  ASSERT_TRUE(session->waitForTextAt("Standby...", 5, 12, std::chrono::seconds(10)));
  const pid_t program = programPid();
  ASSERT_GT(program, 0);
  // The new list is being written beside the old one, unnamed.
  ASSERT_TRUE(session->waitFor(
      [&](const auto&) { return !trevanox::testing::unnamedFilesIn(dir_, program).empty(); },
      "an unnamed list beside NAMCODE.NMF"));
  // The wait above places the signal inside the writing; sent sooner, it would find the old list
  // untouched and prove little.
  ASSERT_EQ(::kill(program, SIGTERM), 0);

  ASSERT_TRUE(session->waitForText("TTY-SAME", std::chrono::seconds(10)));
  // 143 is 128 plus 15, the number of SIGTERM, as a shell reports a process ended by that signal.
  EXPECT_TRUE(session->waitForText("rc=143"));
  EXPECT_EQ(readFile("NAMCODE.NMF"), oldList);
  EXPECT_EQ(unfinishedFiles(), std::vector<std::string>{});
}

// The name becomes part of the test's name, so it must be unique in its suite and hold only
// letters, digits or underscores. ReportRefusedTest does not read list.
struct FailureCase {
  const char* name;
  const char* report;
  const char* list;  // nullptr: the default list
  const char* message;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in place of its
// raw bytes.
void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.name; }

class FailureShownTest : public FaultE2eTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(FailureShownTest, MessageStaysUntilAKeyThenStatusOne) {
  const FailureCase& c = GetParam();
  writeFile("report.txt", "    1  ADAMS, John\r\n");
  std::filesystem::create_directory(dir_ / "adir");
  // Nothing opens the other end, so a plain blocking open for writing would hang here.
  ASSERT_EQ(::mkfifo((dir_ / "fifo").c_str(), 0600), 0);
  auto session = start(givenBackCheck(shellQuote(binaryUnderTest())));
  ASSERT_TRUE(session->waitForTextAt("Enter [path]FileName of your name list:", 5, 1));
  session->sendKeys(c.report);
  session->sendKey("Enter");
  ASSERT_TRUE(session->waitForTextAt("Save your converted file as NAMCODE.NMF? (Y/n)", 5, 15));
  if (c.list == nullptr) {
    session->sendKey("Enter");
  } else {
    session->sendKeys("n");
    ASSERT_TRUE(session->waitForTextAt("Enter output filename:", 5, 20));
    session->sendKeys(c.list);
    session->sendKey("Enter");
  }
  ASSERT_TRUE(session->waitForTextAt("1.  Family Roots (Quinsept)", 8, 10));
  session->sendKeys("1");
  ASSERT_TRUE(session->waitForTextAt("Want to edit names", 5, 5));
  session->sendKeys("n");

  ASSERT_TRUE(session->waitForTextAt(c.message, 11, 10));
  ASSERT_TRUE(session->waitForQuietPrompt("Press any key to end.", 13, 10));
  // Gives a program that does not wait for the key time to end, so that the status check can
  // notice it.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(session->exitStatus(), std::nullopt) << "the program ended without waiting";
  session->sendKeys("x");
  ASSERT_TRUE(session->waitForText("TTY-SAME"));
  EXPECT_TRUE(session->waitForText("rc=1"));
  // A list that cannot be created must not fall back to the default name.
  EXPECT_FALSE(exists("NAMCODE.NMF"));
}

INSTANTIATE_TEST_SUITE_P(
    Files, FailureShownTest,
    ::testing::Values(FailureCase{"ListIsADirectory", "report.txt", "adir",
                                  "Cannot create adir: Is a directory"},
                      FailureCase{"TerminalAsList", "report.txt", "/dev/tty",
                                  "Cannot create /dev/tty: is a terminal"},
                      FailureCase{"FifoListWithoutAReader", "report.txt", "fifo",
                                  "Cannot create fifo: no process is reading it"}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

class ReportRefusedTest : public FaultE2eTest, public ::testing::WithParamInterface<FailureCase> {};

// A report that the conversion could not read is told on the title screen
// as soon as it is named, and the field asks again with the name in it;
// emptied, the field ends the run as at the start.
TEST_P(ReportRefusedTest, IsToldAtTheTitleScreenAndAskedAgain) {
  const FailureCase& c = GetParam();
  std::filesystem::create_directory(dir_ / "adir");
  ASSERT_EQ(::mkfifo((dir_ / "fifo").c_str(), 0600), 0);
  auto session = start(givenBackCheck(shellQuote(binaryUnderTest())));
  ASSERT_TRUE(session->waitForTextAt("Enter [path]FileName of your name list:", 5, 1));
  const std::string report = c.report;
  session->sendKeys(report);
  session->sendKey("Enter");
  ASSERT_TRUE(session->waitForTextAt(c.message, 7, 10));
  ASSERT_TRUE(session->waitForTextAt(report, 5, 44));
  ASSERT_TRUE(session->waitForTextAt("T R E V A N O X  1.02", 2, 30));
  EXPECT_TRUE(session->cursor().visible);
  // The cursor goes to the start, then one Delete per byte empties the field, 11 for missing.txt.
  // Bytes equal characters here because the names in the cases are plain ASCII.
  session->sendKey("Home");
  for (std::size_t i = 0; i < report.size(); ++i) {
    session->sendKey("DC");
  }
  session->sendKey("Enter");
  ASSERT_TRUE(session->waitForText("TTY-SAME"));
  // Leaving by the emptied field counts as a normal end, unlike the status 1 of a failed
  // conversion.
  EXPECT_TRUE(session->waitForText("rc=0"));
  EXPECT_FALSE(exists("NAMCODE.NMF"));
}

INSTANTIATE_TEST_SUITE_P(
    Reports, ReportRefusedTest,
    ::testing::Values(
        FailureCase{"Missing", "missing.txt", nullptr,
                    "Cannot open missing.txt: No such file or directory"},
        FailureCase{"Directory", "adir", nullptr, "Cannot open adir: Is a directory"},
        FailureCase{"Device", "/dev/zero", nullptr, "Cannot open /dev/zero: not a regular file"},
        FailureCase{"FifoWithoutAWriter", "fifo", nullptr,
                    "Cannot open fifo: no process is writing it"},
        // 36 bytes, the whole field: the message would pass column 80.
        FailureCase{"LongNameShortened", "genealogy/family1/roots-1994-all.txt", nullptr,
                    "Cannot open genealogy/fami...ts-1994-all.txt: No such file or "
                    "directory"}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

}  // namespace
}  // namespace trevanox::e2e
