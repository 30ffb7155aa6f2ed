// Accepting the offer where PATH has no NAMCODE: a DOS NAMCODE of our own,
// a batch file, runs for real under DOSBox (headless) and copies the list it
// was given, so the bytes it read can be compared.

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "e2e/e2e_fixture.hpp"

namespace trevanox::e2e {
namespace {

const std::string kReport =
    "    1  ADAMS, John\r\n"
    "    2  VAN DYKE, Peter\r\n"
    "    3  CLARK, Lee\r\n";
const std::string kList = "ADAMS\r\nVAN DYKE\r\nCLARK\r\n";

// The stand-in NAMCODE: DOS lines, so CR LF.
const std::string kStandIn =
    "type NAMCODE.NMF > OUT.TXT\r\n"
    "cd > WHERE.TXT\r\n";

const std::string kHeadless = "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy";

bool onScreen(const std::vector<std::string>& screen, const std::string& text) {
  for (const auto& line : screen) {
    if (line.find(text) != std::string::npos) {
      return true;
    }
  }
  return false;
}

class DosNamcodeTest : public E2eTest {
 protected:
  void SetUp() override {
    E2eTest::SetUp();
    writeFile("report.txt", kReport);
    // DOSBox writes its configuration under HOME: the test's, not the user's.
    std::filesystem::create_directory(dir_ / "home");
  }

  // Why DOSBox cannot run here, or "" when a trial run works.
  std::string dosboxMissing() const {
    if (std::system("command -v dosbox >/dev/null 2>&1") != 0) {
      return "dosbox is not installed (scripts/install-deps.sh test)";
    }
    const std::string probe = (dir_ / "home").string();
    const std::string command = "cd " + shellQuote(probe) + " && HOME=" + shellQuote(probe) + " " +
                                kHeadless +
                                " timeout 60 dosbox -noautoexec -c 'mount c .' -c 'c:' "
                                "-c 'echo x > PROBE.TXT' -c exit >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0 || !exists("home/PROBE.TXT")) {
      return "dosbox does not run headless here";
    }
    std::filesystem::remove(dir_ / "home/PROBE.TXT");
    return "";
  }

  // Headless: SDL's dummy driver in place of a display; otherwise no
  // display at all.
  std::unique_ptr<TmuxSession> shell(const std::string& path, bool headless = true) {
    std::map<std::string, std::string> environment = {
        {"PATH", path}, {"PS1", "$ "}, {"HOME", (dir_ / "home").string()}, {"HISTFILE", ""}};
    if (headless) {
      environment.insert({{"SDL_VIDEODRIVER", "dummy"}, {"SDL_AUDIODRIVER", "dummy"}});
    }
    auto session = start("/bin/bash --norc --noprofile -i", environment);
    EXPECT_TRUE(session->waitForText("$"));
    return session;
  }

  std::string logPath() const { return (dir_ / "home/.local/state/trevanox/dosbox.log").string(); }

  // Runs the program from the shell, converts without correction and
  // accepts the offer; the shell then prints the status.
  // `offer` gets the line under the question.
  void convertAndAccept(TmuxSession& session, const std::string& redirect = "",
                        std::string* offer = nullptr) {
    session.sendKeys(std::string(binaryUnderTest()) + redirect + "; echo \"rc=$?\"");
    session.sendKey("Enter");
    ASSERT_NO_FATAL_FAILURE(answerDialogue(session, {"report.txt", "", "1", "n"}));
    ASSERT_TRUE(session.waitForQuietPrompt("Finished...want to start NAMCODE (Y/n)?", 11, 15));
    if (offer != nullptr) {
      *offer = TmuxSession::textAt(session.capture(), 12, 15, 66);
    }
    session.sendKey("Enter");
  }
};

TEST_F(DosNamcodeTest, RunsUnderDosboxWithTheListsDirectoryAsC) {
  if (const std::string why = dosboxMissing(); !why.empty()) {
    GTEST_SKIP() << why;
  }
  struct Case {
    const char* name;
    std::string programDirectory;  // relative to the test's directory
    std::string programName;
    std::map<std::string, std::string> environment;
  };
  const Case cases[] = {
      {"in the current directory", ".", "NAMCODE.BAT", {}},
      // Also under a terminal type whose keys differ from tmux's, no UTF-8.
      {"on PATH, in a directory whose name holds a space",
       "dos tools",
       "namcode.bat",
       {{"TERM", "xterm-256color"}, {"LANG", "C"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::create_directories(dir_ / c.programDirectory);
    writeFile(c.programDirectory + "/" + c.programName, kStandIn);
    for (const char* name : {"OUT.TXT", "WHERE.TXT", "NAMCODE.NMF"}) {
      std::filesystem::remove(dir_ / name);
    }
    const bool here = c.programDirectory == ".";
    auto session =
        shell((here ? "" : (dir_ / c.programDirectory).string() + ":") + "/usr/bin:/bin");
    convertAndAccept(*session);
    // DOSBox ends with 0 whatever ran in it; the shell sees its status and
    // no message of ours.
    ASSERT_TRUE(session->waitForText("rc=0", 60s));
    EXPECT_FALSE(onScreen(session->capture(), "trevanox:"));
    EXPECT_EQ(readFile("NAMCODE.NMF"), kList);
    ASSERT_TRUE(exists("OUT.TXT")) << "the DOS program did not run";
    EXPECT_EQ(readFile("OUT.TXT"), kList);         // read byte for byte, CR LF included
    EXPECT_EQ(readFile("WHERE.TXT"), "C:\\\r\n");  // from drive C:, the list's directory
    std::filesystem::remove(dir_ / c.programDirectory / c.programName);
  }
}

// DOSBox's own messages go to a log of their own, not over the shell's
// screen.
TEST_F(DosNamcodeTest, DosboxChatterGoesToItsLog) {
  if (const std::string why = dosboxMissing(); !why.empty()) {
    GTEST_SKIP() << why;
  }
  writeFile("NAMCODE.BAT", kStandIn);
  auto session = shell("/usr/bin:/bin");
  convertAndAccept(*session);
  ASSERT_TRUE(session->waitForText("rc=0", 60s));
  ASSERT_TRUE(exists("OUT.TXT")) << "the DOS program did not run";
  const auto screen = session->capture();
  EXPECT_FALSE(onScreen(screen, "DOSBox version")) << session->screenDump();
  EXPECT_FALSE(onScreen(screen, "CONFIG:"));
  EXPECT_FALSE(onScreen(screen, "trevanox:"));
  ASSERT_TRUE(std::filesystem::exists(logPath()));
  EXPECT_NE(trevanox::testing::readFile(logPath()).find("DOSBox version"), std::string::npos);
  EXPECT_EQ(std::filesystem::status(logPath()).permissions(), std::filesystem::perms(0600));
  EXPECT_EQ(std::filesystem::status(dir_ / "home/.local/state/trevanox").permissions(),
            std::filesystem::perms(0700));
}

// A DOSBox that fails: its status, and one line that says where its output is.
TEST_F(DosNamcodeTest, AFailingDosboxNamesItsLog) {
  std::filesystem::create_directory(dir_ / "fake");
  writeFile("fake/dosbox", "#!/bin/sh\necho DOSBOX-CHATTER\necho DOSBOX-ERROR >&2\nexit 3\n");
  ::chmod((dir_ / "fake/dosbox").c_str(), 0755);
  writeFile("NAMCODE.EXE", "MZ");
  auto session = shell((dir_ / "fake").string() + ":/usr/bin:/bin");
  convertAndAccept(*session, " 2>message.txt");
  ASSERT_TRUE(session->waitForText("rc=3"));
  EXPECT_EQ(readFile("message.txt"),
            "trevanox: DOSBox ended with status 3; its output is in " + logPath() + "\n");
  EXPECT_EQ(trevanox::testing::readFile(logPath()), "DOSBOX-CHATTER\nDOSBOX-ERROR\n");
  EXPECT_FALSE(onScreen(session->capture(), "DOSBOX-CHATTER"));
  EXPECT_EQ(readFile("NAMCODE.NMF"), kList);
}

// DOSBox runs as this program's child: Ctrl-C on the terminal and a signal
// sent to this program end it, and the shell sees the status it would have
// seen with DOSBox in the program's place.
TEST_F(DosNamcodeTest, SignalsReachDosboxAsWhenItRanInTheProgramsPlace) {
  struct Case {
    const char* name;
    bool fromTheTerminal;
    int status;
  };
  const Case cases[] = {{"Ctrl-C", true, 130}, {"SIGTERM to the program", false, 143}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::create_directory(dir_ / "fake");
    std::filesystem::remove(dir_ / "parent.pid");
    writeFile("fake/dosbox", "#!/bin/sh\necho $PPID >parent.pid\nexec sleep 30\n");
    ::chmod((dir_ / "fake/dosbox").c_str(), 0755);
    writeFile("NAMCODE.EXE", "MZ");
    auto session = shell((dir_ / "fake").string() + ":/usr/bin:/bin");
    convertAndAccept(*session);
    ASSERT_TRUE(session->waitFor([this](const auto&) { return !readFile("parent.pid").empty(); },
                                 "the fake DOSBox running"));
    if (c.fromTheTerminal) {
      session->sendKey("C-c");
      // As for any command a Ctrl-C ends, the shell drops the rest of the
      // line: the status is asked for on its own.
      ASSERT_TRUE(session->waitForText("^C"));
      session->sendKeys("echo \"rc=$?\"");
      session->sendKey("Enter");
    } else {
      ::kill(std::stoi(readFile("parent.pid")), SIGTERM);
    }
    ASSERT_TRUE(session->waitForText("rc=" + std::to_string(c.status)));
    EXPECT_FALSE(onScreen(session->capture(), "trevanox:"));
    EXPECT_TRUE(session->cursor().visible);
  }
}

// With no display and no SDL driver chosen, DOSBox is not started: it
// could show nothing.
TEST_F(DosNamcodeTest, WithoutADisplayDosboxIsNotStarted) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> environment;
  };
  const Case cases[] = {{"tmux", {}},
                        {"xterm-256color, LANG=C", {{"TERM", "xterm-256color"}, {"LANG", "C"}}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::create_directory(dir_ / "fake");
    // Records that it ran, should it be started.
    writeFile("fake/dosbox", "#!/bin/sh\necho ran >DOSBOX-RAN\n");
    ::chmod((dir_ / "fake/dosbox").c_str(), 0755);
    writeFile("NAMCODE.EXE", "MZ");
    std::map<std::string, std::string> environment = c.environment;
    environment.insert({{"PATH", (dir_ / "fake").string() + ":/usr/bin:/bin"},
                        {"PS1", "$ "},
                        {"HOME", (dir_ / "home").string()},
                        {"HISTFILE", ""}});
    auto session = start("/bin/bash --norc --noprofile -i", environment);
    ASSERT_TRUE(session->waitForText("$"));
    std::string offer;
    convertAndAccept(*session, " 2>message.txt", &offer);
    EXPECT_EQ(offer, "NAMCODE.EXE is a DOS program; DOSBox needs a graphical display.   ");
    ASSERT_TRUE(session->waitForText("rc=126"));
    EXPECT_EQ(readFile("message.txt"),
              "trevanox: NAMCODE.EXE is a DOS program; DOSBox needs a graphical display (set "
              "SDL_VIDEODRIVER to run it without one)\n");
    EXPECT_FALSE(exists("DOSBOX-RAN"));
    EXPECT_EQ(readFile("NAMCODE.NMF"), kList);
  }
}

TEST_F(DosNamcodeTest, WithoutDosboxItSaysWhatToInstall) {
  // A PATH that holds neither NAMCODE nor dosbox; the shell's commands are
  // built in.
  std::filesystem::create_directory(dir_ / "empty");
  writeFile("NAMCODE.EXE", "MZ");
  auto session = shell((dir_ / "empty").string());
  convertAndAccept(*session);
  ASSERT_TRUE(session->waitForText("rc=127"));
  const std::string message = "trevanox: NAMCODE.EXE is a DOS program; install dosbox to run it";
  bool alone = false;
  for (const auto& line : session->capture()) {
    alone = alone || line == message;
  }
  EXPECT_TRUE(alone) << message;
  EXPECT_TRUE(session->cursor().visible);
}

TEST_F(DosNamcodeTest, ADirectoryDosboxCannotMountIsNamed) {
  // A double quote and a space: no form of DOSBox's mount takes both.
  const std::filesystem::path odd = dir_ / "say \"hi\"";
  std::filesystem::create_directory(odd);
  std::filesystem::create_directory(dir_ / "empty");
  const std::string fakeDosbox = (dir_ / "empty/dosbox").string();
  // Never reached: the start stops before DOSBox.
  writeFile("empty/dosbox", "#!/bin/sh\necho DOSBOX-RAN\n");
  ::chmod(fakeDosbox.c_str(), 0755);
  temp_.write("say \"hi\"/report.txt", kReport);
  temp_.write("say \"hi\"/namcode.com", std::string("\xb4\x4c\xcd\x21", 4));
  auto session = shell((dir_ / "empty").string());
  session->sendKeys("cd 'say \"hi\"'");
  session->sendKey("Enter");
  // The message is longer than a row: kept whole in a file.
  convertAndAccept(*session, " 2>../message.txt");
  ASSERT_TRUE(session->waitForText("rc=126"));
  EXPECT_EQ(readFile("message.txt"),
            "trevanox: DOSBox cannot mount '" + std::filesystem::canonical(odd).string() +
                "': its name holds a double quote and a blank, <, > or |\n");
  EXPECT_FALSE(onScreen(session->capture(), "DOSBOX-RAN"));
}

}  // namespace
}  // namespace trevanox::e2e
