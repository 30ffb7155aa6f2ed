/*
 * Checks how startCompanion replaces the program with NAMCODE, and what it reports when that
 * fails. A FakeLauncher stands in for the process calls and a FakeCompanionFiles for the disk, so
 * exec returns a chosen errno and nothing is started. The expected order is to discard type-ahead,
 * reset the signals and then call exec. The last tests use the real PosixProgramLauncher on this
 * process's own signal state and on a pseudo-terminal.
 */
#include "run/companion_start.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <map>
#include <string>
#include <vector>

#include "console/fatal_signals.hpp"
#include "support/fake_companion_files.hpp"

namespace trevanox {
namespace {

// Copies a null-terminated argv or envp list into owned strings, so it can be compared after the
// call that built it has returned. The list itself must not be null.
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
  // execError is the answer for files that errorFor does not name, so a test can let dosbox fail
  // in its own way.
  explicit FakeLauncher(int execError, std::map<std::string, int> errorFor = {})
      : execError_(execError), errorFor_(std::move(errorFor)) {}
  void discardTypeAhead() override { calls.push_back("discard"); }
  void resetSignals() override { calls.push_back("signals"); }
  // Returns an errno value where a real exec would not return on success. The caller therefore
  // always goes on to its failure path, which is what the tests look at.
  int exec(const char* file, char* const argv[], char* const envp[]) override {
    calls.push_back(std::string("exec ") + file);
    arguments = strings(argv);
    // The pointer is kept beside the copied strings: the first shows that the very same
    // environment was handed on, the second that its contents were too.
    environmentPassed = envp;
    environment = strings(envp);
    const auto chosen = errorFor_.find(file);
    return chosen != errorFor_.end() ? chosen->second : execError_;
  }

  // Shared by all three overrides, so it records their order relative to each other.
  std::vector<std::string> calls;
  std::vector<std::string> arguments;
  char* const* environmentPassed = nullptr;
  std::vector<std::string> environment;

 private:
  int execError_;
  std::map<std::string, int> errorFor_;
};

// A shell's PATH and the directories on it, NAMCODE in none of them.
testing::FakeCompanionFiles withoutNamcode() {
  testing::FakeCompanionFiles files;
  // The NAMCODE.NMF entry is a list, not a program, and must not be taken for one. dosbox is
  // present, yet must not be started without a DOS program.
  files.directories = {{".", {"NAMCODE.NMF"}}, {"/usr/bin", {"dosbox*"}}};
  return files;
}

const char* const kPath = "/usr/bin";

// Even when the search finds nothing, exec is tried with the bare name NAMCODE, and its errno then
// decides the report.
TEST(StartCompanionTest, ExecsNamcodeAloneInTheUnchangedEnvironment) {
  const std::vector<std::string> before = strings(environ);
  FakeLauncher launcher(ENOENT);
  auto files = withoutNamcode();
  startCompanion(launcher, files, kPath);
  // Type-ahead and signals are dealt with before the program is replaced.
  EXPECT_EQ(launcher.calls, (std::vector<std::string>{"discard", "signals", "exec NAMCODE"}));
  EXPECT_EQ(launcher.arguments, std::vector<std::string>{"NAMCODE"});
  EXPECT_EQ(launcher.environmentPassed, environ);
  EXPECT_EQ(launcher.environment, before);
  EXPECT_EQ(strings(environ), before);
}

// Status 127 goes with a command that is not found and 126 with one that is found but cannot be
// run, as in a shell. ENOENT alone leads to 127 here.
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

// The file given to exec is a path with a slash, but argv[0] is the plain name, as when a shell
// starts a program from PATH.
TEST(StartCompanionTest, ALinuxProgramFoundIsExecedByItsPathUnderItsName) {
  struct Case {
    const char* path;  // null: PATH is not set
    std::string file;
    std::string name;
  };
  // In "/usr/bin:" the empty last entry stands for the current directory, hence ./namcode. A null
  // PATH is not the same as an empty one: an empty one would also find ./namcode, but here
  // /bin/namcode is expected.
  const Case cases[] = {
      {"/opt/bin:/usr/bin", "/opt/bin/NAMCODE", "NAMCODE"},
      {"/usr/bin:", "./namcode", "namcode"},
      {nullptr, "/bin/namcode", "namcode"},
  };
  for (const auto& c : cases) {
    testing::FakeCompanionFiles files;
    files.directories = {{"/opt/bin", {"NAMCODE*"}}, {".", {"namcode*"}}, {"/bin", {"namcode*"}}};
    // ENOEXEC makes exec fail after the right file was chosen, so one row checks both the call and
    // the message, with status 126.
    FakeLauncher launcher(ENOEXEC);
    const CompanionStartFailure failure = startCompanion(launcher, files, c.path);
    EXPECT_EQ(launcher.calls, (std::vector<std::string>{"discard", "signals", "exec " + c.file}));
    EXPECT_EQ(launcher.arguments, std::vector<std::string>{c.name});
    EXPECT_EQ(launcher.environmentPassed, environ);
    EXPECT_EQ(failure.exitStatus, 126);
    EXPECT_EQ(failure.message, "trevanox: " + c.name + ": Exec format error");
  }
}

// exec also gives ENOENT when the interpreter named in a script's first line is absent. As the
// search did find NAMCODE, the status stays 127 but the message must not say "command not found".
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
  // Added to one of the directories listed above, so the other still lacks the program and the
  // search has one DOS candidate.
  files.directories[where].push_back(name);
  // The absolute paths that the mount commands need. A directory without an entry here cannot be
  // resolved.
  files.resolved = {{".", "/home/ann/lists"}, {"/opt/dos", "/opt/dos"}};
  return files;
}

// DOSBox is driven by -c commands in order: mount, change to C:, run, exit. C: is the current
// directory in both rows, so NAMCODE works on the user's files wherever the program itself lies.
TEST(StartCompanionTest, ADosProgramIsStartedUnderDosbox) {
  struct Case {
    std::string where;
    std::string name;
    std::vector<std::string> commands;  // DOSBox's -c commands, between the mounts and exit
  };
  // A program in the current directory needs just one mount. One in /opt/dos gets D: as well and
  // is named by its drive. The .BAT is run with CALL, which returns to the commands after it;
  // without that, exit would not be reached.
  const Case cases[] = {
      {".", "namcode.exe", {"mount c \"/home/ann/lists\"", "c:", "NAMCODE.EXE"}},
      {"/opt/dos",
       "NAMCODE.BAT",
       {"mount c \"/home/ann/lists\"", "mount d \"/opt/dos\"", "c:", "CALL D:\\NAMCODE.BAT"}},
  };
  for (const auto& c : cases) {
    auto files = withDosNamcode(c.where, c.name);
    FakeLauncher launcher(ENOEXEC);
    const CompanionStartFailure failure = startCompanion(launcher, files, "/opt/dos:/usr/bin");
    EXPECT_EQ(launcher.calls, (std::vector<std::string>{"discard", "signals", "exec dosbox"}));
    std::vector<std::string> arguments{"dosbox", "-noautoexec"};
    for (const auto& command : c.commands) {
      arguments.insert(arguments.end(), {"-c", command});
    }
    // Ends DOSBox once NAMCODE is done, so the user is not left at its prompt.
    arguments.insert(arguments.end(), {"-c", "exit"});
    EXPECT_EQ(launcher.arguments, arguments) << c.name;
    EXPECT_EQ(launcher.environmentPassed, environ);
    EXPECT_EQ(failure.exitStatus, 126);
    EXPECT_EQ(failure.message, "trevanox: dosbox: Exec format error");
  }
}

// The failures fall into two groups: dosbox itself cannot be run, or a directory rules out the
// start before exec is tried.
TEST(StartCompanionTest, ADosProgramThatCannotBeStartedSaysWhy) {
  struct Case {
    const char* name;
    std::string where;
    // Replaces entries of files.resolved for this row. An empty value removes the entry, which is
    // how the removed current directory is played.
    std::map<std::string, std::string> resolved;
    // Stays 0 in the rows that must not get as far as exec, where it is not used.
    int dosboxError;
    bool execed;
    int status;
    std::string message;
  };
  // The first unmountable path holds a quote with a blank and also a line break, and the control
  // character is the reason given. The second has just the quote and the blank.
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
    // Should a file other than dosbox be executed, it fails with ENOEXEC, and the status or
    // message no longer fits the row.
    FakeLauncher launcher(ENOEXEC, {{"dosbox", c.dosboxError}});
    const CompanionStartFailure failure = startCompanion(launcher, files, "/opt/dos:/usr/bin");
    EXPECT_EQ(failure.exitStatus, c.status) << c.name;
    EXPECT_EQ(failure.message, c.message) << c.name;
    // Three calls are discard, signals and exec. Two mean that exec was not reached, though
    // type-ahead and signals had already been dealt with.
    EXPECT_EQ(launcher.calls.size(), c.execed ? 3u : 2u) << c.name;
  }
}

// Puts the test process's signal state back however the test ends.
class SignalStateGuard {
 public:
  // With a null new action or mask these calls change nothing and just store the current state.
  // Only the signals saved here are put back, so a test that alters another one must add it in
  // both places.
  SignalStateGuard() {
    sigaction(SIGPIPE, nullptr, &pipe_);
    sigaction(SIGXFSZ, nullptr, &fileSize_);
    sigaction(SIGUSR1, nullptr, &user1_);
    sigprocmask(SIG_SETMASK, nullptr, &mask_);
  }
  ~SignalStateGuard() {
    sigaction(SIGPIPE, &pipe_, nullptr);
    sigaction(SIGXFSZ, &fileSize_, nullptr);
    sigaction(SIGUSR1, &user1_, nullptr);
    sigprocmask(SIG_SETMASK, &mask_, nullptr);
  }

 private:
  // The word struct is required, since a function of the same name hides the type.
  struct sigaction pipe_ {};
  struct sigaction fileSize_ {};
  struct sigaction user1_ {};
  sigset_t mask_{};
};

// NAMCODE gets the shell's signal state: what the program itself ignored
// or blocked is put back, what the shell ignored or blocked stays.
TEST(PosixProgramLauncherTest, TheSignalStateIsTheInheritedOne) {
  // Must come before the first change below, because it saves what it finds.
  SignalStateGuard guard;
  restoreInheritedSignals();      // what earlier tests in this process set up
  std::signal(SIGUSR1, SIG_IGN);  // the shell's
  sigset_t inherited;
  sigemptyset(&inherited);
  sigaddset(&inherited, SIGUSR2);
  sigprocmask(SIG_BLOCK, &inherited, nullptr);
  // The snapshot has to fall between the two setups. Taken earlier it would miss the ignored
  // SIGUSR1 and the blocked SIGUSR2; taken later it would count the program's own settings as
  // inherited.
  rememberInheritedSignals();
  ignoreWriteSignals();  // the program's own
  sigset_t own;
  sigemptyset(&own);
  sigaddset(&own, SIGTERM);
  // SIG_BLOCK adds to the mask, so SIGUSR2 and SIGTERM are now both blocked and the reset has to
  // tell them apart.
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
  // Goes through the whole mask. SIGUSR2 must still be blocked and SIGTERM no longer, so neither
  // clearing the mask nor leaving it alone would pass.
  for (int signalNumber = 1; signalNumber < NSIG; ++signalNumber) {
    EXPECT_EQ(sigismember(&mask, signalNumber), signalNumber == SIGUSR2 ? 1 : 0) << signalNumber;
  }
}

// A pseudo-terminal with a line typed on it and not yet read.
class TypedAheadTerminal {
 public:
  // A constructor cannot fail a test, so an error leaves slave_ at -1 for open() to report.
  // O_NOCTTY keeps the terminal from becoming the controlling terminal of the test process.
  TypedAheadTerminal() {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) {
      return;
    }
    slave_ = ::open(::ptsname(master_), O_RDWR | O_NOCTTY | O_CLOEXEC);
  }
  // Closes whatever was opened, including a master whose slave never came to be.
  ~TypedAheadTerminal() {
    if (slave_ >= 0) ::close(slave_);
    if (master_ >= 0) ::close(master_);
  }
  bool open() const { return slave_ >= 0; }
  void type(const std::string& text) const {
    // ASSERT_EQ leaves just this function, which must return void for it. A short write counts as
    // a failure too.
    ASSERT_EQ(::write(master_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  }
  // Waits up to timeoutMs milliseconds for input and reads none of it, so it can be asked again.
  // Zero looks once without waiting.
  bool readable(int timeoutMs) const {
    pollfd p{slave_, POLLIN, 0};
    return ::poll(&p, 1, timeoutMs) == 1 && (p.revents & POLLIN) != 0;
  }
  // The descriptor stays owned by this object and must not be closed by the caller.
  int slave() const { return slave_; }

 private:
  int master_ = -1;
  int slave_ = -1;
};

TEST(PosixProgramLauncherTest, TypeAheadIsDiscarded) {
  TypedAheadTerminal terminal;
  ASSERT_TRUE(terminal.open());
  // The line break matters: a terminal in line mode offers input to a reader only once the line is
  // complete.
  terminal.type("NAMCODE\n");
  // Makes sure that there is input to throw away. Without this wait the last check could pass just
  // because the line had not arrived yet.
  ASSERT_TRUE(terminal.readable(2000)) << "the typed line never reached the terminal";
  PosixProgramLauncher(terminal.slave()).discardTypeAhead();
  EXPECT_FALSE(terminal.readable(0));
}

}  // namespace
}  // namespace trevanox
