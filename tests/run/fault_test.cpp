// Faults around the files of a conversion, run as the non-interactive
// driver runs one (correction off, status 1 and the first failure's message
// when something fails): each ends in good time with a clear message and
// loses nothing that was already written.

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "console/fatal_signals.hpp"
#include "files/append_writer.hpp"
#include "files/line_reader.hpp"
#include "files/run_error.hpp"
#include "run/conversion.hpp"
#include "support/fault_injecting_file_api.hpp"
#include "support/temp_dir.hpp"

namespace trevanox {
namespace {

using namespace std::chrono_literals;
using testing::FaultInjectingFileApi;
using testing::readFile;
using testing::TempDir;

// Serves as user and as group id; on Linux it is by custom the user nobody.
constexpr uid_t kNobody = 65534;
// An exit status apart from the 0 and 1 of a conversion, so that the parent can skip the case
// instead of judging it.
constexpr int kCannotDropPrivileges = 77;
// No numbered report gives this name, so a list that was overwritten cannot pass for the old one.
const std::string kOldList = "OLD NAME\r\n";

// What the parent learns of the child. The status stays -1 when a signal ended the child, whether
// a crash or the kill at the time limit.
struct Outcome {
  bool finished = false;  // ended before the time limit
  int status = -1;        // 0, or 1 after a failure
  std::string message;    // the failure's message, empty when none
};

// A write to a pipe may take part of the text, so the rest is sent again until nothing is left. An
// error ends it quietly: the child has no other way to report one.
void writeAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(fd, text.data(), text.size());
    if (n <= 0) {
      return;
    }
    text.remove_prefix(static_cast<std::size_t>(n));
  }
}

// Converts in a child process, so that a conversion that hangs fails the
// test instead of stopping it, and so that the child alone can give up
// root. The child ends with 1 and the message when something failed.
Outcome convertInChild(const std::string& report, const std::string& list, ReportLayout layout,
                       bool unprivileged, FileApi& files, const std::function<void()>& inChild,
                       const std::vector<int>& closeInChild, std::chrono::milliseconds limit) {
  int pipeFds[2];
  // O_CLOEXEC acts on exec only, so after the fork both processes hold both ends. Each closes the
  // end it does not use; if the parent kept the write end, its read would never see the end of the
  // message.
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "pipe failed";
    return {};
  }
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(pipeFds[0]);
    // Groups go first and the user last, because a process that has given up root may no longer
    // change its groups. Tests not run as root have nothing to give up and go straight on.
    if (unprivileged && ::geteuid() == 0 &&
        (::setgroups(0, nullptr) != 0 || ::setresgid(kNobody, kNobody, kNobody) != 0 ||
         ::setresuid(kNobody, kNobody, kNobody) != 0)) {
      // The reason travels by the same pipe as a conversion's message and ends up in the text of
      // the skip.
      writeAll(pipeFds[1], std::string("setresuid: ") + std::strerror(errno));
      ::_exit(kCannotDropPrivileges);
    }
    // As the program does: a write fails with its reason instead.
    ignoreWriteSignals();
    // The fork copied these descriptors too. A copy of a FIFO's read end left open here would
    // count as a reader, and the write would not fail when the real one quits.
    for (const int fd : closeInChild) {
      ::close(fd);
    }
    // Runs after the fork, so a limit set here, such as one on file size, does not touch the test
    // process.
    if (inChild) {
      inChild();
    }
    RunError error;
    convertReport({report, list, layout}, error, files);
    // The message is empty after a clean run. Leaving by _exit skips destructors and exit
    // handlers, so the child does not tear down what it shares with the test, such as the
    // temporary directory.
    writeAll(pipeFds[1], error.message());
    ::_exit(error.failed() ? 1 : 0);
  }
  ::close(pipeFds[1]);
  Outcome outcome;
  // One fixed deadline for the whole run: the time left is worked out anew before each poll, so a
  // child that keeps sending small pieces cannot stretch it.
  const auto deadline = std::chrono::steady_clock::now() + limit;
  bool ended = false;
  while (!ended) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd ready{pipeFds[0], POLLIN, 0};
    // A poll that returns 0 has run out of time. The loop then ends with ended still false, which
    // is what marks the child for the kill below.
    if (left.count() <= 0 || ::poll(&ready, 1, static_cast<int>(left.count())) == 0) {
      break;
    }
    char buffer[512];
    const ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
    // A read of 0 bytes means that the child's write end is closed, normally because the child is
    // gone. A read cut short by a signal is tried again; other errors end the loop.
    if (n > 0) {
      outcome.message.append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      ended = true;
    }
  }
  ::close(pipeFds[0]);
  // The kill has to come before waitpid, which would otherwise wait for a hanging child without
  // limit.
  if (!ended) {
    ::kill(pid, SIGKILL);
  }
  int waitStatus = 0;
  ::waitpid(pid, &waitStatus, 0);
  // A child that crashes closes the pipe as well, so the end of the message alone does not prove a
  // proper exit.
  outcome.finished = ended && WIFEXITED(waitStatus);
  outcome.status = WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : -1;
  return outcome;
}

// Where a case's report and list are, and what the list held before.
struct Files {
  // The first three members are given by position in most cases, so their order matters; the
  // defaults let a case that cannot run return a skip reason alone.
  std::string report = {};
  std::string list = {};
  std::optional<std::string> listBefore = {};  // nothing: no list file beforehand
  std::string skip = {};                       // not empty: why the case cannot run here
  std::shared_ptr<void> keep = nullptr;        // what the case holds open or mounted until it ends
  std::vector<int> closeInChild = {};          // descriptors the conversion must not inherit
};

// A descriptor held (and inherited by the child) until the case ends.
std::shared_ptr<void> holdOpen(int fd) {
  // The pointer is null but the deleter still runs when the last owner goes, which a shared_ptr
  // grants and a unique_ptr would not. It serves here as a plain action at the end of the case.
  return std::shared_ptr<void>(nullptr, [fd](void*) { ::close(fd); });
}

// One row of the table. The test calls prepare, then script on the file calls, runs the conversion
// in a child with inChild, and judges it by message and checkList. The designated initializers
// below must keep the order of these members. A null checkList leaves the list unexamined.
struct FaultCase {
  const char* name;
  std::function<Files(const TempDir&)> prepare;
  ReportLayout format = ReportLayout::FamilyRoots;
  bool unprivileged = false;  // run as nobody when the tests run as root
  std::function<void(FaultInjectingFileApi&)> script = nullptr;  // failures the file calls meet
  std::function<void()> inChild = nullptr;                       // limits set in the child alone
  // Ample for the cases that do real work; those that must be refused at once set 3 s instead.
  std::chrono::milliseconds limit = 60s;
  // The expected message, from the files; empty for a clean conversion.
  std::function<std::string(const Files&)> message;
  // Checks the list after the run, given the report's bytes.
  std::function<void(const Files&, const std::string& report)> checkList = nullptr;
};

// GoogleTest finds this by argument lookup and prints the case's name, where it would otherwise
// dump the bytes of the struct.
void PrintTo(const FaultCase& c, std::ostream* out) { *out << c.name; }

// A report of name lines "  <n>  NAME<n>, Given", all of one length;
// flagged, each name holds a space ("NAME <n>") and so stops for correction.
std::string numberedReport(int names, bool flagged = false) {
  // Lines are 32 bytes, or 33 when flagged: name 7 is "    7  NAME000007, Given Names" and CR LF.
  // The number column holds five digits, so the lengths stay equal up to 100,000 names.
  std::string report;
  char line[64];
  for (int i = 0; i < names; ++i) {
    std::snprintf(line, sizeof line, "%5d  NAME%s%06d, Given Names\r\n", i, flagged ? " " : "", i);
    report += line;
  }
  return report;
}

// The list the whole numbered report gives.
std::string numberedList(int names, bool flagged = false) {
  // Must follow the name format of numberedReport. An entry takes 12 bytes with its CR LF, or 13
  // when flagged, so 3000 plain names make 36,000 bytes; the size limits in the cases build on
  // this.
  std::string list;
  char name[32];
  for (int i = 0; i < names; ++i) {
    std::snprintf(name, sizeof name, "NAME%s%06d\r\n", flagged ? " " : "", i);
    list += name;
  }
  return list;
}

// Lines of random bytes, NUL, Ctrl-Z, commas, dashes and blanks among
// them, ended by CR LF, CR or LF at random. No line is blank, so that a PAF
// report does not end at the first few.
std::string randomLines(std::size_t size) {
  // A fixed seed gives the same bytes in each run with the same library, so a failure can be
  // repeated.
  std::mt19937 random(20240611);
  std::uniform_int_distribution<int> percent(0, 99);
  std::uniform_int_distribution<int> lineLength(1, 60);
  std::uniform_int_distribution<int> anyByte(0, 255);
  // The length is needed because the text starts with a NUL; without it the string would be empty
  // and the modulo 5 below would index past its end.
  const std::string frequent("\0\x1a,- ", 5);
  const char* ends[] = {"\r\n", "\r", "\n"};
  std::string bytes;
  // The loop may start one byte short of the size and add a line of 60 bytes with a two-byte end,
  // 61 bytes over at most, so nothing is allocated again.
  bytes.reserve(size + 64);
  while (bytes.size() < size) {
    const int length = lineLength(random);
    for (int i = 0; i < length; ++i) {
      char byte;
      // About three bytes in ten come from the frequent ones. CR and LF are drawn again, so that
      // lines end only where an end is added below, and so are a blank or NUL at the start of a
      // line.
      do {
        byte = percent(random) < 30 ? frequent[static_cast<std::size_t>(percent(random)) % 5]
                                    : static_cast<char>(anyByte(random));
      } while (byte == '\r' || byte == '\n' || (i == 0 && (byte == ' ' || byte == '\0')));
      bytes.push_back(byte);
    }
    bytes += ends[percent(random) % 3];
  }
  return bytes;
}

// Every name of the list holds no line end and appears in the report, each
// after the one before, as names taken from successive lines would.
void expectNamesFromReport(const std::string& list, const std::string& report) {
  // With a CR LF at the very end, the find below always meets one, and end is never npos.
  ASSERT_TRUE(list.empty() || list.ends_with("\r\n"));
  std::size_t from = 0;
  std::size_t names = 0;
  for (std::size_t start = 0; start < list.size(); ++names) {
    const std::size_t end = list.find("\r\n", start);
    const std::string_view name = std::string_view(list).substr(start, end - start);
    start = end + 2;
    ASSERT_FALSE(name.empty()) << "name " << names;
    // The split above is at CR LF pairs, so this catches a CR or LF standing alone inside a name.
    ASSERT_EQ(name.find_first_of("\r\n"), std::string_view::npos) << "name " << names;
    const std::size_t at = report.find(name, from);
    ASSERT_NE(at, std::string::npos) << "name " << names << " is not in the report";
    // Going on one byte past the start of the match keeps the order strict. Taking the earliest
    // match is enough: if a name is found before its true place, the names after it still have
    // their own places ahead.
    from = at + 1;
  }
  // Keeps an empty list from passing, as the loop would then check nothing. Lines average about 32
  // bytes, so 1 MiB holds some 33,000 of them.
  EXPECT_GT(names, 1000u) << "the random report should give names";
}

// Builds the one form the failures share, such as "Cannot open DIR/missing.txt: No such file or
// directory".
std::string cannot(const char* verb, const std::string& path, const char* reason) {
  return std::string("Cannot ") + verb + " " + path + ": " + reason;
}

// An empty expected message also makes the test expect status 0.
std::string noMessage(const Files&) { return {}; }

// Without an earlier list, unchanged means that no file has appeared at the path.
void listUnchanged(const Files& files, const std::string&) {
  if (files.listBefore) {
    EXPECT_EQ(readFile(files.list), *files.listBefore);
  } else {
    EXPECT_FALSE(testing::fileExists(files.list)) << "a list was made";
  }
}

// A plain report and an earlier list that a failed run must leave alone.
Files withOldList(const TempDir& dir, const std::string& report) {
  // The list is written whatever the report is, so the report may be a path that does not exist or
  // a device.
  dir.write("list.txt", kOldList);
  return {report, dir.file("list.txt"), kOldList};
}

// Files a run left beside its list (their names say whose they are).
std::vector<std::string> unfinishedFiles(const std::filesystem::path& directory) {
  std::vector<std::string> names;
  std::error_code error;
  // With the error code, a directory that cannot be opened gives an empty walk instead of an
  // exception. The walk goes into subdirectories, since a list may lie in one.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(directory, error)) {
    if (entry.path().filename().string().find(".trevanox-") != std::string::npos) {
      names.push_back(entry.path().string());
    }
  }
  return names;
}

// A tmpfs of a few KB at dir/small, unmounted when the case ends; a case
// that cannot mount one (not root) is skipped.
Files onSmallFileSystem(const TempDir& dir) {
  const std::string mount = dir.file("small");
  std::filesystem::create_directory(mount);
  if (::geteuid() != 0) {
    return {.skip = "mounting a small file system needs root"};
  }
  // The quotes keep a path with blanks in one piece for the shell.
  const int status = std::system(("mount -t tmpfs -o size=16k tmpfs '" + mount + "'").c_str());
  if (status != 0) {
    return {.skip = "cannot mount a tmpfs here"};
  }
  // The report stays outside the mount; only the list has to fit there, and its 36,000 bytes do
  // not fit in 16 KiB.
  Files f = withOldList(dir, dir.write("report.txt", numberedReport(3000)));
  // listBefore still holds the old text, so listUnchanged now compares the copy inside the mount.
  f.list = mount + "/list.txt";
  {
    // The inner block closes the stream, so the old list is fully written before the conversion
    // starts and no open file keeps the mount busy.
    std::ofstream out(f.list, std::ios::binary);
    out << kOldList;
  }
  // The test declares its TempDir before its Files, so this runs first and the directory is
  // removed only after the unmount. The path is captured by value because the local string is gone
  // by then.
  f.keep = std::shared_ptr<void>(nullptr, [mount](void*) {
    if (std::system(("umount '" + mount + "'").c_str()) != 0) {
      ADD_FAILURE() << "cannot unmount " << mount;
    }
  });
  return f;
}

// The list named through a descriptor of the report that the child
// inherits, as `3<report.txt` gives it.
Files withListThroughTheReport(const TempDir& dir, const std::string& directory) {
  const std::string report = dir.write("report.txt", numberedReport(1500));
  const int fd = ::open(report.c_str(), O_RDONLY);
  // The child has the same descriptor numbers after the fork, so with descriptor 3 the path
  // "/dev/fd/3" leads it to the report. The descriptor must stay open until then, which keep sees
  // to.
  Files f{report, directory + std::to_string(fd), std::nullopt};
  f.keep = holdOpen(fd);
  return f;
}

// A FIFO list whose reader takes the first bytes and goes away, while the
// conversion still has more than a pipe holds to write.
Files withReaderThatQuits(const TempDir& dir) {
  ::mkfifo(dir.file("fifo").c_str(), 0600);
  // O_NONBLOCK lets the read end open at once with no writer there. It is opened before the
  // conversion starts, which would otherwise find a FIFO that nobody reads.
  const int reader = ::open(dir.file("fifo").c_str(), O_RDONLY | O_NONBLOCK);
  // 20000 names make 240,000 bytes of list, well over the 65,536 a Linux pipe holds by default, so
  // the writer is still busy when the reader goes.
  Files f{dir.write("report.txt", numberedReport(20000)), dir.file("fifo"), std::nullopt};
  f.closeInChild = {reader};
  // Waits up to 10 s for the first bytes, takes at most 100 and closes the only read end left. The
  // thread belongs to the parent alone, since a fork copies just the thread that calls it.
  auto quitter = std::make_shared<std::thread>([reader] {
    pollfd ready{reader, POLLIN, 0};
    char some[100];
    if (::poll(&ready, 1, 10000) == 1) {
      (void)!::read(reader, some, sizeof some);
    }
    ::close(reader);
  });
  // The thread must be joined before its object is destroyed, or the program would be terminated.
  f.keep = std::shared_ptr<void>(nullptr, [quitter](void*) { quitter->join(); });
  return f;
}

// A terminal device other than the test's own: the far side of a new pty.
Files withTerminalAsList(const TempDir& dir) {
  // O_NOCTTY keeps the new terminal from becoming the controlling terminal of the test run.
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  // The far side can be opened only after both grantpt and unlockpt have succeeded.
  if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
    return {.skip = "no pseudo-terminal can be had here"};
  }
  Files f{dir.write("report.txt", numberedReport(10)), ::ptsname(master), std::nullopt};
  // The far side lasts only as long as the master is open.
  f.keep = holdOpen(master);
  return f;
}

std::vector<FaultCase> faultCases() {
  return {
      {.name = "MissingReport",
       .prepare = [](const TempDir& dir) { return withOldList(dir, dir.file("missing.txt")); },
       .message =
           [](const Files& f) { return cannot("open", f.report, "No such file or directory"); },
       .checkList = listUnchanged},
      {.name = "UnreadableReport",
       .prepare =
           [](const TempDir& dir) {
             const std::string report = dir.write("report.txt", numberedReport(10));
             ::chmod(report.c_str(), 0);
             return withOldList(dir, report);
           },
       .unprivileged = true,
       .message = [](const Files& f) { return cannot("open", f.report, "Permission denied"); },
       .checkList = listUnchanged},
      {.name = "ReportIsADirectory",
       .prepare =
           [](const TempDir& dir) {
             std::filesystem::create_directory(dir.file("adir"));
             return withOldList(dir, dir.file("adir"));
           },
       .message = [](const Files& f) { return cannot("open", f.report, "Is a directory"); },
       .checkList = listUnchanged},
      {.name = "FifoWithoutWriterIsRefusedAtOnce",
       .prepare =
           [](const TempDir& dir) {
             ::mkfifo(dir.file("fifo").c_str(), 0600);
             return withOldList(dir, dir.file("fifo"));
           },
       .limit = 3s,
       .message =
           [](const Files& f) { return cannot("open", f.report, "no process is writing it"); },
       .checkList = listUnchanged},
      {.name = "LineAsLongAsTheLimitIsOneName",
       .prepare =
           [](const TempDir& dir) {
             const std::string report = dir.write(
                 "report.txt", "1234567" + std::string(LineReader::kLineLimit - 9, 'A') + ",x");
             return Files{report, dir.file("list.txt"), std::nullopt};
           },
       .message = noMessage,
       .checkList =
           [](const Files& f, const std::string&) {
             const std::string list = readFile(f.list);
             EXPECT_EQ(list.size(), LineReader::kLineLimit - 9 + 2);
             EXPECT_TRUE(list == std::string(LineReader::kLineLimit - 9, 'A') + "\r\n");
           }},
      // Memory stays bounded: the line is not held past the limit.
      {.name = "LineLongerThanTheLimitEndsTheRun",
       .prepare =
           [](const TempDir& dir) {
             return withOldList(dir,
                                dir.write("report.txt", "   1  ADAMS, J\r\n1234567" +
                                                            std::string(10 << 20, 'A') + ",x\r\n"));
           },
       .message =
           [](const Files& f) {
             return cannot("read", f.report, "line 2 is longer than 1 MiB; not a name-list report");
           },
       .checkList = listUnchanged},
      {.name = "RandomBytesFamilyRoots",
       .prepare =
           [](const TempDir& dir) {
             return Files{dir.write("report.txt", randomLines(1 << 20)), dir.file("list.txt"),
                          std::nullopt};
           },
       .message = noMessage,
       .checkList =
           [](const Files& f, const std::string& report) {
             expectNamesFromReport(readFile(f.list), report);
           }},
      {.name = "RandomBytesPaf",
       .prepare =
           [](const TempDir& dir) {
             return Files{dir.write("report.txt", "-\r\n" + randomLines(1 << 20)),
                          dir.file("list.txt"), std::nullopt};
           },
       .format = ReportLayout::Paf,
       .message = noMessage,
       .checkList =
           [](const Files& f, const std::string& report) {
             expectNamesFromReport(readFile(f.list), report);
           }},
      {.name = "ListIsADirectory",
       .prepare =
           [](const TempDir& dir) {
             std::filesystem::create_directory(dir.file("adir"));
             return Files{dir.write("report.txt", numberedReport(10)), dir.file("adir"),
                          std::nullopt};
           },
       .message = [](const Files& f) { return cannot("create", f.list, "Is a directory"); },
       .checkList = [](const Files& f,
                       const std::string&) { EXPECT_TRUE(std::filesystem::is_empty(f.list)); }},
      {.name = "ReadOnlyList",
       .prepare =
           [](const TempDir& dir) {
             Files f = withOldList(dir, dir.write("report.txt", numberedReport(10)));
             ::chmod(f.list.c_str(), 0444);
             return f;
           },
       .unprivileged = true,
       .message = [](const Files& f) { return cannot("create", f.list, "Permission denied"); },
       .checkList = listUnchanged},
      {.name = "FullDeviceAsList",
       .prepare =
           [](const TempDir& dir) {
             return Files{dir.write("report.txt", numberedReport(10)), "/dev/full", std::nullopt};
           },
       .message =
           [](const Files& f) { return cannot("write", f.list, "No space left on device"); }},
      {.name = "ReadFailingMidwayKeepsTheOldList",
       .prepare =
           [](const TempDir& dir) {
             return withOldList(dir, dir.write("report.txt", numberedReport(30000)));
           },
       .script =
           [](FaultInjectingFileApi& files) {
             files.readSteps.assign(3, FaultInjectingFileApi::Step::pass());
             files.readSteps.push_back(FaultInjectingFileApi::Step::fail(EIO));
           },
       .message = [](const Files& f) { return cannot("read", f.report, "Input/output error"); },
       .checkList = listUnchanged},
      {.name = "DiskFillingMidwayKeepsTheOldList",
       .prepare =
           [](const TempDir& dir) {
             // A list of three blocks (12 bytes a name): the second write fails.
             const int names = static_cast<int>(3 * AppendWriter::kBufferSize / 12);
             return withOldList(dir, dir.write("report.txt", numberedReport(names)));
           },
       .script =
           [](FaultInjectingFileApi& files) {
             files.writeSteps = {FaultInjectingFileApi::Step::pass(),
                                 FaultInjectingFileApi::Step::fail(ENOSPC)};
           },
       .message = [](const Files& f) { return cannot("write", f.list, "No space left on device"); },
       .checkList = listUnchanged},
      {.name = "SmallFileSystemFillingKeepsTheOldList",
       .prepare = onSmallFileSystem,
       .message = [](const Files& f) { return cannot("write", f.list, "No space left on device"); },
       .checkList = listUnchanged},
      {.name = "FileSizeLimitKeepsTheOldList",
       .prepare =
           [](const TempDir& dir) {
             return withOldList(dir, dir.write("report.txt", numberedReport(3000)));
           },
       .inChild =
           [] {
             const rlimit limit{8192, 8192};
             ::setrlimit(RLIMIT_FSIZE, &limit);
           },
       .message = [](const Files& f) { return cannot("write", f.list, "File too large"); },
       .checkList = listUnchanged},
      {.name = "ListThroughADescriptorOfTheReport",
       .prepare = [](const TempDir& dir) { return withListThroughTheReport(dir, "/dev/fd/"); },
       .message = [](const Files& f) { return cannot("create", f.list, "is the report"); }},
      {.name = "ListThroughProcOfTheReport",
       .prepare =
           [](const TempDir& dir) { return withListThroughTheReport(dir, "/proc/self/fd/"); },
       .message = [](const Files& f) { return cannot("create", f.list, "is the report"); }},
      {.name = "PlantedSymlinkToTheReport",
       .prepare =
           [](const TempDir& dir) {
             const std::string report = dir.write("report.txt", numberedReport(1500));
             std::filesystem::create_symlink(report, dir.file("NAMCODE.NMF"));
             return Files{report, dir.file("NAMCODE.NMF"), std::nullopt};
           },
       .message = [](const Files& f) { return cannot("create", f.list, "is the report"); },
       .checkList = [](const Files& f,
                       const std::string&) { EXPECT_TRUE(std::filesystem::is_symlink(f.list)); }},
      {.name = "SymlinkedListKeepsItsLink",
       .prepare =
           [](const TempDir& dir) {
             std::filesystem::create_directory(dir.file("lists"));
             dir.write("lists/family.nmf", kOldList);
             std::filesystem::create_symlink("lists/family.nmf", dir.file("NAMCODE.NMF"));
             return Files{dir.write("report.txt", numberedReport(10)), dir.file("NAMCODE.NMF"),
                          std::nullopt};
           },
       .message = noMessage,
       .checkList =
           [](const Files& f, const std::string&) {
             EXPECT_TRUE(std::filesystem::is_symlink(f.list));
             EXPECT_EQ(readFile(std::filesystem::path(f.list).parent_path() / "lists/family.nmf"),
                       numberedList(10));
           }},
      {.name = "PrivateListStaysPrivate",
       .prepare =
           [](const TempDir& dir) {
             Files f = withOldList(dir, dir.write("report.txt", numberedReport(10)));
             ::chmod(f.list.c_str(), 0600);
             return f;
           },
       .message = noMessage,
       .checkList =
           [](const Files& f, const std::string&) {
             struct stat info {};
             ASSERT_EQ(::stat(f.list.c_str(), &info), 0);
             EXPECT_EQ(info.st_mode & 07777, 0600u);
             EXPECT_EQ(readFile(f.list), numberedList(10));
           }},
      {.name = "FifoListWithoutAReaderIsRefusedAtOnce",
       .prepare =
           [](const TempDir& dir) {
             ::mkfifo(dir.file("fifo").c_str(), 0600);
             return Files{dir.write("report.txt", numberedReport(10)), dir.file("fifo"),
                          std::nullopt};
           },
       .limit = 3s,
       .message =
           [](const Files& f) { return cannot("create", f.list, "no process is reading it"); }},
      {.name = "FifoListWithAReaderIsWritten",
       .prepare =
           [](const TempDir& dir) {
             ::mkfifo(dir.file("fifo").c_str(), 0600);
             const int reader = ::open(dir.file("fifo").c_str(), O_RDONLY | O_NONBLOCK);
             Files f{dir.write("report.txt", numberedReport(10)), dir.file("fifo"), std::nullopt};
             f.keep = std::make_shared<int>(reader);
             return f;
           },
       .limit = 3s,
       .message = noMessage,
       .checkList =
           [](const Files& f, const std::string&) {
             const int reader = *std::static_pointer_cast<int>(f.keep);
             char got[512];
             const ssize_t n = ::read(reader, got, sizeof got);
             ::close(reader);
             ASSERT_GT(n, 0);
             EXPECT_EQ(std::string(got, static_cast<std::size_t>(n)), numberedList(10));
           }},
      {.name = "FifoListWhoseReaderQuitsFailsTheWrite",
       .prepare = withReaderThatQuits,
       .message = [](const Files& f) { return cannot("write", f.list, "Broken pipe"); }},
      {.name = "DeviceAsReportIsRefused",
       .prepare = [](const TempDir& dir) { return withOldList(dir, "/dev/zero"); },
       .limit = 3s,
       .message = [](const Files& f) { return cannot("open", f.report, "not a regular file"); },
       .checkList = listUnchanged},
      {.name = "TerminalAsListIsRefused",
       .prepare = withTerminalAsList,
       .limit = 3s,
       .message = [](const Files& f) { return cannot("create", f.list, "is a terminal"); }},
      {.name = "FamilyRootsReadAsPafFindsNoNames",
       .prepare =
           [](const TempDir& dir) {
             return withOldList(dir, dir.write("report.txt", numberedReport(10)));
           },
       .format = ReportLayout::Paf,
       .message = noMessage,
       .checkList = listUnchanged},
  };
}

class FaultTest : public ::testing::TestWithParam<FaultCase> {};

// Prepares the case, converts in a child and compares message, status, list and report. The skips
// come first, so that a system which cannot set a case up does not count as a failure.
TEST_P(FaultTest, EndsWithAClearMessageAndLosesNothing) {
  const FaultCase& c = GetParam();
  TempDir dir;
  if (c.unprivileged && ::geteuid() == 0) {
    // mkdtemp made the directory private; nobody has to reach the files in it.
    ::chmod(dir.path().c_str(), 0755);
  }
  const Files files = c.prepare(dir);
  if (files.list == "/dev/full" && !testing::fileExists(files.list)) {
    GTEST_SKIP() << "this system has no /dev/full";
  }
  if (!files.skip.empty()) {
    GTEST_SKIP() << files.skip;
  }
  // Only a regular, readable file is read beforehand: reading the FIFO would wait for a writer,
  // and /dev/zero has no end. The other cases leave this empty, and the comparison at the end is
  // passed over.
  const std::string reportBefore =
      std::filesystem::is_regular_file(files.report) && ::access(files.report.c_str(), R_OK) == 0
          ? readFile(files.report)
          : std::string();

  // The child works on its own copy after the fork. The scripted steps reach it, but what the
  // object records there does not come back.
  FaultInjectingFileApi api;
  if (c.script) {
    c.script(api);
  }
  const Outcome outcome = convertInChild(files.report, files.list, c.format, c.unprivileged, api,
                                         c.inChild, files.closeInChild, c.limit);
  // Comes before the checks, because this status says that no conversion was run.
  if (outcome.status == kCannotDropPrivileges) {
    GTEST_SKIP() << "cannot run as an unprivileged user here (" << outcome.message << ")";
  }
  ASSERT_TRUE(outcome.finished) << "the conversion did not end within " << c.limit.count() << " ms";
  const std::string expected = c.message(files);
  EXPECT_EQ(outcome.message, expected);
  EXPECT_EQ(outcome.status, expected.empty() ? 0 : 1);
  if (c.checkList) {
    c.checkList(files, reportBefore);
  }
  if (!reportBefore.empty()) {
    EXPECT_TRUE(readFile(files.report) == reportBefore) << "the report changed";
  }
  EXPECT_EQ(unfinishedFiles(dir.path()), std::vector<std::string>{})
      << "an unfinished list was left";
  // Lists such as /dev/full, a descriptor path or a terminal lie outside the case's directory, and
  // the files beside them are not the test's concern.
  if (!files.list.starts_with(dir.path().string())) {
    return;
  }
  EXPECT_EQ(unfinishedFiles(std::filesystem::path(files.list).parent_path()),
            std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Cases, FaultTest, ::testing::ValuesIn(faultCases()),
                         [](const ::testing::TestParamInfo<FaultCase>& info) {
                           // The names become part of the test names, so they must be unique and
                           // hold only letters, digits and underscores.
                           return std::string(info.param.name);
                         });

// Faults that meet a conversion while it waits at a correction stop.

// A corrector that runs a test's action at each flagged name and keeps it.
class ActingCorrector : public NameCorrector {
 public:
  // May stay empty; the stops are then only counted.
  std::function<void(NameBatch&, std::size_t)> action;
  int calls = 0;
  void correctName(NameBatch& batch, std::size_t index) override {
    // Counted before the action runs, so an action sees 1 at the first stop.
    ++calls;
    if (action) {
      action(batch, index);
    }
  }
};

// Gives the bool argument of numberedReport and numberedList a name where it is passed.
constexpr bool kFlagged = true;

TEST(CorrectionStopFaultTest, TwoRunsOnOneListLeaveOneRunsWholeList) {
  TempDir dir;
  const std::string first = dir.write("first.txt", numberedReport(10, kFlagged));
  const std::string second = dir.write("second.txt", numberedReport(2000));
  const std::string list = dir.file("NAMCODE.NMF");
  ActingCorrector corrector;
  corrector.action = [&](NameBatch& batch, std::size_t) {
    // Only the first of the ten stops starts the other run, in the same process and with
    // correction off. The first run is then between opening its report and finishing its list.
    if (corrector.calls == 1) {
      // Another run finishes meanwhile on the same list.
      RunError other;
      convertReport({second, list, ReportLayout::FamilyRoots}, other);
      EXPECT_FALSE(other.failed()) << other.message();
      EXPECT_EQ(readFile(list), numberedList(2000));
    }
    (void)batch;
  };
  RunError errors;
  convertReport({first, list, ReportLayout::FamilyRoots, true}, errors, posixFileApi(), &corrector);
  EXPECT_FALSE(errors.failed()) << errors.message();
  EXPECT_EQ(corrector.calls, 10);
  // The list has only the ten names, with none of the 2000 that stood there meanwhile.
  EXPECT_EQ(readFile(list), numberedList(10, kFlagged));  // the last to finish, whole
  EXPECT_EQ(unfinishedFiles(dir.path()), std::vector<std::string>{});
}

TEST(CorrectionStopFaultTest, AReportThatChangesWhileReadMakesNoList) {
  struct Case {
    const char* name;
    std::function<void(const std::string& report, const TempDir& dir)> change;
  };
  const Case cases[] = {
      {"truncated",
       [](const std::string& r, const TempDir&) { std::filesystem::resize_file(r, 100); }},
      {"grown",
       [](const std::string& r, const TempDir&) {
         // The temporary stream closes at the end of the statement, so the added line is in the
         // file before the conversion goes on.
         std::ofstream(r, std::ios::binary | std::ios::app) << "    9  LATE, Name\r\n";
       }},
      {"replaced",
       [](const std::string& r, const TempDir& dir) {
         // The new file has the same bytes and length as the old, so comparing sizes would not
         // show the change; the path now leads to a different file.
         std::filesystem::rename(dir.write("other.txt", numberedReport(1500, kFlagged)), r);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string report = dir.write("report.txt", numberedReport(1500, kFlagged));
    const Files f = withOldList(dir, report);
    ActingCorrector corrector;
    // endCorrection is called at the first stop, so the change is made once and one call is
    // expected although 1500 names are flagged.
    corrector.action = [&](NameBatch& batch, std::size_t) {
      c.change(report, dir);
      batch.endCorrection();
    };
    RunError errors;
    const ConversionOutcome outcome = convertReport(
        {report, f.list, ReportLayout::FamilyRoots, true}, errors, posixFileApi(), &corrector);
    EXPECT_EQ(corrector.calls, 1);
    EXPECT_EQ(errors.message(),
              "Cannot read " + report + ": it changed while it was being converted");
    EXPECT_EQ(readFile(f.list), kOldList);
    EXPECT_EQ(unfinishedFiles(dir.path()), std::vector<std::string>{});
    (void)outcome;
  }
}

TEST(CorrectionStopFaultTest, EveryNameDroppedMakesNoList) {
  TempDir dir;
  const Files f = withOldList(dir, dir.write("report.txt", numberedReport(5, kFlagged)));
  ActingCorrector corrector;
  // Removes the name during its own stop. The five calls expected below show that no name is
  // passed over when the one before it goes.
  corrector.action = [](NameBatch& batch, std::size_t index) { batch.removeName(index); };
  RunError errors;
  const ConversionOutcome outcome = convertReport(
      {f.report, f.list, ReportLayout::FamilyRoots, true}, errors, posixFileApi(), &corrector);
  EXPECT_FALSE(errors.failed()) << errors.message();
  EXPECT_EQ(corrector.calls, 5);
  // Together the two flags tell this end from that of a report without names: names were found,
  // but nothing was left to write.
  EXPECT_FALSE(outcome.outputWritten);
  EXPECT_TRUE(outcome.namesFound);
  EXPECT_EQ(readFile(f.list), kOldList);
  EXPECT_EQ(unfinishedFiles(dir.path()), std::vector<std::string>{});
}

TEST(CorrectionStopFaultTest, AListThatCannotBeMadeStopsNobody) {
  struct Case {
    const char* name;
    const char* list;  // in the case's directory; empty: no name at all
    const char* reason;
  };
  // report.txt is an ordinary file, so a path that goes through it fails with ENOTDIR. The slash
  // after sub names a directory, which is made for each case though only this one uses it.
  const Case cases[] = {
      {"missing directory", "no/such/NAMCODE.NMF", "No such file or directory"},
      {"a file as its directory", "report.txt/NAMCODE.NMF", "Not a directory"},
      {"a directory", "sub/", "Is a directory"},
      {"no name", "", "No such file or directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string report = dir.write("report.txt", numberedReport(5, kFlagged));
    std::filesystem::create_directory(dir.file("sub"));
    // An empty name has to stay empty, as joining it to the directory would make it a path.
    const std::string list = *c.list == '\0' ? std::string() : dir.file(c.list);
    ActingCorrector corrector;
    RunError errors;
    const ConversionOutcome outcome = convertReport({report, list, ReportLayout::FamilyRoots, true},
                                                    errors, posixFileApi(), &corrector);
    // Refused before the first stop: no correction is made for nothing.
    EXPECT_EQ(corrector.calls, 0);
    // For the empty name the text is "Cannot create : No such file or directory", with nothing
    // between the blank and the colon.
    EXPECT_EQ(errors.message(), cannot("create", list, c.reason));
    EXPECT_FALSE(outcome.outputWritten);
    EXPECT_EQ(unfinishedFiles(dir.path()), std::vector<std::string>{});
  }
}

// Where the list's directory takes no new file, the new list is written in
// $TMPDIR; where that takes none either, the run is refused before the
// report's first line is read, and nobody is asked about a name.
TEST(CorrectionStopFaultTest, ADirectoryAndTmpdirThatTakeNoFileStopNobody) {
  TempDir dir;
  const Files f = withOldList(dir, dir.write("report.txt", numberedReport(3000, kFlagged)));
  const char* const saved = std::getenv("TMPDIR");
  const std::string savedValue = saved != nullptr ? saved : "";
  ::setenv("TMPDIR", dir.path().c_str(), 1);
  struct Case {
    const char* name;
    std::deque<int> unnamed;  // the list directory's unnamed file, then $TMPDIR's
    int corrections;
    std::string message;
  };
  const Case cases[] = {
      {"the directory refuses, $TMPDIR takes it", {EACCES}, 3000, ""},
      {"both refuse",
       {EACCES, ENOSPC},
       0,
       cannot("create", f.list,
              ("Permission denied; nor in " + dir.path().string() + "/: No space left on device")
                  .c_str())},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FaultInjectingFileApi files;
    files.unnamedErrors = c.unnamed;
    ActingCorrector corrector;
    RunError errors;
    const ConversionOutcome outcome = convertReport(
        {f.report, f.list, ReportLayout::FamilyRoots, true}, errors, files, &corrector);
    EXPECT_EQ(errors.message(), c.message);
    EXPECT_EQ(corrector.calls, c.corrections);
    EXPECT_EQ(outcome.outputWritten, c.corrections != 0);
    if (c.corrections == 0) {
      EXPECT_EQ(files.readRequests.size(), 0u) << "the report was read";
      EXPECT_EQ(readFile(f.list), kOldList);
    } else {
      EXPECT_NE(readFile(f.list), kOldList);
    }
    EXPECT_EQ(unfinishedFiles(dir.path()), std::vector<std::string>{});
    dir.write("list.txt", kOldList);
  }
  if (saved != nullptr) {
    ::setenv("TMPDIR", savedValue.c_str(), 1);
  } else {
    ::unsetenv("TMPDIR");
  }
}

TEST(CorrectionStopFaultTest, AFailedWriteEndsTheConversionAtOnce) {
  using Step = FaultInjectingFileApi::Step;
  // The first thousand names fill three blocks, written as they fill; what
  // is left of them is written out before the next stop.
  const struct {
    const char* name;
    std::deque<Step> writes;
    // Multiplied by a third of the report below, as that holds 3000 names.
    std::size_t batchesRead;  // thousands of names read when the write fails
    int stops;                // names asked about before it
  } cases[] = {
      {"the first block", {Step::fail(ENOSPC)}, 1, 1000},
      {"what is written out before a later stop", {Step::pass(), Step::fail(ENOSPC)}, 2, 2000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string report = numberedReport(3000, kFlagged);
    const Files f = withOldList(dir, dir.write("report.txt", report));
    // This conversion runs in the test's own process, so the reads it records can be counted
    // afterwards.
    FaultInjectingFileApi files;
    files.writeSteps = c.writes;
    ActingCorrector corrector;
    RunError errors;
    convertReport({f.report, f.list, ReportLayout::FamilyRoots, true}, errors, files, &corrector);
    EXPECT_EQ(errors.message(), cannot("write", f.list, "No space left on device"));
    // Each batch is asked about before anything of it is written; after the
    // write failed, nobody is asked again and the rest of the report is not read.
    EXPECT_EQ(corrector.calls, c.stops);
    // Each request counts as a full chunk. A line has 33 bytes and the report 99,000, so one batch
    // allows 33,000 bytes and two allow 66,000, with two chunks more for what is read ahead.
    EXPECT_LE(files.readRequests.size() * LineReader::kChunkSize,
              c.batchesRead * report.size() / 3 + 2 * LineReader::kChunkSize);
    EXPECT_EQ(readFile(f.list), kOldList);
    EXPECT_EQ(unfinishedFiles(dir.path()), std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace trevanox
