/*
 * Tests how NAMCODE is started, in two layers. The StartCompanionTest cases run startCompanion
 * with a FakeLauncher and made-up directories, and check the order of the launcher calls, the
 * arguments, the environment, the exit status and the message. The PosixProgramLauncherTest cases
 * use the real launcher on this process's signals, on sh as a child and on a pseudo-terminal. In
 * both layers type-ahead and signals come before a program is started, since exec does not return
 * when it succeeds. Tests that change signals must put them back, because the process is shared.
 */
#include "run/companion_start.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "console/fatal_signals.hpp"
#include "support/fake_companion_files.hpp"
#include "support/temp_dir.hpp"

namespace trevanox {
namespace {

// Copies a null-terminated list such as argv or environ, so it can be compared after the original
// is gone or changed.
std::vector<std::string> strings(char* const* list) {
  std::vector<std::string> out;
  for (; *list != nullptr; ++list) {
    out.emplace_back(*list);
  }
  return out;
}

// Records the calls and what exec was given, and fails exec with a chosen
// errno, or one chosen for a file.
class FakeLauncher : public ProgramLauncher {
 public:
  // execError is what exec answers for a file without an entry in errorFor; run ignores it and
  // succeeds for such a file.
  explicit FakeLauncher(int execError, std::map<std::string, int> errorFor = {})
      : execError_(execError), errorFor_(std::move(errorFor)) {}
  void discardTypeAhead() override { calls.push_back("discard"); }
  void resetSignals() override { calls.push_back("signals"); }
  // Returns an errno value where a real exec would replace the process, so startCompanion goes on
  // to build its failure and the test can inspect it.
  int exec(const char* file, char* const argv[], char* const envp[]) override {
    calls.push_back(std::string("exec ") + file);
    arguments = strings(argv);
    // The pointer is kept beside the copied strings, so a test can tell the very same environment
    // array from an equal copy.
    environmentPassed = envp;
    environment = strings(envp);
    const auto chosen = errorFor_.find(file);
    return chosen != errorFor_.end() ? chosen->second : execError_;
  }
  RunEnd run(const char* file, char* const argv[], char* const envp[], int outputFd) override {
    calls.push_back(std::string("run ") + file);
    arguments = strings(argv);
    environmentPassed = envp;
    // F_GETFD fails on a closed descriptor. This has to be asked during the call, as the caller
    // may close the log once run returns.
    outputWasOpen = ::fcntl(outputFd, F_GETFD) != -1;
    const auto chosen = errorFor_.find(file);
    const int error = chosen != errorFor_.end() ? chosen->second : 0;
    // A program that did not start has no status, so runStatus is passed on only when the error is
    // 0.
    return {error, error == 0 ? runStatus : 0};
  }

  std::vector<std::string> calls;
  std::vector<std::string> arguments;
  char* const* environmentPassed = nullptr;
  std::vector<std::string> environment;
  int runStatus = 0;  // what a program run as a child exits with
  bool outputWasOpen = false;

 private:
  int execError_;
  std::map<std::string, int> errorFor_;
};

// A shell's PATH and the directories on it, NAMCODE in none of them.
testing::FakeCompanionFiles withoutNamcode() {
  testing::FakeCompanionFiles files;
  files.directories = {{".", {"NAMCODE.NMF"}}, {"/usr/bin", {"dosbox*"}}};
  return files;
}

// Matches the directory in withoutNamcode that holds dosbox, so the search has a place to look and
// still finds no NAMCODE.
const char* const kPath = "/usr/bin";

TEST(StartCompanionTest, ExecsNamcodeAloneInTheUnchangedEnvironment) {
  // Copied before the call, so that a change made to environ by startCompanion would show in the
  // last comparison.
  const std::vector<std::string> before = strings(environ);
  FakeLauncher launcher(ENOENT);
  auto files = withoutNamcode();
  startCompanion(launcher, files, kPath);
  // Type-ahead and signals are dealt with before the program is replaced.
  EXPECT_EQ(launcher.calls, (std::vector<std::string>{"discard", "signals", "exec NAMCODE"}));
  EXPECT_EQ(launcher.arguments, std::vector<std::string>{"NAMCODE"});
  // Compares addresses: the process's own array is handed on, not a rebuilt one.
  EXPECT_EQ(launcher.environmentPassed, environ);
  EXPECT_EQ(launcher.environment, before);
  EXPECT_EQ(strings(environ), before);
}

// ENOENT gives 127 and the words a shell uses for an unknown command. The other errors give 126
// with the system's text for them.
TEST(StartCompanionTest, NoneFoundGivesTheShellsStatusAndOneLine) {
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
    auto files = withoutNamcode();
    const CompanionStartFailure failure = startCompanion(launcher, files, kPath);
    EXPECT_EQ(failure.exitStatus, c.status) << c.message;
    EXPECT_EQ(failure.message, c.message);
  }
}

TEST(StartCompanionTest, ALinuxProgramFoundIsExecedByItsPathUnderItsName) {
  struct Case {
    const char* path;  // null: PATH is not set
    std::string file;
    std::string name;
  };
  // One set of directories serves all three rows, and PATH decides. In "/usr/bin:" the empty entry
  // after the colon means the current directory, hence ./namcode. With PATH unset the program in
  // /bin is taken, although the current directory holds one too.
  const Case cases[] = {
      {"/opt/bin:/usr/bin", "/opt/bin/NAMCODE", "NAMCODE"},
      {"/usr/bin:", "./namcode", "namcode"},
      {nullptr, "/bin/namcode", "namcode"},
  };
  for (const auto& c : cases) {
    testing::FakeCompanionFiles files;
    files.directories = {{"/opt/bin", {"NAMCODE*"}}, {".", {"namcode*"}}, {"/bin", {"namcode*"}}};
    // An exec that fails makes startCompanion return, so the calls and arguments can be checked
    // together with status 126.
    FakeLauncher launcher(ENOEXEC);
    const CompanionStartFailure failure = startCompanion(launcher, files, c.path);
    EXPECT_EQ(launcher.calls, (std::vector<std::string>{"discard", "signals", "exec " + c.file}));
    // The path goes to exec, while argv[0] is the bare name in the letter case in which it was
    // found.
    EXPECT_EQ(launcher.arguments, std::vector<std::string>{c.name});
    EXPECT_EQ(launcher.environmentPassed, environ);
    EXPECT_EQ(failure.exitStatus, 126);
    EXPECT_EQ(failure.message, "trevanox: " + c.name + ": Exec format error");
  }
}

// ENOENT for a file the search did find means that something the file needs is absent, such as the
// interpreter of a script. The status stays 127, but the message must differ from "command not
// found".
TEST(StartCompanionTest, AWrapperWithoutItsInterpreterIsNotCalledMissing) {
  testing::FakeCompanionFiles files;
  files.directories = {{"/opt/bin", {"NAMCODE*"}}};
  FakeLauncher launcher(ENOENT);
  const CompanionStartFailure failure = startCompanion(launcher, files, "/opt/bin");
  EXPECT_EQ(failure.exitStatus, 127);
  EXPECT_EQ(failure.message, "trevanox: NAMCODE: cannot execute: required file not found");
}

// A DOS NAMCODE in /home/ann/lists (the current directory) or /opt/dos.
testing::FakeCompanionFiles withDosNamcode(const std::string& where, const std::string& name) {
  testing::FakeCompanionFiles files;
  files.directories = {{".", {"NAMCODE.NMF"}}, {"/opt/dos", {}}, {"/usr/bin", {"dosbox*"}}};
  // Adds the program to one of the directories listed above; with "." it lies beside the list
  // NAMCODE.NMF.
  files.directories[where].push_back(name);
  // The absolute paths that DOSBox's mount commands are expected to carry.
  files.resolved = {{".", "/home/ann/lists"}, {"/opt/dos", "/opt/dos"}};
  return files;
}

// A display, and the log in a directory of the test's own.
struct ShownDosbox {
  // Has to be declared before setting, whose initializer calls state.file(): members are
  // initialized in the order of their declaration.
  testing::TempDir state;
  DosboxSetting setting{true, state.file("trevanox")};
};

TEST(StartCompanionTest, ADosProgramIsStartedUnderDosbox) {
  struct Case {
    std::string where;
    std::string name;
    std::vector<std::string> commands;  // DOSBox's -c commands, between the mounts and exit
  };
  // Drive C: is the current directory in both rows, where the list is. A program elsewhere gets
  // its own directory as D:, but C: stays the current drive. A batch file needs CALL, because
  // without it DOS would not come back to the lines after it and exit would not be reached.
  const Case cases[] = {
      {".", "namcode.exe", {"mount c \"/home/ann/lists\"", "c:", "NAMCODE.EXE"}},
      {"/opt/dos",
       "NAMCODE.BAT",
       {"mount c \"/home/ann/lists\"", "mount d \"/opt/dos\"", "c:", "CALL D:\\NAMCODE.BAT"}},
  };
  for (const auto& c : cases) {
    // The first row's file is named in small letters and still appears as NAMCODE.EXE among the
    // commands.
    auto files = withDosNamcode(c.where, c.name);
    ShownDosbox dosbox;
    FakeLauncher launcher(ENOEXEC);
    const CompanionStartFailure failure =
        startCompanion(launcher, files, "/opt/dos:/usr/bin", dosbox.setting);
    // Run as a child, its output in the log: this program tells how it ended.
    EXPECT_EQ(launcher.calls, (std::vector<std::string>{"discard", "signals", "run dosbox"}));
    // With -noautoexec the autoexec section of the user's DOSBox configuration is skipped, so the
    // -c commands are the ones that run.
    std::vector<std::string> arguments{"dosbox", "-noautoexec"};
    for (const auto& command : c.commands) {
      arguments.insert(arguments.end(), {"-c", command});
    }
    // Closes DOSBox when NAMCODE ends; otherwise its window would stay at a prompt and the wait
    // for the child would go on.
    arguments.insert(arguments.end(), {"-c", "exit"});
    EXPECT_EQ(launcher.arguments, arguments) << c.name;
    EXPECT_EQ(launcher.environmentPassed, environ);
    EXPECT_TRUE(launcher.outputWasOpen);
    EXPECT_TRUE(std::filesystem::exists(dosbox.state.file("trevanox/dosbox.log")));
    // In spite of its type's name, the result also reports success: status 0 and no message.
    EXPECT_EQ(failure.exitStatus, 0);
    EXPECT_EQ(failure.message, "");
  }
}

// DOSBox's status is the one to end with; its log is named only when it
// failed.
TEST(StartCompanionTest, AFailingDosboxNamesItsLog) {
  auto files = withDosNamcode(".", "NAMCODE.EXE");
  ShownDosbox dosbox;
  FakeLauncher launcher(ENOEXEC);
  // DOSBox itself starts, as run reports no start error, and then exits with 1. That is a
  // different case from a dosbox that cannot be started.
  launcher.runStatus = 1;
  const CompanionStartFailure failure = startCompanion(launcher, files, "/usr/bin", dosbox.setting);
  EXPECT_EQ(failure.exitStatus, 1);
  EXPECT_EQ(failure.message, "trevanox: DOSBox ended with status 1; its output is in " +
                                 dosbox.state.file("trevanox/dosbox.log"));
}

// With no window to open, DOSBox is not started at all.
TEST(StartCompanionTest, WithoutADisplayADosProgramIsNotStarted) {
  struct Case {
    const char* display;
    const char* wayland;
    const char* videoDriver;
    bool canShow;
  };
  // An empty variable counts as unset. Either display variable is enough by itself, and so is a
  // video driver that needs no window.
  const Case cases[] = {
      {nullptr, nullptr, nullptr, false}, {"", "", "", false},
      {":0", nullptr, nullptr, true},     {nullptr, "wayland-0", nullptr, true},
      {nullptr, nullptr, "dummy", true},  {nullptr, nullptr, "offscreen", true},
  };
  for (const auto& c : cases) {
    // A dash in the label marks a variable that is not set, which tells it from an empty one.
    EXPECT_EQ(dosboxCanShow(c.display, c.wayland, c.videoDriver), c.canShow)
        << (c.display ? c.display : "-") << (c.wayland ? c.wayland : "-")
        << (c.videoDriver ? c.videoDriver : "-");
  }
  auto files = withDosNamcode(".", "NAMCODE.EXE");
  ShownDosbox dosbox;
  // Changes the one setting that matters here; the program and dosbox are both there to be found.
  dosbox.setting.canShow = false;
  FakeLauncher launcher(ENOEXEC);
  const CompanionStartFailure failure = startCompanion(launcher, files, "/usr/bin", dosbox.setting);
  EXPECT_EQ(failure.exitStatus, 126);
  EXPECT_EQ(failure.message,
            "trevanox: NAMCODE.EXE is a DOS program; DOSBox needs a graphical display (set "
            "SDL_VIDEODRIVER to run it without one)");
  // The refusal comes after type-ahead and signals have been dealt with, but no "run dosbox"
  // follows.
  EXPECT_EQ(launcher.calls, (std::vector<std::string>{"discard", "signals"}));
  // The log's directory is not made either, so a refused start leaves nothing on the disk.
  EXPECT_FALSE(std::filesystem::exists(dosbox.state.file("trevanox")));
}

TEST(StartCompanionTest, ADosProgramThatCannotBeStartedSaysWhy) {
  struct Case {
    const char* name;
    std::string where;
    // Replaces entries of the resolved paths; an empty value removes the entry, so that the
    // directory resolves to nothing.
    std::map<std::string, std::string> resolved;
    int dosboxError;
    // Whether the launcher was asked to run dosbox at all. The rows with false are refused
    // earlier, from the directory names alone.
    bool execed;
    int status;
    std::string message;
  };
  // The first directory name holds a double quote, a blank and a line feed, and the control
  // character is the reason given. The second has no control character, so the quote together with
  // the blank is named. Both are quoted as a shell would write them.
  const Case cases[] = {
      {"no dosbox",
       ".",
       {},
       ENOENT,
       true,
       127,
       "trevanox: NAMCODE.COM is a DOS program; install dosbox to run it"},
      {"dosbox not executable", ".", {}, EACCES, true, 126, "trevanox: dosbox: Permission denied"},
      {"current directory DOSBox cannot mount",
       ".",
       {{".", "/home/\"a b\"\n"}},
       0,
       false,
       126,
       "trevanox: DOSBox cannot mount '/home/\"a b\"'$'\\n': its name holds a control character"},
      {"program's directory DOSBox cannot mount",
       "/opt/dos",
       {{"/opt/dos", "/opt/\"a b\""}},
       0,
       false,
       126,
       "trevanox: DOSBox cannot mount '/opt/\"a b\"': its name holds a double quote and a blank, "
       "<, "
       "> or |"},
      {"current directory removed",
       ".",
       {{".", ""}},
       0,
       false,
       126,
       "trevanox: NAMCODE.COM: the current directory: No such file or directory"},
  };
  for (const auto& c : cases) {
    auto files = withDosNamcode(c.where, "NAMCODE.COM");
    for (const auto& [directory, resolved] : c.resolved) {
      if (resolved.empty()) {
        files.resolved.erase(directory);
      } else {
        files.resolved[directory] = resolved;
      }
    }
    ShownDosbox dosbox;
    // The error is tied to the file dosbox and is what run returns; with 0 the program would count
    // as started.
    FakeLauncher launcher(ENOEXEC, {{"dosbox", c.dosboxError}});
    const CompanionStartFailure failure =
        startCompanion(launcher, files, "/opt/dos:/usr/bin", dosbox.setting);
    EXPECT_EQ(failure.exitStatus, c.status) << c.name;
    EXPECT_EQ(failure.message, c.message) << c.name;
    // The calls are "discard" and "signals", and "run dosbox" as the third when it was tried.
    EXPECT_EQ(launcher.calls.size(), c.execed ? 3u : 2u) << c.name;
  }
}

// Puts the test process's signal state back however the test ends.
class SignalStateGuard {
 public:
  // A null new action makes sigaction just report the current one, and a null set does the same
  // for sigprocmask, so the constructor changes nothing.
  SignalStateGuard() {
    sigaction(SIGPIPE, nullptr, &pipe_);
    sigaction(SIGXFSZ, nullptr, &fileSize_);
    sigaction(SIGUSR1, nullptr, &user1_);
    sigprocmask(SIG_SETMASK, nullptr, &mask_);
  }
  // Restores the three actions and the whole mask. It runs on leaving the test's scope, also when
  // an assertion returns early.
  ~SignalStateGuard() {
    sigaction(SIGPIPE, &pipe_, nullptr);
    sigaction(SIGXFSZ, &fileSize_, nullptr);
    sigaction(SIGUSR1, &user1_, nullptr);
    sigprocmask(SIG_SETMASK, &mask_, nullptr);
  }

 private:
  struct sigaction pipe_ {};
  struct sigaction fileSize_ {};
  struct sigaction user1_ {};
  sigset_t mask_{};
};

// NAMCODE gets the shell's signal state: what the program itself ignored
// or blocked is put back, what the shell ignored or blocked stays.
TEST(PosixProgramLauncherTest, TheSignalStateIsTheInheritedOne) {
  // Comes first, before a signal is touched, so that it saves the state the test found.
  SignalStateGuard guard;
  restoreInheritedSignals();      // what earlier tests in this process set up
  std::signal(SIGUSR1, SIG_IGN);  // the shell's
  sigset_t inherited;
  sigemptyset(&inherited);
  sigaddset(&inherited, SIGUSR2);
  sigprocmask(SIG_BLOCK, &inherited, nullptr);
  // Has to come after the shell's part is set up and before the program's own changes. Called
  // later, it would record the ignored write signals as inherited, and they would stay ignored.
  rememberInheritedSignals();
  ignoreWriteSignals();  // the program's own
  sigset_t own;
  sigemptyset(&own);
  sigaddset(&own, SIGTERM);
  // SIG_BLOCK adds to the mask, so SIGUSR2 and SIGTERM are now both blocked; after the reset just
  // SIGUSR2 may remain.
  sigprocmask(SIG_BLOCK, &own, nullptr);

  PosixProgramLauncher(STDIN_FILENO).resetSignals();

  for (int signalNumber : {SIGPIPE, SIGXFSZ}) {
    struct sigaction now {};
    sigaction(signalNumber, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_DFL) << signalNumber;
  }
  struct sigaction usr1 {};
  sigaction(SIGUSR1, nullptr, &usr1);
  EXPECT_EQ(usr1.sa_handler, SIG_IGN);
  sigset_t mask;
  sigprocmask(SIG_SETMASK, nullptr, &mask);
  // Goes through the signal numbers from 1 to NSIG - 1, so a signal that stays blocked by mistake
  // is found whichever it is.
  for (int signalNumber = 1; signalNumber < NSIG; ++signalNumber) {
    EXPECT_EQ(sigismember(&mask, signalNumber), signalNumber == SIGUSR2 ? 1 : 0) << signalNumber;
  }
}

// A pseudo-terminal with a line typed on it and not yet read.
class TypedAheadTerminal {
 public:
  TypedAheadTerminal() {
    // O_NOCTTY keeps the new terminal from becoming the controlling terminal of the test process.
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    // The other side can be opened only after grantpt and unlockpt. On failure slave_ keeps its
    // -1, which open() reports, and the destructor closes what was opened.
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
  // ASSERT_EQ returns from this function alone, not from the test that calls it, and it needs a
  // function returning void.
  void type(const std::string& text) const {
    ASSERT_EQ(::write(master_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  }
  // Waits up to timeoutMs for input and does not consume it; 0 just looks and returns at once.
  bool readable(int timeoutMs) const {
    pollfd p{slave_, POLLIN, 0};
    return ::poll(&p, 1, timeoutMs) == 1 && (p.revents & POLLIN) != 0;
  }
  int slave() const { return slave_; }

 private:
  int master_ = -1;
  int slave_ = -1;
};

// A child's output goes to the file given, its status comes back, and a
// signal another process sends this program reaches the child.
TEST(PosixProgramLauncherTest, RunWaitsForTheChildAndPassesSignalsOn) {
  testing::TempDir dir;
  const std::string log = dir.file("out.log");
  // With O_CLOEXEC the descriptor itself closes when the child execs, so output reaches the log
  // only if the launcher makes it the child's standard output and error.
  const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  struct Case {
    std::string script;
    int status;
    std::string output;
  };
  // In the second script $PPID is this test process, so SIGTERM goes to the program that is
  // waiting in run. Status 5 shows that the signal was passed on to the child's trap; 1 would mean
  // that it never came.
  const Case cases[] = {
      {"echo out; echo err >&2; exit 3", 3, "out\nerr\n"},
      // Sent to this program by a process: taken by the child's trap. (Should
      // it not arrive, the child gives up after 10 seconds.)
      {"trap 'echo got; exit 5' TERM; kill -TERM $PPID; i=0; "
       "while [ $i -lt 100 ]; do sleep 0.1; i=$((i+1)); done; exit 1",
       5, "got\n"},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(::ftruncate(fd, 0), 0);
    // The child writes through the same open file, so the offset moves here too. The first case
    // leaves it at 8, after "out" and "err" with their line ends; truncating alone would put 8
    // zero bytes in front of the next output.
    ASSERT_EQ(::lseek(fd, 0, SEEK_SET), 0);
    std::vector<std::string> arguments = {"sh", "-c", c.script};
    std::vector<char*> argv;
    for (auto& argument : arguments) {
      // The pointers lead into the strings of arguments, which therefore must not change or go
      // away until run has returned.
      argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    // Taken before run, so that whatever run blocks while it waits must be undone when it returns.
    sigset_t before;
    sigprocmask(SIG_SETMASK, nullptr, &before);
    const auto end = PosixProgramLauncher(STDIN_FILENO).run("sh", argv.data(), environ, fd);
    EXPECT_EQ(end.startError, 0);
    EXPECT_EQ(end.exitStatus, c.status) << c.script;
    EXPECT_EQ(trevanox::testing::readFile(log), c.output) << c.script;
    sigset_t after;
    sigprocmask(SIG_SETMASK, nullptr, &after);
    for (int signalNumber = 1; signalNumber < NSIG; ++signalNumber) {
      EXPECT_EQ(sigismember(&after, signalNumber), sigismember(&before, signalNumber))
          << "the mask is as before: " << signalNumber;
    }
  }
  char* const none[] = {nullptr};
  // A program that cannot be found is reported through startError, apart from the exit status, so
  // it is not mistaken for a child that ran and failed.
  EXPECT_EQ(
      PosixProgramLauncher(STDIN_FILENO).run("no-such-program-here", none, environ, fd).startError,
      ENOENT);
  ::close(fd);
}

TEST(PosixProgramLauncherTest, TypeAheadIsDiscarded) {
  TypedAheadTerminal terminal;
  ASSERT_TRUE(terminal.open());
  // The line feed matters: a terminal in its default line mode offers typed text for reading only
  // when the line is complete.
  terminal.type("NAMCODE\n");
  // Without this wait the last check could pass because the text had not arrived yet, not because
  // it was discarded.
  ASSERT_TRUE(terminal.readable(2000)) << "the typed line never reached the terminal";
  PosixProgramLauncher(terminal.slave()).discardTypeAhead();
  EXPECT_FALSE(terminal.readable(0));
}

}  // namespace
}  // namespace trevanox
