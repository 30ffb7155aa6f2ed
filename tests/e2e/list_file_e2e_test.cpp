// How the list file is made, replaced and kept through the real binary:
// the cases where a rename is refused, a kill mid-run, long paths, what the
// old list carried, closed descriptors, broken pipes and a power cut.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "e2e/e2e_fixture.hpp"
#include "e2e/numbered_lists.hpp"

namespace trevanox::e2e {
namespace {

std::string report(int names) { return numberedReport(names); }
std::string listOf(int names) { return numberedList(names); }

const std::string kOld = "OLD FAMILY\r\n";

using Outcome = ScriptOutcome;

class ListFileE2eTest : public E2eTest {
 protected:
  // A shell script run in the test's directory, $T standing for the binary,
  // with only the three standard descriptors open, as from a terminal.
  Outcome runScript(const std::string& script) const { return runListScript(dir_, script, true); }

  // Anything the program left beside its lists.
  std::vector<std::string> leftovers(const std::filesystem::path& where) const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(where)) {
      if (entry.path().filename().string().find(".trevanox-") != std::string::npos) {
        names.push_back(entry.path().filename().string());
      }
    }
    return names;
  }

  static ino_t inodeOf(const std::filesystem::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
  }
};

TEST_F(ListFileE2eTest, AStickyDirectoryTheUserOwnsNeitherOfGetsTheListInPlace) {
  if (::geteuid() != 0 || std::system("command -v setpriv >/dev/null") != 0) {
    GTEST_SKIP() << "needs root and setpriv to run as another user";
  }
  // The world may reach the test's directory; d is sticky and root's, and so
  // is the list in it, which anyone may write.
  std::filesystem::permissions(dir_, std::filesystem::perms(0755));
  std::filesystem::create_directory(dir_ / "d");
  std::filesystem::permissions(dir_ / "d", std::filesystem::perms(01777));
  writeFile("r.txt", report(3000));
  writeFile("d/L.nmf", kOld);
  std::filesystem::permissions(dir_ / "d/L.nmf", std::filesystem::perms(0666));
  const ino_t before = inodeOf(dir_ / "d/L.nmf");
  const Outcome r =
      runScript("setpriv --reuid=nobody --regid=nogroup --clear-groups $T -f fr -o d/L.nmf r.txt");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(readFile("d/L.nmf") == listOf(3000)) << "the list was not replaced";
  EXPECT_EQ(inodeOf(dir_ / "d/L.nmf"), before) << "written in place, the same file";
  EXPECT_EQ(leftovers(dir_ / "d"), std::vector<std::string>{});
}

TEST_F(ListFileE2eTest, AnAppendOnlyOrImmutableListIsRefusedAtOnceWithItsReason) {
  struct Case {
    const char* flag;
    const char* reason;
  };
  const Case cases[] = {{"+a", "the file is append-only"}, {"+i", "the file is immutable"}};
  writeFile("r.txt", report(10));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flag);
    writeFile("L.nmf", kOld);
    const std::string path = shellQuote((dir_ / "L.nmf").string());
    if (std::system(("chattr " + std::string(c.flag) + " " + path + " 2>/dev/null").c_str()) != 0) {
      GTEST_SKIP() << "chattr " << c.flag << " is not allowed here (needs root and ext4 or alike)";
    }
    const std::shared_ptr<void> unlock(
        nullptr, [&](void*) { EXPECT_EQ(std::system(("chattr -a -i " + path).c_str()), 0); });
    const Outcome r = runScript("$T -f fr -o L.nmf r.txt");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "trevanox: L.nmf: " + std::string(c.reason) + "\n");
    EXPECT_EQ(readFile("L.nmf"), kOld);
    EXPECT_EQ(leftovers(dir_), std::vector<std::string>{});
  }
}

// An append-only directory keeps every name made in it: the list is
// copied in from its open file, so run after run leaves no temporary name.
TEST_F(ListFileE2eTest, AnAppendOnlyDirectoryCollectsNoTemporaryFiles) {
  std::filesystem::create_directory(dir_ / "d");
  writeFile("d/L.nmf", kOld);
  const std::string path = shellQuote((dir_ / "d").string());
  if (std::system(("chattr +a " + path + " 2>/dev/null").c_str()) != 0) {
    GTEST_SKIP() << "chattr +a is not allowed here (needs root and ext4 or alike)";
  }
  const std::shared_ptr<void> unlock(
      nullptr, [&](void*) { EXPECT_EQ(std::system(("chattr -a " + path).c_str()), 0); });
  const ino_t before = inodeOf(dir_ / "d/L.nmf");
  for (const int names : {3000, 20, 1000, 5}) {
    SCOPED_TRACE(names);
    writeFile("r.txt", report(names));
    const Outcome r = runScript("$T -f fr -o d/L.nmf r.txt");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(readFile("d/L.nmf") == listOf(names)) << "the list was not replaced";
    EXPECT_EQ(inodeOf(dir_ / "d/L.nmf"), before);
    EXPECT_EQ(leftovers(dir_ / "d"), std::vector<std::string>{});
  }
}

// A directory that takes no new file (immutable, or not the user's to
// write) with a list the user may write: the new list is made in $TMPDIR
// and copied in only when the run has ended well, so a failed run (a line
// over 1 MiB at the report's end) leaves the old list whole.
TEST_F(ListFileE2eTest, ADirectoryThatTakesNoNewFileNeverCostsTheOldList) {
  struct Case {
    const char* what;
    const char* before;  // made ready as root
    const char* run;     // the program's command line's start
  };
  const Case cases[] = {
      {"immutable", "chattr +i d", "TMPDIR=$PWD/tmp $T"},
      {"not the user's", "chmod 755 d && chmod 666 d/L.nmf",
       "TMPDIR=$PWD/tmp setpriv --reuid=nobody --regid=nogroup --clear-groups $T"},
  };
  if (::geteuid() != 0 || std::system("command -v setpriv >/dev/null") != 0) {
    GTEST_SKIP() << "needs root, chattr and setpriv";
  }
  std::filesystem::permissions(dir_, std::filesystem::perms(0755));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::create_directories(dir_ / "d");
    std::filesystem::create_directories(dir_ / "tmp");
    std::filesystem::permissions(dir_ / "tmp", std::filesystem::perms(01777));
    writeFile("d/L.nmf", kOld);
    writeFile("good.txt", report(3000));
    writeFile("bad.txt", report(3000) + std::string(2 * 1024 * 1024, 'x') + "\r\n");
    std::filesystem::permissions(dir_ / "good.txt", std::filesystem::perms(0644));
    std::filesystem::permissions(dir_ / "bad.txt", std::filesystem::perms(0644));
    if (runScript(c.before).status != 0) {
      GTEST_SKIP() << c.before << " is not allowed here";
    }
    const std::shared_ptr<void> unlock(nullptr,
                                       [&](void*) { runScript("chattr -i d; chmod 755 d"); });
    const ino_t before = inodeOf(dir_ / "d/L.nmf");
    const Outcome failed = runScript(std::string(c.run) + " -f fr -o d/L.nmf bad.txt");
    EXPECT_EQ(failed.status, 1) << failed.err;
    EXPECT_TRUE(readFile("d/L.nmf") == kOld) << "a failed run changed the old list";
    const Outcome r = runScript(std::string(c.run) + " -f fr -o d/L.nmf good.txt");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(readFile("d/L.nmf") == listOf(3000)) << "the list was not replaced";
    EXPECT_EQ(inodeOf(dir_ / "d/L.nmf"), before);
    EXPECT_EQ(leftovers(dir_ / "d"), std::vector<std::string>{});
    EXPECT_TRUE(std::filesystem::is_empty(dir_ / "tmp"));
    runScript("chattr -i d");
    std::filesystem::remove_all(dir_ / "d");
  }
}

TEST_F(ListFileE2eTest, SigkillMidRunLeavesNothingBehind) {
  // The report comes through a FIFO that the test writes, so the run is
  // held in the middle with part of the new list written.
  writeFile("L.nmf", kOld);
  ASSERT_EQ(::mkfifo((dir_ / "r.fifo").c_str(), 0600), 0);
  const pid_t program = ::fork();
  if (program == 0) {
    if (::chdir(dir_.c_str()) != 0) {
      ::_exit(126);
    }
    ::execl(binaryUnderTest(), binaryUnderTest(), "-f", "fr", "-o", "L.nmf", "r.fifo",
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  const int fifo = ::open((dir_ / "r.fifo").c_str(), O_WRONLY);
  ASSERT_GE(fifo, 0);
  const std::string part = report(20000);
  ASSERT_EQ(::write(fifo, part.data(), part.size()), static_cast<ssize_t>(part.size()));
  bool writing = false;
  for (int i = 0; i < 500 && !writing; ++i) {
    writing = !trevanox::testing::unnamedFilesIn(dir_, program).empty();
    if (!writing) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  EXPECT_TRUE(writing) << "no unnamed list while the report was being read";
  ASSERT_EQ(::kill(program, SIGKILL), 0);
  int status = 0;
  ASSERT_EQ(::waitpid(program, &status, 0), program);
  ::close(fifo);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  EXPECT_EQ(readFile("L.nmf"), kOld);
  EXPECT_EQ(leftovers(dir_), std::vector<std::string>{});
}

TEST_F(ListFileE2eTest, AListItMadeItCanReplaceWhateverThePathLength) {
  // Seventeen directories of 250 bytes: a path of over 4096 bytes, reached
  // one step at a time, as no single call could take it.
  const std::string part(250, 'd');
  constexpr int kDepth = 17;
  const std::shared_ptr<void> remove(nullptr, [&](void*) {
    if (std::system(("rm -rf " + shellQuote((dir_ / part).string())).c_str()) != 0) {
      ADD_FAILURE() << "cannot remove " << part;
    }
  });
  int deep = ::open(dir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  for (int i = 0; i < kDepth && deep >= 0; ++i) {
    ASSERT_EQ(::mkdirat(deep, part.c_str(), 0755), 0);
    const int next = ::openat(deep, part.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ::close(deep);
    deep = next;
  }
  ASSERT_GE(deep, 0);
  const std::shared_ptr<void> closeDeep(nullptr, [deep](void*) { ::close(deep); });
  writeFile("r.txt", report(50));
  const std::string reportPath = (dir_ / "r.txt").string();
  for (const int run : {1, 2}) {
    SCOPED_TRACE(run);
    const pid_t program = ::fork();
    if (program == 0) {
      if (::fchdir(deep) != 0) {
        ::_exit(126);
      }
      ::execl(binaryUnderTest(), binaryUnderTest(), "-f", "fr", "-o", "L.nmf", reportPath.c_str(),
              static_cast<char*>(nullptr));
      ::_exit(127);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(program, &status, 0), program);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    const std::string made =
        trevanox::testing::readFile("/proc/self/fd/" + std::to_string(deep) + "/L.nmf");
    EXPECT_TRUE(made == listOf(50)) << made.size() << " bytes";
  }
}

TEST_F(ListFileE2eTest, TheOldListsAttributesAndAclComeAlong) {
  writeFile("r.txt", report(10));
  writeFile("L.nmf", kOld);
  const Outcome set =
      runScript("setfattr -n user.trevanox -v kept L.nmf && setfacl -m u:nobody:r L.nmf");
  if (set.status != 0) {
    GTEST_SKIP() << "this file system takes no user attributes or ACLs: " << set.err;
  }
  const Outcome r = runScript(
      "$T -f fr -o L.nmf r.txt && getfattr --only-values -n user.trevanox L.nmf >&2 && "
      "getfacl -c L.nmf 2>/dev/null | grep -q '^user:nobody:r--' >&2");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "kept");
  EXPECT_EQ(readFile("L.nmf"), listOf(10));
}

TEST_F(ListFileE2eTest, AClosedDescriptorIsABadOne) {
  writeFile("r.txt", report(10));
  writeFile("in.txt", report(10));
  struct Case {
    const char* script;
    const char* err;
  };
  const Case cases[] = {
      // The report takes descriptor 1 once standard output is closed.
      {"$T -f fr -o - r.txt >&-", "trevanox: standard output: Bad file descriptor\n"},
      {"$T -f fr -o /dev/stdout r.txt >&-", "trevanox: /dev/stdout: Bad file descriptor\n"},
      {"$T -f fr -o /dev/fd/3 r.txt", "trevanox: /dev/fd/3: Bad file descriptor\n"},
      {"$T -f fr -o /dev/fd/7 r.txt", "trevanox: /dev/fd/7: Bad file descriptor\n"},
      {"$T -f fr -o /dev/fd/3 - <in.txt", "trevanox: /dev/fd/3: Bad file descriptor\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    const Outcome r = runScript(c.script);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, c.err);
  }
}

TEST_F(ListFileE2eTest, ABrokenPipeEndsTheCommandLineSilentlyBySigpipe) {
  writeFile("r.txt", report(200000));
  writeFile("flagged.txt", numberedReport(200000, "VAN DYKE"));  // every name flagged
  struct Case {
    const char* name;
    const char* script;
    int status;
    const char* err;
  };
  const Case cases[] = {
      {"list", "{ $T -f fr -o - r.txt; echo $? >status; } | head -c 1 >/dev/null", 141, ""},
      {"flagged names",
       "{ $T --flagged -f fr flagged.txt; echo $? >status; } | head -c 1 >/dev/null", 141, ""},
      // Started with SIGPIPE ignored, it says so as the tools beside it do.
      {"SIGPIPE ignored",
       "trap '' PIPE; { $T -f fr -o - r.txt; echo $? >status; } | head -c 1 >/dev/null", 1,
       "trevanox: standard output: Broken pipe\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome r = runScript(c.script);
    EXPECT_EQ(r.status, 0) << r.err;
    int status = -1;
    std::ifstream(dir_ / "status") >> status;
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(r.err, c.err);
  }
}

// A file system image on a loop device, mounted under the test's directory.
class LoopMount {
 public:
  explicit LoopMount(const std::filesystem::path& dir, std::string type = "ext4")
      : image_(dir / "fs.img"), at_(dir / "m"), type_(std::move(type)) {}
  ~LoopMount() {
    if (mounted_) {
      // Best effort: a test that failed may have unmounted it already.
      if (std::system(("umount " + shellQuote(at_.string()) + " 2>/dev/null").c_str()) != 0) {
      }
    }
  }
  // Empty when mounted; else why not.
  std::string mount(bool format) {
    std::filesystem::create_directories(at_);
    // XFS takes no file system smaller than 300 MB; the image is sparse.
    const bool xfs = type_ == "xfs";
    if (format && std::system(("truncate -s " + std::string(xfs ? "320M " : "64M ") +
                               shellQuote(image_.string()) + " && mkfs." + type_ + " -q " +
                               shellQuote(image_.string()) + " >/dev/null 2>&1")
                                  .c_str()) != 0) {
      return "cannot make an " + type_ + " image (mkfs." + type_ + ")";
    }
    // Without noauto_da_alloc ext4 flushes a file renamed over another on its
    // own; with it only the program's own syncs make the list survive. XFS
    // never does.
    if (std::system(("mount -o " + std::string(xfs ? "loop " : "loop,noauto_da_alloc ") +
                     shellQuote(image_.string()) + " " + shellQuote(at_.string()) + " 2>/dev/null")
                        .c_str()) != 0) {
      return "cannot mount a loop device here (needs root and /dev/loop*)";
    }
    mounted_ = true;
    return {};
  }
  // The power cut: the file system stops at once, its log not flushed.
  bool cut() {
    const int fd = ::open(at_.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) {
      return false;
    }
    // EXT4_IOC_SHUTDOWN and XFS_IOC_GOINGDOWN are one request; its flag 2
    // is "no log flush" for both.
    unsigned flags = 2;
    const bool done = ::ioctl(fd, _IOR('X', 125, unsigned), &flags) == 0;
    ::close(fd);
    return done;
  }
  void unmount() {
    EXPECT_EQ(std::system(("umount " + shellQuote(at_.string())).c_str()), 0);
    mounted_ = false;
  }

 private:
  std::filesystem::path image_;
  std::filesystem::path at_;
  std::string type_;
  bool mounted_ = false;
};

TEST_F(ListFileE2eTest, TheScreensListSurvivesAPowerCutRightAfterTheRun) {
  if (::geteuid() != 0) {
    GTEST_SKIP() << "a loop mount needs root";
  }
  LoopMount disk(dir_);
  if (const std::string why = disk.mount(true); !why.empty()) {
    GTEST_SKIP() << why;
  }
  writeFile("r.txt", report(20000));
  writeFile("m/L.nmf", kOld);
  ASSERT_EQ(std::system("sync"), 0);  // the old list is on the disk
  auto session = start(givenBackCheck(shellQuote(binaryUnderTest())));
  ASSERT_NO_FATAL_FAILURE(answerDialogue(*session, {"r.txt", "m/L.nmf", "1", "n"}));
  ASSERT_TRUE(session->waitForQuietPrompt("Finished...want to start NAMCODE (Y/n)?", 11, 15,
                                          std::chrono::seconds(30)));
  session->sendKeys("n");
  ASSERT_TRUE(session->waitForText("rc=0"));
  // The moment the run ends, before the system writes anything of its own.
  if (!disk.cut()) {
    GTEST_SKIP() << "this kernel cannot shut an ext4 file system down (EXT4_IOC_SHUTDOWN)";
  }
  disk.unmount();
  ASSERT_EQ(disk.mount(false), "");
  EXPECT_TRUE(readFile("m/L.nmf") == listOf(20000))
      << "after the cut the list holds " << readFile("m/L.nmf").size() << " bytes";
  EXPECT_EQ(leftovers(dir_ / "m"), std::vector<std::string>{});
}

// The command line replaces an old list as safely: with no flush of its
// own a file renamed over another reaches the disk empty on XFS, and the
// old list is gone too.
class PowerCutOn : public ListFileE2eTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(PowerCutOn, TheCommandLinesListSurvivesAPowerCutRightAfterTheRun) {
  if (::geteuid() != 0) {
    GTEST_SKIP() << "a loop mount needs root";
  }
  LoopMount disk(dir_, GetParam());
  if (const std::string why = disk.mount(true); !why.empty()) {
    GTEST_SKIP() << why;
  }
  writeFile("r.txt", report(20000));
  writeFile("m/L.nmf", kOld);
  ASSERT_EQ(std::system("sync"), 0);
  const std::string command = shellQuote(binaryUnderTest()) + " -f fr -o m/L.nmf r.txt";
  ASSERT_EQ(std::system(("cd " + shellQuote(dir_.string()) + " && " + command).c_str()), 0);
  // Another program syncs a file of its own there: the log, the rename in
  // it, reaches the disk, whatever became of the list's data.
  const int other = ::open((dir_ / "m" / "other").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(other, 0);
  ASSERT_EQ(::write(other, "x", 1), 1);
  ASSERT_EQ(::fsync(other), 0);
  ::close(other);
  if (!disk.cut()) {
    GTEST_SKIP() << "this kernel cannot shut a " << GetParam() << " file system down";
  }
  disk.unmount();
  ASSERT_EQ(disk.mount(false), "");
  const std::string list = readFile("m/L.nmf");
  EXPECT_TRUE(list == listOf(20000) || list == kOld)
      << "after the cut the list holds " << list.size() << " bytes";
}

INSTANTIATE_TEST_SUITE_P(FileSystems, PowerCutOn, ::testing::Values("ext4", "xfs"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
}  // namespace trevanox::e2e
