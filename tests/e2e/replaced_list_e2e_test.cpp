// An existing list is told before a run replaces it, in the terminals users
// have, and replaced as before when the user goes on.

#include <fcntl.h>
#include <sys/stat.h>

#include <map>
#include <memory>
#include <string>

#include "e2e/e2e_fixture.hpp"
#include "e2e/tmux_session.hpp"

namespace trevanox::e2e {
namespace {

// Noon keeps the local date at 12 December in zones from UTC-12 to just under UTC+12, so the date
// the notice is expected to show does not hang on the machine's time zone.
constexpr time_t kTwelfthOfDecember = 1797076800;  // noon UTC, 12 Dec 2026

struct TerminalCase {
  const char* name;
  std::map<std::string, std::string> environment;
  int height;
};

// GoogleTest finds this overload by argument lookup and prints the case's name in place of its raw
// bytes.
void PrintTo(const TerminalCase& c, std::ostream* out) { *out << c.name; }

class ReplacedListTest : public E2eTest, public ::testing::WithParamInterface<TerminalCase> {
 protected:
  void SetUp() override {
    E2eTest::SetUp();
    writeFile("fr.txt", "    1  ADAMS, John\r\n    2  BROWN, Ann\r\n");
  }
  // The times are set after the write, because writing would stamp the file with the present
  // moment; the second entry is the modification time.
  void writeOldList(const std::string& name, const std::string& bytes) {
    writeFile(name, bytes);
    const struct timespec times[2] = {{kTwelfthOfDecember, 0}, {kTwelfthOfDecember, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (dir_ / name).c_str(), times, 0), 0);
  }
  // The session is built from explicit options so that the case's height reaches it along with its
  // environment.
  std::unique_ptr<TmuxSession> startProgram() {
    SessionOptions options;
    options.workingDirectory = dir_.string();
    options.environment = GetParam().environment;
    options.height = GetParam().height;
    return std::make_unique<TmuxSession>(shellQuote(binaryUnderTest()), options);
  }
  // From the format menu to the end, declining NAMCODE.
  static void finish(TmuxSession& session) {
    // An ASSERT here returns from this function alone, so callers wrap the call in
    // ASSERT_NO_FATAL_FAILURE to stop as well.
    session.sendKeys("1");
    ASSERT_TRUE(session.waitForTextAt("Want to edit names", 5, 5));
    session.sendKeys("n");
    ASSERT_TRUE(session.waitForQuietPrompt("Finished...want to start NAMCODE (Y/n)?", 11, 15));
    session.sendKeys("n");
    EXPECT_EQ(session.waitForExit(), 0);
  }
};

TEST_P(ReplacedListTest, TheSaveQuestionTellsTheListThatEnterReplaces) {
  writeOldList("NAMCODE.NMF", "MY HAND-CORRECTED LIST\r\n");
  auto session = startProgram();
  ASSERT_TRUE(session->waitForTextAt("Enter [path]FileName of your name list:  ", 5, 1));
  session->sendKeys("fr.txt");
  session->sendKey("Enter");
  ASSERT_TRUE(session->waitForTextAt("Save your converted file as NAMCODE.NMF? (Y/n)", 5, 15));
  EXPECT_TRUE(session->waitForTextAt(
      "NAMCODE.NMF exists (1 name, 12 Dec 2026); it will be replaced.", 7, 15));
  session->sendKey("Enter");
  ASSERT_TRUE(session->waitForTextAt("1.  Family Roots (Quinsept)", 8, 10));
  // The notice was already given at the save question, so row 18, where a typed list is told, must
  // stay blank. The menu is awaited first, since an earlier capture could be blank for the wrong
  // reason.
  EXPECT_EQ(TmuxSession::textAt(session->capture(), 18, 1, 80), std::string(80, ' '));
  ASSERT_NO_FATAL_FAILURE(finish(*session));
  EXPECT_EQ(readFile("NAMCODE.NMF"), "ADAMS\r\nBROWN\r\n");
}

TEST_P(ReplacedListTest, ATypedListThatExistsIsToldOnTheMenu) {
  // Three names ending in bare LF check the plural and a count that does not depend on CR LF.
  writeOldList("kin.nmf", "ADAMS\nBROWN\nCLARK\n");
  auto session = startProgram();
  ASSERT_TRUE(session->waitForTextAt("Enter [path]FileName of your name list:  ", 5, 1));
  session->sendKeys("fr.txt");
  session->sendKey("Enter");
  ASSERT_TRUE(session->waitForTextAt("Save your converted file as NAMCODE.NMF? (Y/n)", 5, 15));
  EXPECT_EQ(TmuxSession::textAt(session->capture(), 7, 1, 80), std::string(80, ' '))
      << "no NAMCODE.NMF here";
  session->sendKeys("n");
  ASSERT_TRUE(session->waitForTextAt("Enter output filename:  ", 5, 20));
  session->sendKeys("kin.nmf");
  session->sendKey("Enter");
  ASSERT_TRUE(session->waitForTextAt("1.  Family Roots (Quinsept)", 8, 10));
  EXPECT_TRUE(session->waitForTextAt("kin.nmf exists (3 names, 12 Dec 2026); it will be replaced.",
                                     18, 10));
  ASSERT_NO_FATAL_FAILURE(finish(*session));
  // The old list has 18 bytes and the new one 14, so writing over it without truncating would
  // leave "ARK\n" at the end.
  EXPECT_EQ(readFile("kin.nmf"), "ADAMS\r\nBROWN\r\n");
}

// Each case's name becomes part of the test's name, so it must be unique and hold only letters,
// digits or underscores. The screen positions are the same for 24 and 25 rows.
INSTANTIATE_TEST_SUITE_P(
    Terminals, ReplacedListTest,
    ::testing::Values(TerminalCase{"Tmux", {}, 25},
                      TerminalCase{
                          "XtermInTheCLocale", {{"TERM", "xterm-256color"}, {"LANG", "C"}}, 25},
                      TerminalCase{"SmallestTerminal", {}, 24}),
    [](const ::testing::TestParamInfo<TerminalCase>& info) { return info.param.name; });

}  // namespace
}  // namespace trevanox::e2e
