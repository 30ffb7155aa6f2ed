// Where the new list is written when its directory takes no new file, through
// the real binary: immutable, not the user's, append-only, a list mounted
// over its name. A SIGKILL at any moment leaves the old list or the new one,
// whole; a run where neither the directory nor $TMPDIR takes the file is
// refused before it reads; a file an earlier run left is told and kept.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "e2e/e2e_fixture.hpp"
#include "e2e/numbered_lists.hpp"
#include "e2e/tmux_session.hpp"

namespace trevanox::e2e {
namespace {

using namespace std::chrono_literals;

std::string report(int names) { return numberedReport(names); }
std::string listOf(int names) { return numberedList(names); }
// Longer than the new list and unlike it in every line, so that any mix of
// the two shows.
std::string oldList(int names) { return numberedList(names, "OLDER"); }

using Outcome = ScriptOutcome;

class ListPlaceE2eTest : public E2eTest {
 protected:
  // A shell script run in the test's directory, $T standing for the binary.
  Outcome runScript(const std::string& script) const { return runListScript(dir_, script); }

  // Files of the program's temporary names anywhere under the test's directory.
  std::vector<std::filesystem::path> namedLeftovers() const {
    std::vector<std::filesystem::path> found;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir_)) {
      if (entry.path().filename().string().find(".trevanox-") != std::string::npos) {
        found.push_back(entry.path());
      }
    }
    return found;
  }

  // Starts `command` (a shell command line that execs the program, so that
  // the process is the program's) in the test's directory.
  pid_t startCommand(const std::string& command) const {
    const pid_t pid = ::fork();
    if (pid == 0) {
      if (::chdir(dir_.c_str()) != 0) {
        ::_exit(126);
      }
      const int null = ::open("/dev/null", O_WRONLY);
      ::dup2(null, 2);
      ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    return pid;
  }
};

// The program's descriptor that writes `path`, as /proc shows it, if any.
bool writesFile(pid_t pid, const std::filesystem::path& path) {
  const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(fds, error)) {
    std::error_code unreadable;
    if (std::filesystem::read_symlink(entry.path(), unreadable) != path || unreadable) {
      continue;
    }
    std::ifstream info("/proc/" + std::to_string(pid) + "/fdinfo/" +
                       entry.path().filename().string());
    std::string key;
    std::string flags;
    while (info >> key >> flags) {
      if (key == "flags:") {
        return (std::stoi(flags, nullptr, 8) & O_ACCMODE) == O_WRONLY;
      }
    }
  }
  return false;
}

// The program, or a process it started, writes `path`: the program itself,
// or it waits for a process of its own to end (the kernel's do_wait), which
// it does only while that copies its list.
bool programWrites(pid_t pid, const std::filesystem::path& path) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/wchan");
  std::string waitsIn;
  in >> waitsIn;
  return waitsIn == "do_wait" || writesFile(pid, path);
}

// Waits for every process left to this one as their subreaper (what a
// killed program may have started), up to a time limit.
void reapOrphans() {
  const auto until = std::chrono::steady_clock::now() + 10s;
  while (std::chrono::steady_clock::now() < until) {
    const pid_t got = ::waitpid(-1, nullptr, WNOHANG);
    if (got < 0) {
      return;  // none left
    }
    if (got == 0) {
      std::this_thread::sleep_for(1ms);
    }
  }
  ADD_FAILURE() << "a process the program started is still running";
}

struct PlaceCase {
  const char* name;
  const char* before;   // made ready as root, in the test's directory
  const char* after;    // undone at the end
  const char* command;  // the program's command line, $T the binary
};

void PrintTo(const PlaceCase& c, std::ostream* out) { *out << c.name; }

class KilledListTest : public ListPlaceE2eTest, public ::testing::WithParamInterface<PlaceCase> {};

constexpr int kNewNames = 400000;
constexpr int kOldNames = 500000;

// SIGKILL at random points of a run, and once in the middle of copying the
// finished list into the old one: the list is the old one whole or the new
// one whole, never a mix, and at most one named file is left, the new list.
TEST_P(KilledListTest, ASigkillAnywhereLeavesTheOldListOrTheNewOneWhole) {
  const PlaceCase& c = GetParam();
  if (::geteuid() != 0 || std::system("command -v setpriv chattr >/dev/null") != 0) {
    GTEST_SKIP() << "needs root, chattr and setpriv";
  }
  std::filesystem::permissions(dir_, std::filesystem::perms(0755));
  std::filesystem::create_directories(dir_ / "d");
  std::filesystem::create_directories(dir_ / "tmp");
  std::filesystem::permissions(dir_ / "tmp", std::filesystem::perms(01777));
  writeFile("r.txt", report(kNewNames));
  writeFile("d/L.nmf", "");
  writeFile("other.nmf", "");
  std::filesystem::permissions(dir_ / "r.txt", std::filesystem::perms(0644));
  if (const Outcome ready = runScript(c.before); ready.status != 0) {
    GTEST_SKIP() << c.before << " is not allowed here: " << ready.err;
  }
  const std::shared_ptr<void> undo(nullptr, [&](void*) { runScript(c.after); });
  const std::filesystem::path list = dir_ / "d/L.nmf";
  const std::string oldText = oldList(kOldNames);
  const std::string newText = listOf(kNewNames);
  const auto putOldList = [&] {
    std::ofstream out(list, std::ios::binary | std::ios::trunc);
    out << oldText;
  };
  ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  const std::shared_ptr<void> notReaper(nullptr, [](void*) { ::prctl(PR_SET_CHILD_SUBREAPER, 0); });
  const std::string command = "T=" + shellQuote(binaryUnderTest()) + "; exec " + c.command;

  // One run to its end: how long a run takes, and that it replaces the list.
  putOldList();
  const auto started = std::chrono::steady_clock::now();
  pid_t program = startCommand(command);
  int status = 0;
  ASSERT_EQ(::waitpid(program, &status, 0), program);
  const auto runTime = std::chrono::steady_clock::now() - started;
  reapOrphans();
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  ASSERT_TRUE(trevanox::testing::readFile(list) == newText) << "the list was not replaced";
  EXPECT_EQ(namedLeftovers(), std::vector<std::filesystem::path>{});

  std::mt19937 random(20270105);
  std::uniform_int_distribution<long> at(
      0, std::chrono::duration_cast<std::chrono::microseconds>(runTime * 11 / 10).count());
  constexpr int kKills = 16;
  int old = 0;
  int replaced = 0;
  int leftovers = 0;
  for (int kill = 0; kill <= kKills; ++kill) {
    SCOPED_TRACE(kill);
    putOldList();
    program = startCommand(command);
    if (kill < kKills) {
      std::this_thread::sleep_for(std::chrono::microseconds(at(random)));
    } else {
      // The last: as the finished list is being copied into the old one.
      bool copying = false;
      while (!copying && ::waitpid(program, &status, WNOHANG) == 0) {
        copying = programWrites(program, list);
      }
      EXPECT_TRUE(copying) << "the copy into the old list was not seen";
    }
    ::kill(program, SIGKILL);
    ::waitpid(program, &status, 0);
    reapOrphans();
    const std::string left = trevanox::testing::readFile(list);
    if (left == oldText) {
      ++old;
    } else if (left == newText) {
      ++replaced;
    } else {
      ADD_FAILURE() << "the list is neither the old one nor the new one: " << left.size()
                    << " bytes, starting " << left.substr(0, 13);
    }
    // Copied in from its open file, the new list has no name. Only where a
    // rename is refused after all (a kernel that does not mark a mounted
    // file) is it copied from a named file, which a kill in that copy
    // leaves: one, and the whole new list.
    const std::vector<std::filesystem::path> named = namedLeftovers();
    EXPECT_LE(named.size(), 1u);
    for (const std::filesystem::path& file : named) {
      EXPECT_TRUE(trevanox::testing::readFile(file) == newText) << file << " is not the new list";
      std::error_code ignored;
      std::filesystem::remove(file, ignored);
    }
    leftovers += static_cast<int>(named.size());
  }
  RecordProperty("named leftovers", leftovers);
  RecordProperty("kept old", old);
  RecordProperty("replaced", replaced);
}

INSTANTIATE_TEST_SUITE_P(
    Directories, KilledListTest,
    ::testing::Values(
        PlaceCase{"Immutable", "chattr +i d", "chattr -i d",
                  "env TMPDIR=$PWD/tmp $T -f fr -o d/L.nmf r.txt"},
        PlaceCase{"NotTheUsers", "chmod 755 d && chmod 666 d/L.nmf", "true",
                  "env TMPDIR=$PWD/tmp setpriv --reuid=nobody --regid=nogroup --clear-groups "
                  "$T -f fr -o d/L.nmf r.txt"},
        PlaceCase{"AppendOnly", "chattr +a d", "chattr -a d", "$T -f fr -o d/L.nmf r.txt"},
        PlaceCase{"MountedOverItsName", "mount --bind other.nmf d/L.nmf", "umount d/L.nmf",
                  "$T -f fr -o d/L.nmf r.txt"}),
    [](const ::testing::TestParamInfo<PlaceCase>& info) { return info.param.name; });

// Neither the list's directory (immutable) nor $TMPDIR (immutable too)
// takes the new file: the command line refuses the run with both reasons,
// the old list untouched.
TEST_F(ListPlaceE2eTest, NeitherTheDirectoryNorTmpdirTakesTheFileTheCommandLineRefuses) {
  std::filesystem::create_directories(dir_ / "d");
  std::filesystem::create_directories(dir_ / "ro");
  writeFile("r.txt", report(3000));
  writeFile("d/L.nmf", oldList(10));
  if (runScript("chattr +i d ro").status != 0) {
    GTEST_SKIP() << "chattr +i is not allowed here (needs root and ext4 or alike)";
  }
  const std::shared_ptr<void> undo(nullptr, [&](void*) { runScript("chattr -i d ro"); });
  const Outcome r = runScript("TMPDIR=ro $T -f fr -o d/L.nmf r.txt");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "trevanox: d/L.nmf: Operation not permitted; nor in ro/: Operation not permitted\n");
  EXPECT_EQ(readFile("d/L.nmf"), oldList(10));
  EXPECT_EQ(namedLeftovers(), std::vector<std::filesystem::path>{});
}

// A file of the list's temporary names beside it (what a run killed as it
// renamed its list leaves) is told once by -v, and kept.
TEST_F(ListPlaceE2eTest, TheCommandLineTellsALeftoverOfAnEarlierRunAndKeepsIt) {
  writeFile("r.txt", report(3));
  writeFile("L.nmf", oldList(2));
  writeFile("L.nmf.trevanox-Xy12Ab.tmp", listOf(2));
  Outcome r = runScript("$T -v -f fr -o L.nmf r.txt");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(r.err.starts_with("replacing L.nmf (2 names, ")) << r.err;
  EXPECT_TRUE(
      r.err.ends_with(")\n3 names written to L.nmf; 0 corrected, 0 dropped.\n"
                      "L.nmf.trevanox-Xy12Ab.tmp is left from an earlier run.\n"))
      << r.err;
  EXPECT_EQ(readFile("L.nmf"), listOf(3));
  EXPECT_EQ(readFile("L.nmf.trevanox-Xy12Ab.tmp"), listOf(2));
  // Without -v, nothing; with two of them, their names' pattern.
  EXPECT_EQ(runScript("$T -f fr -o L.nmf r.txt").err, "");
  writeFile("L.nmf.trevanox-000000.tmp", "");
  r = runScript("$T -v -f fr -o L.nmf r.txt 2>&1 | tail -1 >&2");
  EXPECT_EQ(r.err, "2 files 'L.nmf.trevanox-*.tmp' are left from earlier runs.\n");
}

struct TerminalCase {
  const char* name;
  std::map<std::string, std::string> environment;
  int height;
};

void PrintTo(const TerminalCase& c, std::ostream* out) { *out << c.name; }

class ListPlaceScreensTest : public ListPlaceE2eTest,
                             public ::testing::WithParamInterface<TerminalCase> {
 protected:
  std::unique_ptr<TmuxSession> startProgram(std::map<std::string, std::string> environment) {
    SessionOptions options;
    options.workingDirectory = dir_.string();
    options.environment = GetParam().environment;
    options.environment.merge(environment);
    options.height = GetParam().height;
    return std::make_unique<TmuxSession>(shellQuote(binaryUnderTest()), options);
  }
};

// The screens refuse the same run at once, before the first correction
// stop, on the failure screen.
TEST_P(ListPlaceScreensTest, NeitherTheDirectoryNorTmpdirTakesTheFileTheScreensRefuse) {
  std::filesystem::create_directories(dir_ / "d");
  std::filesystem::create_directories(dir_ / "ro");
  writeFile("r.txt", "    1  VAN DYKE, Peter\r\n    2  ADAMS, John\r\n");
  writeFile("d/L.nmf", oldList(10));
  if (runScript("chattr +i d ro").status != 0) {
    GTEST_SKIP() << "chattr +i is not allowed here (needs root and ext4 or alike)";
  }
  const std::shared_ptr<void> undo(nullptr, [&](void*) { runScript("chattr -i d ro"); });
  auto session = startProgram({{"TMPDIR", "ro"}});
  ASSERT_NO_FATAL_FAILURE(
      answerDialogue(*session, {.report = "r.txt", .list = "d/L.nmf", .editKey = "y"}));
  ASSERT_TRUE(session->waitForQuietPrompt("Press any key to end.", 13, 10));
  EXPECT_EQ(session->capture()[10], "         Cannot create d/L.nmf: Operation not permitted;");
  EXPECT_EQ(session->capture()[11], "         nor in ro/: Operation not permitted");
  EXPECT_EQ(TmuxSession::textAt(session->capture(), 18, 15, 30), std::string(30, ' '))
      << "a name stopped for correction";
  session->sendKeys("x");
  EXPECT_EQ(session->waitForExit(), 1);
  EXPECT_EQ(readFile("d/L.nmf"), oldList(10));
}

// The completion screen tells a leftover beside the list under its summary.
TEST_P(ListPlaceScreensTest, TheScreensTellALeftoverOfAnEarlierRun) {
  writeFile("r.txt", "    1  ADAMS, John\r\n    2  BROWN, Ann\r\n");
  writeFile("NAMCODE.NMF.trevanox-Xy12Ab.tmp", "ADAMS\r\n");
  auto session = startProgram({});
  ASSERT_NO_FATAL_FAILURE(answerDialogue(*session, {.report = "r.txt"}));
  ASSERT_TRUE(session->waitForQuietPrompt("Finished...want to start NAMCODE (Y/n)?", 11, 15));
  EXPECT_EQ(TmuxSession::textAt(session->capture(), 13, 15, 66),
            "2 names written to NAMCODE.NMF; 0 corrected, 0 dropped.           ");
  EXPECT_EQ(TmuxSession::textAt(session->capture(), 15, 15, 66),
            "NAMCODE.NMF.trevanox-Xy12Ab.tmp is left from an earlier run.      ");
  session->sendKeys("n");
  EXPECT_EQ(session->waitForExit(), 0);
  EXPECT_EQ(readFile("NAMCODE.NMF"), "ADAMS\r\nBROWN\r\n");
  EXPECT_EQ(readFile("NAMCODE.NMF.trevanox-Xy12Ab.tmp"), "ADAMS\r\n");
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, ListPlaceScreensTest,
    ::testing::Values(TerminalCase{"Tmux", {}, 25},
                      TerminalCase{
                          "XtermInTheCLocale", {{"TERM", "xterm-256color"}, {"LANG", "C"}}, 25},
                      TerminalCase{"SmallestTerminal", {}, 24}),
    [](const ::testing::TestParamInfo<TerminalCase>& info) { return info.param.name; });

}  // namespace
}  // namespace trevanox::e2e
