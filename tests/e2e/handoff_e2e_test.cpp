// A whole run from a shell: correction on, one name fixed, one dropped, and
// the offer to start NAMCODE accepted or declined. A stand-in NAMCODE first
// on PATH records that the shell ran it.

#include <sys/stat.h>

#include <string>

#include "e2e/e2e_fixture.hpp"

namespace trevanox::e2e {
namespace {

const std::string kReport =
    "    1  ADAMS, John\r\n"
    "    2  VAN DYKE, Peter\r\n"
    "    3  JONES (?), Mary\r\n"
    "    4  CLARK, Lee\r\n";

class HandoffTest : public E2eTest {
 protected:
  void SetUp() override {
    E2eTest::SetUp();
    writeFile("report.txt", kReport);
    std::filesystem::create_directory(dir_ / "bin");
    // The stand-in keeps what it was started with and the list it found.
    writeFile("bin/NAMCODE",
              "#!/bin/sh\n"
              "echo \"ran with $# arguments\" >>\"" +
                  (dir_ / "namcode.log").string() +
                  "\"\n"
                  "cp NAMCODE.NMF \"" +
                  (dir_ / "seen.nmf").string() +
                  "\"\n"
                  "echo NAMCODE-STAND-IN-RAN\n");
    ::chmod((dir_ / "bin/NAMCODE").c_str(), 0755);
  }

  // An interactive shell, as a user has it, with the stand-in first on PATH.
  std::unique_ptr<TmuxSession> shell() {
    auto session = start("bash --norc --noprofile -i",
                         {{"PATH", (dir_ / "bin").string() + ":/usr/bin:/bin"}, {"PS1", "$ "}});
    EXPECT_TRUE(session->waitForText("$"));
    return session;
  }

  // From the shell prompt to the completion prompt, with correction on:
  // VAN DYKE loses its space, JONES (?) is cleared and dropped.
  void convertWithCorrections(TmuxSession& session) {
    session.sendKeys(std::string(TREVANOX_BINARY) + "; echo \"rc=$?\"");
    session.sendKey("Enter");
    ASSERT_TRUE(session.waitForTextAt("Enter [path]FileName", 5, 1));
    session.sendKeys("report.txt");
    session.sendKey("Enter");
    ASSERT_TRUE(session.waitForTextAt("Save your converted file", 5, 15));
    session.sendKey("Enter");
    ASSERT_TRUE(session.waitForTextAt("2.  PAF", 10, 10));
    session.sendKeys("1");
    ASSERT_TRUE(session.waitForTextAt("Want to edit names", 5, 5));
    session.sendKeys("y");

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
    ASSERT_TRUE(session.waitForTextAt("Finished...want to start NAMCODE (Y/n)?", 11, 15));
    // The help lines are wiped for the prompt.
    const auto screen = session.capture();
    EXPECT_EQ(TmuxSession::textAt(screen, 12, 10, 67), std::string(67, ' '));
  }
};

TEST_F(HandoffTest, AcceptingLeavesNamcodeAsTypedInputForTheShell) {
  auto session = shell();
  convertWithCorrections(*session);
  // Keys typed right after the answer are thrown away, not run.
  session->sendKeys("Yjunk");
  ASSERT_TRUE(session->waitForText("NAMCODE-STAND-IN-RAN"));
  EXPECT_TRUE(session->waitForText("rc=0"));
  EXPECT_EQ(readFile("namcode.log"), "ran with 0 arguments\n");
  EXPECT_EQ(readFile("seen.nmf"), "ADAMS\r\nVANDYKE\r\nCLARK\r\n");
  for (const auto& line : session->capture()) {
    EXPECT_EQ(line.find("junk"), std::string::npos) << line;
  }
}

TEST_F(HandoffTest, DecliningLeavesTheShellNothing) {
  auto session = shell();
  convertWithCorrections(*session);
  session->sendKeys("n");
  ASSERT_TRUE(session->waitForText("rc=0"));
  // The next thing the shell reads is what the user types.
  session->sendKeys("echo NEXT-IS-MINE");
  session->sendKey("Enter");
  ASSERT_TRUE(session->waitFor(
      [](const std::vector<std::string>& screen) {
        for (const auto& line : screen) {
          if (line == "NEXT-IS-MINE") return true;
        }
        return false;
      },
      "the user's own command's output"));
  EXPECT_FALSE(exists("namcode.log"));
  EXPECT_EQ(readFile("NAMCODE.NMF"), "ADAMS\r\nVANDYKE\r\nCLARK\r\n");
  for (const auto& line : session->capture()) {
    EXPECT_EQ(line.find("NAMCODE: command not found"), std::string::npos) << line;
    EXPECT_EQ(line.find("$ NAMCODE"), std::string::npos) << line;
  }
}

}  // namespace
}  // namespace trevanox::e2e
