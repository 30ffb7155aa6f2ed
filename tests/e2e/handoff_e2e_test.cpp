// A whole run from a shell, ending at the offer to start NAMCODE. A stand-in
// NAMCODE first on PATH records what it was started with, so that a start
// through the program can be compared with the same shell starting it.

#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "e2e/e2e_fixture.hpp"

namespace trevanox::e2e {
namespace {

const std::string kReport =
    "    1  ADAMS, John\r\n"
    "    2  VAN DYKE, Peter\r\n"
    "    3  JONES (?), Mary\r\n"
    "    4  CLARK, Lee\r\n";

// What `echo "got""=[$x]"` printed, once it is there. The quotes keep the
// typed command, which may wrap, from looking like its output.
std::optional<std::string> gotLine(const std::vector<std::string>& screen) {
  for (const auto& line : screen) {
    if (line.starts_with("got=[")) {
      return line;
    }
  }
  return std::nullopt;
}

bool onScreen(const std::vector<std::string>& screen, const std::string& text) {
  for (const auto& line : screen) {
    if (line.find(text) != std::string::npos) {
      return true;
    }
  }
  return false;
}

class HandoffTest : public E2eTest {
 protected:
  void SetUp() override {
    E2eTest::SetUp();
    writeFile("report.txt", kReport);
    std::filesystem::create_directory(dir_ / "bin");
    // Each start appends one record: what a program can tell of how it was
    // started. `_` is left out: the shell sets it to the command it runs.
    writeFile("bin/NAMCODE",
              "#!/bin/sh\n"
              "{\n"
              "  echo '--- run'\n"
              "  if [ -t 0 ]; then echo 'stdin: terminal'; else echo 'stdin: not a terminal'; fi\n"
              "  echo \"stty: $(stty -g)\"\n"
              "  echo \"cwd: $(pwd -P)\"\n"
              "  echo \"arguments: $#\"\n"
              "  echo \"descriptors: $(ls /proc/$$/fd | sort -n | tr '\\n' ' ')\"\n"
              // grep's own state, as inherited: the shell blocks every signal
              // for a moment while it waits for a child.
              "  grep -E '^Sig(Blk|Ign):' /proc/self/status\n"
              "  env | grep -v '^_=' | sort\n"
              "} >>" +
                  shellQuote((dir_ / "namcode.log").string()) +
                  "\n"
                  "cp NAMCODE.NMF " +
                  shellQuote((dir_ / "seen.nmf").string()) +
                  " 2>/dev/null\n"
                  "echo NAMCODE-STAND-IN-RAN\n"
                  "exit 7\n");
    ::chmod((dir_ / "bin/NAMCODE").c_str(), 0755);
  }

  // An interactive shell, as a user has it, with the stand-in first on PATH
  // unless `environment` gives another PATH.
  std::unique_ptr<TmuxSession> shell(std::map<std::string, std::string> environment = {}) {
    environment.emplace("PATH", (dir_ / "bin").string() + ":/usr/bin:/bin");
    environment["PS1"] = "$ ";
    // No history written at its end, into a directory the test removes.
    environment["HISTFILE"] = "";
    auto session = start("bash --norc --noprofile -i", std::move(environment));
    EXPECT_TRUE(session->waitForText("$"));
    return session;
  }

  // Types `trevanox` followed by `after` at the shell's prompt and goes on
  // to the completion prompt. With correction on, VAN DYKE loses its space
  // and JONES (?) is cleared and dropped.
  void convert(TmuxSession& session, const std::string& after, bool correct = true) {
    session.sendKeys(std::string(binaryUnderTest()) + after);
    session.sendKey("Enter");
    ASSERT_NO_FATAL_FAILURE(answerDialogue(session, {"report.txt", "", "1", correct ? "y" : "n"}));
    if (correct) {
      ASSERT_TRUE(session.waitForTextAt("Correcting:  VAN DYKE", 18, 15));
      EXPECT_TRUE(session.waitForTextAt("Editing key:", 12, 10));
      for (const char* key : {"Right", "Right", "Right", "DC", "Enter"}) {
        session.sendKey(key);
      }
      ASSERT_TRUE(session.waitForTextAt("Correcting:  JONES (?)", 18, 15));
      for (int i = 0; i < 9; ++i) {
        session.sendKey("DC");
      }
      session.sendKey("Enter");
    }
    ASSERT_TRUE(session.waitForQuietPrompt("Finished...want to start NAMCODE (Y/n)?", 11, 15));
    // The help lines are wiped for the prompt; row 12 then says, from
    // column 15, what accepting starts.
    const auto screen = session.capture();
    EXPECT_EQ(TmuxSession::textAt(screen, 12, 10, 5), std::string(5, ' '));
    const std::string starts = TmuxSession::textAt(screen, 12, 15, 62);
    EXPECT_TRUE(starts.starts_with("Starts ") || starts.starts_with("No NAMCODE was found") ||
                starts.find(" is a DOS program; DOSBox needs a graphical display") !=
                    std::string::npos)
        << starts;
    EXPECT_EQ(TmuxSession::textAt(screen, 14, 10, 67), std::string(67, ' '));
  }

  // The stand-in's records, oldest first.
  std::vector<std::string> records() const {
    std::vector<std::string> out;
    const std::string log = readFile("namcode.log");
    const std::string mark = "--- run\n";
    for (std::size_t at = log.find(mark); at != std::string::npos;) {
      const std::size_t next = log.find(mark, at + mark.size());
      out.push_back(log.substr(at, next == std::string::npos ? next : next - at));
      at = next;
    }
    return out;
  }

  // Starts the stand-in straight from the shell, for comparison.
  void startFromTheShell(TmuxSession& session) {
    session.sendKeys("NAMCODE; echo \"direct=$?\"");
    session.sendKey("Enter");
    ASSERT_TRUE(session.waitForText("direct=7"));
    ASSERT_EQ(records().size(), 1u);
  }
};

TEST_F(HandoffTest, AcceptingStartsNamcodeAsTheShellWould) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> environment;
    bool correct;
  };
  const Case cases[] = {
      {"tmux terminal", {}, true},
      // A terminal type whose keys differ from what tmux sends, no UTF-8.
      {"xterm-256color, LANG=C", {{"TERM", "xterm-256color"}, {"LANG", "C"}}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(dir_ / "namcode.log");
    auto session = shell(c.environment);
    startFromTheShell(*session);
    convert(*session, "; echo \"rc=$?\"", c.correct);
    // Keys typed right after the answer are thrown away, not run or read.
    session->sendKeys("Yjunk");
    ASSERT_TRUE(session->waitForText("rc=7"));  // NAMCODE's own status

    const auto seen = records();
    ASSERT_EQ(seen.size(), 2u);
    // Terminal modes, working directory, arguments, descriptors, signals
    // and environment are all as the shell itself gives them.
    EXPECT_EQ(seen[1], seen[0]);
    EXPECT_NE(seen[1].find("stdin: terminal\n"), std::string::npos) << seen[1];
    EXPECT_NE(seen[1].find("arguments: 0\n"), std::string::npos) << seen[1];
    EXPECT_NE(seen[1].find("cwd: " + std::filesystem::canonical(dir_).string() + "\n"),
              std::string::npos)
        << seen[1];
    EXPECT_EQ(readFile("seen.nmf"), c.correct ? "ADAMS\r\nVANDYKE\r\nCLARK\r\n"
                                              : "ADAMS\r\nVAN DYKE\r\nJONES (?)\r\nCLARK\r\n");

    // The shell's own screen is back, with what was on it before the run.
    const auto screen = session->capture();
    EXPECT_TRUE(onScreen(screen, "direct=7"));
    EXPECT_TRUE(onScreen(screen, "$ " + std::string(binaryUnderTest()).substr(0, 30)));
    EXPECT_TRUE(onScreen(screen, "NAMCODE-STAND-IN-RAN"));
    EXPECT_TRUE(session->cursor().visible);
    session->sendKeys("echo done");
    session->sendKey("Enter");
    ASSERT_TRUE(session->waitForText("done"));
    EXPECT_FALSE(onScreen(session->capture(), "junk"));
  }
}

TEST_F(HandoffTest, ACommandThatReadsNextGetsNothingFromTheProgram) {
  auto session = shell();
  convert(*session, "; read -t 3 -r x; echo \"got\"\"=[$x]\"");
  session->sendKeys("Y");
  ASSERT_TRUE(session->waitForText("NAMCODE-STAND-IN-RAN"));
  ASSERT_TRUE(session->waitFor([](const auto& screen) { return gotLine(screen).has_value(); },
                               "the read's result", 8s));
  EXPECT_EQ(gotLine(session->capture()), "got=[]");
  EXPECT_EQ(records().size(), 1u);
}

TEST_F(HandoffTest, DecliningStartsNothingAndAddsNoInput) {
  auto session = shell();
  convert(*session, "; echo \"rc=$?\"; read -t 1 -r x; echo \"got\"\"=[$x]\"");
  session->sendKeys("n");
  ASSERT_TRUE(session->waitForText("rc=0"));
  ASSERT_TRUE(session->waitFor([](const auto& screen) { return gotLine(screen).has_value(); },
                               "the read's result"));
  const auto screen = session->capture();
  EXPECT_EQ(gotLine(screen), "got=[]");
  EXPECT_FALSE(onScreen(screen, "NAMCODE-STAND-IN-RAN"));
  EXPECT_FALSE(exists("namcode.log"));
  EXPECT_EQ(readFile("NAMCODE.NMF"), "ADAMS\r\nVANDYKE\r\nCLARK\r\n");
}

// The line under the prompt names what accepting starts, found as the start
// finds it; with none found, accepting still fails as a shell would.
TEST_F(HandoffTest, TheOfferSaysWhatItWouldStart) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> environment;
    bool batchFileHere;
    std::string line;
    const char* answer;
    int status;
  };
  const std::string standIn = (dir_ / "bin/NAMCODE").string();
  const Case cases[] = {
      {"on PATH", {}, false, "Starts " + standIn + ".", "n", 0},
      // Before a DOS program here: a Linux NAMCODE comes first.
      {"on PATH, a DOS one here too", {}, true, "Starts " + standIn + ".", "n", 0},
      {"a DOS batch file here, a display",
       {{"PATH", "/usr/bin:/bin"}, {"SDL_VIDEODRIVER", "dummy"}},
       true,
       "Starts NAMCODE.BAT in this directory under DOSBox.",
       "n",
       0},
      // No display: the line gives the reason accepting is refused.
      {"a DOS batch file here, no display",
       {{"PATH", "/usr/bin:/bin"}},
       true,
       "NAMCODE.BAT is a DOS program; DOSBox needs a graphical display.",
       "Enter",
       126},
      {"a DOS batch file here, no display, xterm-256color, LANG=C",
       {{"PATH", "/usr/bin:/bin"}, {"TERM", "xterm-256color"}, {"LANG", "C"}},
       true,
       "NAMCODE.BAT is a DOS program; DOSBox needs a graphical display.",
       "Enter",
       126},
      {"none",
       {{"PATH", "/usr/bin:/bin"}},
       false,
       "No NAMCODE was found on PATH or in this directory.",
       "Enter",
       127},
      {"none, xterm-256color, LANG=C",
       {{"PATH", "/usr/bin:/bin"}, {"TERM", "xterm-256color"}, {"LANG", "C"}},
       false,
       "No NAMCODE was found on PATH or in this directory.",
       "Enter",
       127},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(dir_ / "NAMCODE.BAT");
    if (c.batchFileHere) {
      writeFile("NAMCODE.BAT", "@echo off\r\n");
    }
    auto session = shell(c.environment);
    convert(*session, "; echo \"rc=$?\"", false);
    const auto screen = session->capture();
    EXPECT_EQ(TmuxSession::textAt(screen, 12, 15, static_cast<int>(c.line.size()) + 1),
              c.line + " ");
    EXPECT_EQ(TmuxSession::textAt(screen, 11, 15, 39), "Finished...want to start NAMCODE (Y/n)?");
    session->sendKey(c.answer);
    ASSERT_TRUE(session->waitForText("rc=" + std::to_string(c.status)));
    if (c.status == 127) {
      EXPECT_TRUE(onScreen(session->capture(), "trevanox: NAMCODE: command not found"));
    }
    if (c.status == 126) {
      EXPECT_TRUE(onScreen(session->capture(), "trevanox: NAMCODE.BAT is a DOS program;"));
    }
    EXPECT_FALSE(exists("namcode.log"));
    EXPECT_EQ(readFile("NAMCODE.NMF"), "ADAMS\r\nVAN DYKE\r\nJONES (?)\r\nCLARK\r\n");
  }
}

TEST_F(HandoffTest, ANamcodeThatCannotBeStartedIsReportedAsAShellWould) {
  struct Case {
    const char* name;
    bool onPath;
    mode_t mode;
    int status;
    std::string message;
  };
  const Case cases[] = {
      {"not on PATH", false, 0755, 127, "trevanox: NAMCODE: command not found"},
      {"not executable", true, 0644, 126, "trevanox: NAMCODE: Permission denied"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ::chmod((dir_ / "bin/NAMCODE").c_str(), c.mode);
    auto session = c.onPath ? shell() : shell({{"PATH", "/usr/bin:/bin"}});
    convert(*session, "; echo \"rc=$?\"", false);
    session->sendKey("Enter");
    ASSERT_TRUE(session->waitForText("rc=" + std::to_string(c.status)));
    const auto screen = session->capture();
    EXPECT_TRUE(onScreen(screen, c.message));
    // The message stands on a line of its own on the shell's screen.
    bool alone = false;
    for (const auto& line : screen) {
      alone = alone || line == c.message;
    }
    EXPECT_TRUE(alone);
    EXPECT_FALSE(exists("namcode.log"));
    EXPECT_TRUE(session->cursor().visible);
  }
}

}  // namespace
}  // namespace trevanox::e2e
