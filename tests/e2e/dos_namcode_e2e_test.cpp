// Accepting the offer where PATH has no NAMCODE: a DOS NAMCODE of our own,
// a batch file, runs for real under DOSBox (headless) and copies the list it
// was given, so the bytes it read can be compared.

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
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

  std::unique_ptr<TmuxSession> shell(const std::string& path) {
    auto session = start("/bin/bash --norc --noprofile -i", {{"PATH", path},
                                                             {"PS1", "$ "},
                                                             {"HOME", (dir_ / "home").string()},
                                                             {"SDL_VIDEODRIVER", "dummy"},
                                                             {"SDL_AUDIODRIVER", "dummy"}});
    EXPECT_TRUE(session->waitForText("$"));
    return session;
  }

  // Runs the program from the shell, converts without correction and
  // accepts the offer; the shell then prints the status.
  void convertAndAccept(TmuxSession& session, const std::string& redirect = "") {
    session.sendKeys(std::string(TREVANOX_BINARY) + redirect + "; echo \"rc=$?\"");
    session.sendKey("Enter");
    ASSERT_NO_FATAL_FAILURE(answerDialogue(session, {"report.txt", "", "1", "n"}));
    ASSERT_TRUE(session.waitForQuietPrompt("Finished...want to start NAMCODE (Y/n)?", 11, 15));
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
