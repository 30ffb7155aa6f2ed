// Ctrl-C, Ctrl-\ and Ctrl-Z as a user at a shell meets them: Ctrl-C ends
// the run at any moment, by SIGINT itself, with the terminal as the shell
// had it, the old list byte for byte and nothing left behind; a loop
// around the program stops; Ctrl-Z stops the program and fg brings its
// screen back. The program runs as a job of a shell with job control, as
// at a prompt, so the terminal's signals reach it alone.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "e2e/e2e_fixture.hpp"
#include "e2e/tmux_session.hpp"

namespace trevanox::e2e {
namespace {

const std::string kOldList = "OLD FAMILY\r\n";
const std::string kReport =
    "    1  ADAMS, John\r\n"
    "    2  VAN DYKE, Peter\r\n";
constexpr const char* kListQuestion = "Save your converted file as NAMCODE.NMF? (Y/n)";
constexpr const char* kCompletion = "Finished...want to start NAMCODE (Y/n)?";

// The program as a job of a shell with job control, from a script (a
// command list given with -c would be cut short by the job's SIGINT): the
// terminal's settings before and after are compared, the status is
// printed, and the shell's own SIGINT is caught so that it goes on to
// print them.
std::string jobScript(const std::string& before = "") {
  return "set -m\nulimit -c 0\ntrap : INT QUIT\n" + before + "stty -g >tty.before\n" +
         shellQuote(binaryUnderTest()) +
         "\necho \"rc=$?\"\nstty -g >tty.after\ncmp -s tty.before tty.after && echo TTY-SAME\n";
}

class SignalsE2eTest : public E2eTest {
 protected:
  SignalsE2eTest() {
    writeFile("report.txt", kReport);
    writeFile("NAMCODE.NMF", kOldList);
    // A stand-in NAMCODE that says whether it was started.
    writeFile("bin/NAMCODE", "#!/bin/sh\ntouch namcode-ran\n");
    ::chmod((dir_ / "bin/NAMCODE").c_str(), 0755);
  }

  std::unique_ptr<TmuxSession> startJob(std::map<std::string, std::string> environment,
                                        const std::string& before = "") {
    environment.emplace("PATH", (dir_ / "bin").string() + ":/usr/local/bin:/usr/bin:/bin");
    writeFile("job.sh", jobScript(before));
    return start("bash --norc --noprofile job.sh", std::move(environment));
  }

  // The run ended by the signal with the terminal given back, the old list
  // as it was (or, past the commit, the new one) and nothing beside it.
  void expectEndedBy(TmuxSession& session, int status, const std::string& list) {
    ASSERT_TRUE(session.waitForText("rc=" + std::to_string(status), std::chrono::seconds(10)));
    EXPECT_TRUE(session.waitForText("TTY-SAME"));
    EXPECT_EQ(readFile("NAMCODE.NMF"), list);
    EXPECT_EQ(unfinishedFiles(), std::vector<std::string>{});
    EXPECT_FALSE(exists("namcode-ran"));
  }
};

// Where the user is when they press Ctrl-C, and what the list is then.
struct StopCase {
  const char* name;
  std::function<void(TmuxSession&)> reach;
  bool listFinished = false;
};

void PrintTo(const StopCase& c, std::ostream* out) { *out << c.name; }

void toTheListQuestion(TmuxSession& s, const std::string& report = "report.txt") {
  ASSERT_TRUE(s.waitForTextAt("Enter [path]FileName of your name list:  ", 5, 1));
  s.sendKeys(report);
  s.sendKey("Enter");
  ASSERT_TRUE(s.waitForTextAt(kListQuestion, 5, 15));
}

void toTheFormatMenu(TmuxSession& s) {
  ASSERT_NO_FATAL_FAILURE(toTheListQuestion(s));
  s.sendKey("Enter");
  ASSERT_TRUE(s.waitForTextAt("1.  Family Roots (Quinsept)", 8, 10));
}

void toTheEditQuestion(TmuxSession& s) {
  ASSERT_NO_FATAL_FAILURE(toTheFormatMenu(s));
  s.sendKeys("1");
  ASSERT_TRUE(s.waitForTextAt("Want to edit names", 5, 5));
}

const StopCase kStops[] = {
    {"ReportField",
     [](TmuxSession& s) {
       ASSERT_TRUE(s.waitForTextAt("Enter [path]FileName of your name list:  ", 5, 1));
       s.sendKeys("rep");
       ASSERT_TRUE(s.waitForTextAt("rep ", 5, 44));
     }},
    {"ListQuestion", [](TmuxSession& s) { toTheListQuestion(s); }},
    {"ListField",
     [](TmuxSession& s) {
       ASSERT_NO_FATAL_FAILURE(toTheListQuestion(s));
       s.sendKeys("n");
       ASSERT_TRUE(s.waitForTextAt("Enter output filename:  ", 5, 20));
       s.sendKeys("x");
       ASSERT_TRUE(s.waitForTextAt("x ", 5, 44));
     }},
    {"FormatMenu", [](TmuxSession& s) { toTheFormatMenu(s); }},
    {"EditQuestion", [](TmuxSession& s) { toTheEditQuestion(s); }},
    {"CorrectionStop",
     [](TmuxSession& s) {
       ASSERT_NO_FATAL_FAILURE(toTheEditQuestion(s));
       s.sendKeys("y");
       ASSERT_TRUE(s.waitForTextAt("Correcting:  VAN DYKE", 18, 15));
     }},
    {"ClosingMessage",
     [](TmuxSession& s) {
       ASSERT_NO_FATAL_FAILURE(toTheListQuestion(s));
       s.sendKeys("n");
       ASSERT_TRUE(s.waitForTextAt("Enter output filename:  ", 5, 20));
       s.sendKeys("no/such/list.nmf");
       s.sendKey("Enter");
       ASSERT_TRUE(s.waitForTextAt("1.  Family Roots (Quinsept)", 8, 10));
       s.sendKeys("1");
       ASSERT_TRUE(s.waitForTextAt("Want to edit names", 5, 5));
       s.sendKeys("n");
       ASSERT_TRUE(s.waitForTextAt("Press any key to end.", 13, 10));
     }},
    {"CompletionPrompt",
     [](TmuxSession& s) {
       ASSERT_NO_FATAL_FAILURE(toTheEditQuestion(s));
       s.sendKeys("n");
       ASSERT_TRUE(s.waitForTextAt(kCompletion, 11, 15));
     },
     true},
};

struct Setting {
  const char* name;
  std::map<std::string, std::string> environment;
};

class CtrlCEverywhere : public SignalsE2eTest,
                        public ::testing::WithParamInterface<std::tuple<StopCase, Setting>> {};

TEST_P(CtrlCEverywhere, EndsTheRunBySigintWithNothingLostOrLeft) {
  const auto& [stop, setting] = GetParam();
  auto session = startJob(setting.environment);
  ASSERT_NO_FATAL_FAILURE(stop.reach(*session));
  session->sendKey("C-c");
  expectEndedBy(*session, 130, stop.listFinished ? "ADAMS\r\nVAN DYKE\r\n" : kOldList);
}

INSTANTIATE_TEST_SUITE_P(
    Prompts, CtrlCEverywhere,
    ::testing::Combine(::testing::ValuesIn(kStops),
                       ::testing::Values(Setting{"Tmux", {}},
                                         Setting{"XtermTermCLocale",
                                                 {{"TERM", "xterm-256color"}, {"LANG", "C"}}})),
    [](const auto& info) {
      return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
    });

// A report whose writer stalls: "Standby..." stays up and no key is read,
// yet Ctrl-C ends the run at once.
TEST_F(SignalsE2eTest, CtrlCDuringAStalledReadEndsTheRun) {
  ASSERT_EQ(::mkfifo((dir_ / "slow.fifo").c_str(), 0600), 0);
  auto session = startJob({}, "(printf '    1  ADAMS, John\\r\\n'; exec sleep 30) >slow.fifo &\n");
  ASSERT_NO_FATAL_FAILURE(toTheListQuestion(*session, "slow.fifo"));
  session->sendKey("Enter");
  ASSERT_TRUE(session->waitForTextAt("1.  Family Roots (Quinsept)", 8, 10));
  session->sendKeys("1");
  ASSERT_TRUE(session->waitForTextAt("Want to edit names", 5, 5));
  session->sendKeys("y");
  ASSERT_TRUE(session->waitForTextAt("Standby...", 5, 12));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  session->sendKey("C-c");
  expectEndedBy(*session, 130, kOldList);
}

TEST_F(SignalsE2eTest, CtrlBackslashEndsTheRunBySigquit) {
  auto session = startJob({});
  ASSERT_NO_FATAL_FAILURE(toTheEditQuestion(*session));
  session->sendKeys("y");
  ASSERT_TRUE(session->waitForTextAt("Correcting:  VAN DYKE", 18, 15));
  session->sendKey("C-\\");
  expectEndedBy(*session, 131, kOldList);
}

// The program dies by SIGINT, so the shell running a loop stops it, as it
// does for any other program.
TEST_F(SignalsE2eTest, CtrlCStopsAShellLoopAroundTheProgram) {
  writeFile("loop.sh", "set -m\nfor i in 1 2 3; do\n  echo $i >>runs\n  " +
                           shellQuote(binaryUnderTest()) + "\ndone\necho after >loop-done\n");
  auto session = start("bash --norc --noprofile loop.sh");
  ASSERT_TRUE(session->waitForTextAt("Enter [path]FileName of your name list:  ", 5, 1));
  session->sendKey("C-c");
  ASSERT_TRUE(session->waitForExit(std::chrono::seconds(10)).has_value());
  EXPECT_EQ(readFile("runs"), "1\n");
  EXPECT_FALSE(exists("loop-done"));
}

// Ctrl-Z gives the shell its terminal as it had it; fg brings the screen
// back where it was, and the run goes on.
TEST_F(SignalsE2eTest, CtrlZSuspendsAndFgRedrawsTheScreen) {
  writeFile("stop.sh", "set -m\nstty -g >tty.before\n" + shellQuote(binaryUnderTest()) +
                           "\necho \"stopped=$?\"\nstty -g >tty.stopped\n"
                           "cmp -s tty.before tty.stopped && echo TTY-SAME-WHILE-STOPPED\n"
                           "fg >/dev/null\necho \"rc=$?\"\nstty -g >tty.after\n"
                           "cmp -s tty.before tty.after && echo TTY-SAME\n");
  auto session = start("bash --norc --noprofile stop.sh",
                       {{"PATH", (dir_ / "bin").string() + ":/usr/bin:/bin"}});
  ASSERT_NO_FATAL_FAILURE(toTheEditQuestion(*session));
  session->sendKey("C-z");
  // Continued at once by the script's fg: the screen is drawn again.
  EXPECT_TRUE(exists("tty.stopped") ||
              session->waitFor([this](const auto&) { return exists("tty.stopped"); },
                               "the shell to see the program stopped"));
  ASSERT_TRUE(session->waitForTextAt("Want to edit names", 5, 5));
  ASSERT_TRUE(session->waitForTextAt("a.  Spaces between characters", 10, 10));
  session->sendKeys("n");
  ASSERT_TRUE(session->waitForQuietPrompt(kCompletion, 11, 15));
  session->sendKeys("n");
  ASSERT_TRUE(session->waitForText("rc=0"));
  EXPECT_TRUE(session->waitForText("TTY-SAME"));
  EXPECT_TRUE(session->waitForText("stopped=148"));
  EXPECT_TRUE(session->waitForText("TTY-SAME-WHILE-STOPPED"));
  EXPECT_EQ(readFile("NAMCODE.NMF"), "ADAMS\r\nVAN DYKE\r\n");
}

// Ctrl-Z while the report is read and no stop is up (a FIFO whose writer
// pauses): fg draws the conversion screen again at once, and a stop that
// is answered leaves no field behind while the report is read on.
TEST_F(SignalsE2eTest, FgDuringALongReadRedrawsAtOnceAndNoFieldStaysUp) {
  ASSERT_EQ(::mkfifo((dir_ / "slow.fifo").c_str(), 0600), 0);
  // A first batch of 1000 names, whose last stops, and more than the 64 KiB
  // the reading looks at first; the rest comes later.
  std::string first;
  for (int i = 1; i < 1000; ++i) {
    first += "    1  ADAMS, John\r\n";
  }
  first += "    2  VAN DYKE, Peter\r\n";
  for (int i = 0; i < 3000; ++i) {
    first += "    1  ADAMS, John\r\n";
  }
  writeFile("first.txt", first);
  writeFile("stop.sh",
            "set -m\n(cat first.txt; sleep 4; "
            "printf '    3  DE LA CRUZ, Ana\\r\\n') >slow.fifo &\n" +
                shellQuote(binaryUnderTest()) +
                "\necho \"stopped=$?\" >stopped.txt\nfg >/dev/null\necho \"rc=$?\"\n");
  auto session = start("bash --norc --noprofile stop.sh",
                       {{"PATH", (dir_ / "bin").string() + ":/usr/bin:/bin"}});
  ASSERT_NO_FATAL_FAILURE(answerDialogue(*session, {"slow.fifo", "", "1", "y"}));
  ASSERT_TRUE(session->waitForTextAt("Correcting:  VAN DYKE  ", 18, 15));
  session->sendKey("Enter");
  // Read on, the second name not yet written: no field up, no cursor.
  ASSERT_TRUE(session->waitForTextAt(std::string(40, ' '), 18, 15));
  EXPECT_FALSE(session->cursor().visible);
  session->sendKey("C-z");
  ASSERT_TRUE(session->waitFor([this](const auto&) { return exists("stopped.txt"); },
                               "the shell to see the program stopped"));
  EXPECT_EQ(readFile("stopped.txt"), "stopped=148\n");
  // fg continues the program; the screen is back within half a second.
  ASSERT_TRUE(session->waitForTextAt("Standby...", 5, 12, std::chrono::milliseconds(500)))
      << session->screenDump();
  ASSERT_TRUE(session->waitForTextAt("Correcting:  DE LA CRUZ  ", 18, 15, std::chrono::seconds(8)));
  session->sendKey("Enter");
  ASSERT_TRUE(session->waitForQuietPrompt(kCompletion, 11, 15));
  session->sendKeys("n");
  ASSERT_TRUE(session->waitForText("rc=0"));
  std::string list;
  for (int i = 1; i < 1000; ++i) {
    list += "ADAMS\r\n";
  }
  list += "VAN DYKE\r\n";
  for (int i = 0; i < 3000; ++i) {
    list += "ADAMS\r\n";
  }
  EXPECT_EQ(readFile("NAMCODE.NMF"), list + "DE LA CRUZ\r\n");
}

}  // namespace
}  // namespace trevanox::e2e
