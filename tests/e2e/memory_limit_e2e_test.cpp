// The program under a 64 MiB memory limit, as a small container or a
// systemd service gives it: a GEDCOM NAME that CONC lines make 1 GB long ends
// the run at its first MiB with its reason, and the run is never killed for
// memory. The limit is a systemd scope where systemd runs, else a cgroup v2
// of the test's own with the memory controller, else a child of the test's
// own cgroup v1 memory group; without any the test is skipped with the reason.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "e2e/e2e_fixture.hpp"

namespace trevanox::e2e {
namespace {

constexpr const char* kLimit = "64M";

std::string contentsOf(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

bool writeTo(const std::filesystem::path& path, const std::string& text) {
  std::ofstream out(path);
  out << text;
  out.flush();
  return static_cast<bool>(out);
}

// A cgroup made for the test with its memory limit set (v2's memory.max or
// v1's memory.limit_in_bytes); removed at the end.
class MemoryCgroup {
 public:
  // Empty when it could be made; else why not.
  std::string make() {
    std::string why = "no cgroup v2 with the memory controller";
    for (const char* mount : {"/sys/fs/cgroup", "/sys/fs/cgroup/unified"}) {
      const std::filesystem::path root = mount;
      const std::string controllers = contentsOf(root / "cgroup.controllers");
      if (controllers.find("memory") == std::string::npos) {
        why += std::string(", ") + mount + (controllers.empty() ? " is not one" : " lacks it");
        continue;
      }
      if (contentsOf(root / "cgroup.subtree_control").find("memory") == std::string::npos &&
          !writeTo(root / "cgroup.subtree_control", "+memory")) {
        why += std::string(", ") + mount + " does not give it to its children";
        continue;
      }
      path_ = root / ("trevanox-memory-test-" + std::to_string(::getpid()));
      std::error_code error;
      if (!std::filesystem::create_directory(path_, error) ||
          !writeTo(path_ / "memory.max", kLimit)) {
        why += std::string(", cannot make a cgroup under ") + mount;
        remove();
        continue;
      }
      writeTo(path_ / "memory.swap.max", "0");
      return "";
    }
    return makeV1(why);
  }
  ~MemoryCgroup() { remove(); }
  const std::filesystem::path& path() const { return path_; }
  // How often the kernel killed a process of it for memory.
  int oomKills() const {
    std::istringstream events(contentsOf(path_ / (v1_ ? "memory.oom_control" : "memory.events")));
    std::string key;
    int count = 0;
    while (events >> key >> count) {
      if (key == "oom_kill") {
        return count;
      }
    }
    return 0;
  }

 private:
  // Under the v1 memory group this process is in, as a container gives it.
  std::string makeV1(std::string why) {
    std::istringstream groups(contentsOf("/proc/self/cgroup"));
    std::string line;
    std::string own;
    while (std::getline(groups, line)) {
      if (const auto at = line.find(":memory:"); at != std::string::npos) {
        own = line.substr(at + 8);
      }
    }
    const std::filesystem::path root =
        std::filesystem::path("/sys/fs/cgroup/memory") / std::filesystem::path(own).relative_path();
    if (own.empty() || !std::filesystem::exists(root / "memory.limit_in_bytes")) {
      return why + ", and no cgroup v1 memory group";
    }
    path_ = root / ("trevanox-memory-test-" + std::to_string(::getpid()));
    std::error_code error;
    if (!std::filesystem::create_directory(path_, error) ||
        !writeTo(path_ / "memory.limit_in_bytes", kLimit)) {
      remove();
      return why + ", and cannot make a cgroup under " + root.string();
    }
    // Without swap accounting the limit holds memory alone; swap is not
    // where a 1 GB name would go unseen here.
    writeTo(path_ / "memory.memsw.limit_in_bytes", kLimit);
    v1_ = true;
    return "";
  }

  void remove() {
    if (!path_.empty()) {
      std::error_code ignored;
      std::filesystem::remove(path_, ignored);
      path_.clear();
    }
  }
  std::filesystem::path path_;
  bool v1_ = false;
};

// Runs the shell script in `directory`, inside the cgroup when one is
// given; the script's status, 128 + n when signal n ended it.
int runIn(const std::filesystem::path& directory, const std::string& script,
          const std::optional<std::filesystem::path>& cgroup) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (cgroup && !writeTo(*cgroup / "cgroup.procs", std::to_string(::getpid()))) {
      ::_exit(125);
    }
    if (::chdir(directory.c_str()) != 0) {
      ::_exit(126);
    }
    ::execl("/bin/sh", "sh", "-c", script.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

class MemoryLimitE2eTest : public E2eTest {};

TEST_F(MemoryLimitE2eTest, AGigabyteGedcomNameUnderA64MibLimitEndsWithItsReason) {
  writeFile("L.nmf", "OLD\r\n");
  // The NAME's line is line 4; 2,000,000 CONC lines of 502 bytes follow it.
  const std::string run =
      "{ printf '0 HEAD\\r\\n1 CHAR UTF-8\\r\\n0 @I1@ INDI\\r\\n1 NAME John /Smith\\r\\n'; "
      "yes \"$(printf '2 CONC %0493d\\r' 0)\" | head -n 2000000; } | " +
      shellQuote(binaryUnderTest()) + " -f gedcom -o L.nmf - 2>err.txt";
  int status = -1;
  std::string limiter;
  const std::string scope =
      std::string("systemd-run --scope --quiet -p MemoryMax=") + kLimit + " -p MemorySwapMax=0 ";
  if (runIn(dir_, scope + "true >/dev/null 2>&1", std::nullopt) == 0) {
    limiter = "a systemd scope";
    status = runIn(dir_, scope + "sh -c " + shellQuote(run), std::nullopt);
  } else {
    MemoryCgroup cgroup;
    if (const std::string why = cgroup.make(); !why.empty()) {
      GTEST_SKIP() << "no memory limit can be set here: systemd-run cannot start a scope "
                      "(systemd is not running), and "
                   << why;
    }
    limiter = "cgroup " + cgroup.path().string();
    status = runIn(dir_, run, cgroup.path());
    EXPECT_EQ(cgroup.oomKills(), 0) << "killed for memory";
  }
  SCOPED_TRACE(limiter);
  EXPECT_EQ(status, 1) << "128 + 9 is a kill for memory";
  EXPECT_EQ(readFile("err.txt"),
            "trevanox: standard input: line 4 starts a name longer than 1 MiB; not a name-list "
            "report\n");
  EXPECT_EQ(readFile("L.nmf"), "OLD\r\n");
}

}  // namespace
}  // namespace trevanox::e2e
