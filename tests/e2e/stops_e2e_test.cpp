// What a correction stop tells: the name as the report spells it, in the
// terminal's own characters, and what made it stop; and a name answered
// once is answered the same way wherever it comes again, without a stop.
// Under tmux's own terminal, under xterm-256color in the C locale (which
// shows escapes for what it cannot show), and at the smallest size.

#include <map>
#include <memory>
#include <string>
#include <thread>

#include "e2e/e2e_fixture.hpp"

namespace trevanox::e2e {
namespace {

using namespace std::chrono_literals;

constexpr const char* kFinished = "Finished...want to start NAMCODE (Y/n)?";

// Зыков, as UTF-8 and as the escapes a locale without Cyrillic shows.
const std::string kZykov = "\xD0\x97\xD1\x8B\xD0\xBA\xD0\xBE\xD0\xB2";
const std::string kZykovEscaped = "\\u0417\\u044B\\u043A\\u043E\\u0432";

struct Setup {
  const char* name;
  int height;
  std::map<std::string, std::string> environment;
  bool unicode;  // the locale shows Cyrillic
};

void PrintTo(const Setup& s, std::ostream* out) { *out << s.name; }

class StopsTest : public E2eTest, public ::testing::WithParamInterface<Setup> {
 protected:
  std::unique_ptr<TmuxSession> startProgram() {
    SessionOptions options;
    options.height = GetParam().height;
    options.workingDirectory = dir_.string();
    options.environment = GetParam().environment;
    return std::make_unique<TmuxSession>(givenBackCheck(shellQuote(binaryUnderTest())), options);
  }

  // A Family Roots report: VAN DYKE on every odd line, BROWN between, and
  // SMITH Jr last.
  void writeVanDykes(int count) {
    std::string report;
    int line = 0;
    // The name starts at the 8th character, after the number in 5 columns.
    const auto numbered = [&line](const std::string& rest) {
      const std::string number = std::to_string(++line);
      return std::string(5 - number.size(), ' ') + number + "  " + rest + "\r\n";
    };
    for (int i = 0; i < count; ++i) {
      report += numbered("VAN DYKE, Peter      1790");
      report += numbered("BROWN, Ann           1801");
    }
    report += numbered("SMITH Jr, John       1820");
    writeFile("roots.txt", report);
  }

  static std::string repeated(const std::string& line, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) {
      out += line;
    }
    return out;
  }

  void finish(TmuxSession& session, const std::string& rc = "rc=0") {
    session.sendKeys("n");
    ASSERT_TRUE(session.waitForText("TTY-SAME"));
    EXPECT_TRUE(session.waitForText(rc));
  }
};

TEST_P(StopsTest, ARespelledNameShowsItsOriginalStopsOnceAndIsCountedAsBefore) {
  writeFile("tree.ged",
            "\xEF\xBB\xBF"
            "0 HEAD\r\n1 CHAR UTF-8\r\n"
            "0 @I1@ INDI\r\n1 NAME Ivan /" +
                kZykov +
                "/\r\n"
                "0 @I2@ INDI\r\n1 NAME Hans /M\xC3\xBCller/\r\n"
                "0 @I3@ INDI\r\n1 NAME Olga /" +
                kZykov + "/\r\n0 TRLR\r\n");
  auto session = startProgram();
  ASSERT_NO_FATAL_FAILURE(answerDialogue(*session, {"tree.ged", "", "3", "y"}));
  ASSERT_TRUE(session->waitForTextAt("Correcting:  Zykov  ", 18, 15));
  const std::string shown = GetParam().unicode ? kZykov : kZykovEscaped;
  EXPECT_TRUE(session->waitForTextAt("Read:        " + shown + "   ", 22, 15));
  EXPECT_TRUE(session->waitForTextAt("Stopped for: spelled from " + shown + "   ", 23, 15));
  // Z typed over with S: Sykov.
  session->sendKeys("S");
  session->sendKey("Enter");

  // The second Зыков takes the same answer: the next screen is the end.
  ASSERT_TRUE(session->waitForQuietPrompt(kFinished, 11, 15));
  EXPECT_TRUE(session->waitForTextAt("3 names written to NAMCODE.NMF;", 13, 15));
  EXPECT_TRUE(session->waitForTextAt("2 corrected, 1 of them as before, 0 dropped.", 15, 15));
  const auto screen = session->capture();
  for (int row : {18, 20, 22, 23}) {
    EXPECT_EQ(TmuxSession::textAt(screen, row, 1, 80), std::string(80, ' ')) << "row " << row;
  }
  ASSERT_NO_FATAL_FAILURE(finish(*session));
  EXPECT_EQ(readFile("NAMCODE.NMF"), "Sykov\r\nM\x81ller\r\nSykov\r\n");
}

TEST_P(StopsTest, VanDykeCorrectedOnceIsCorrectedEverywhere) {
  writeVanDykes(40);
  auto session = startProgram();
  ASSERT_NO_FATAL_FAILURE(answerDialogue(*session, {"roots.txt", "", "1", "y"}));
  ASSERT_TRUE(session->waitForTextAt("Correcting:  VAN DYKE  ", 18, 15));
  EXPECT_TRUE(session->waitForTextAt("Read:        VAN DYKE  ", 22, 15));
  EXPECT_TRUE(session->waitForTextAt("Stopped for: space" + std::string(20, ' '), 23, 15));
  for (const char* key : {"Right", "Right", "Right", "DC"}) {
    session->sendKey(key);
  }
  // The slip shows against the name as read.
  ASSERT_TRUE(session->waitForTextAt("Correcting:  VANDYKE   ", 18, 15));
  EXPECT_TRUE(session->waitForTextAt("Read:        VAN DYKE  ", 22, 15));
  session->sendKey("Enter");

  // The next stop is SMITH Jr, 80 lines on: no VAN DYKE stops again.
  ASSERT_TRUE(session->waitForTextAt("Correcting:  SMITH Jr  ", 18, 15));
  EXPECT_TRUE(session->waitForTextAt("line 81, 100 % of the report", 20, 15));
  EXPECT_TRUE(session->waitForTextAt("Read:        SMITH Jr  ", 22, 15));
  EXPECT_TRUE(session->waitForTextAt("Stopped for: space, Jr   ", 23, 15));
  session->sendKey("Enter");
  ASSERT_TRUE(session->waitForQuietPrompt(kFinished, 11, 15));
  EXPECT_TRUE(session->waitForTextAt("81 names written to NAMCODE.NMF;", 13, 15));
  EXPECT_TRUE(session->waitForTextAt("40 corrected, 39 of them as before, 0 dropped.", 15, 15));
  ASSERT_NO_FATAL_FAILURE(finish(*session));
  EXPECT_EQ(readFile("NAMCODE.NMF"), repeated("VANDYKE\r\nBROWN\r\n", 40) + "SMITH Jr\r\n");
}

TEST_P(StopsTest, VanDykeDroppedOnceIsDroppedEverywhere) {
  writeVanDykes(5);
  auto session = startProgram();
  ASSERT_NO_FATAL_FAILURE(answerDialogue(*session, {"roots.txt", "", "1", "y"}));
  ASSERT_TRUE(session->waitForTextAt("Correcting:  VAN DYKE  ", 18, 15));
  session->sendKey("Home");
  for (int i = 0; i < 10; ++i) {
    session->sendKey("DC");
  }
  session->sendKey("Enter");
  ASSERT_TRUE(session->waitForTextAt("Correcting:  SMITH Jr  ", 18, 15));
  session->sendKey("Enter");
  ASSERT_TRUE(session->waitForQuietPrompt(kFinished, 11, 15));
  EXPECT_TRUE(session->waitForTextAt("6 names written to NAMCODE.NMF;", 13, 15));
  EXPECT_TRUE(session->waitForTextAt("0 corrected, 5 dropped, 4 of them as before.", 15, 15));
  ASSERT_NO_FATAL_FAILURE(finish(*session));
  // A dropped name's place takes the batch's last name: SMITH Jr comes first.
  EXPECT_EQ(readFile("NAMCODE.NMF"), "SMITH Jr\r\n" + repeated("BROWN\r\n", 5));
}

// Esc keeps the rest unchanged, the VAN DYKEs after it too.
TEST_P(StopsTest, EscAtTheFirstStopKeepsEveryLaterVanDyke) {
  writeVanDykes(5);
  auto session = startProgram();
  ASSERT_NO_FATAL_FAILURE(answerDialogue(*session, {"roots.txt", "", "1", "y"}));
  ASSERT_TRUE(session->waitForTextAt("Correcting:  VAN DYKE  ", 18, 15));
  for (const char* key : {"Right", "Right", "Right", "DC"}) {
    session->sendKey(key);
  }
  session->sendKey("Escape");
  ASSERT_TRUE(session->waitForQuietPrompt(kFinished, 11, 15));
  EXPECT_TRUE(
      session->waitForTextAt("11 names written to NAMCODE.NMF; 1 corrected, 0 dropped.", 13, 15));
  ASSERT_NO_FATAL_FAILURE(finish(*session));
  EXPECT_EQ(readFile("NAMCODE.NMF"),
            "VANDYKE\r\nBROWN\r\n" + repeated("VAN DYKE\r\nBROWN\r\n", 4) + "SMITH Jr\r\n");
}

INSTANTIATE_TEST_SUITE_P(
    Setups, StopsTest,
    ::testing::Values(Setup{"Tmux", 25, {}, true},
                      Setup{"XtermUnderTmuxInTheCLocale",
                            25,
                            {{"TERM", "xterm-256color"}, {"LANG", "C"}, {"LC_ALL", "C"}},
                            false},
                      Setup{"SmallestPane", 24, {}, true}),
    [](const ::testing::TestParamInfo<Setup>& info) { return std::string(info.param.name); });

// Wide characters take two columns each and never shift the screen: a long
// Chinese name is cut at the row's end, whole characters only, and a pane
// too small at the stop shows the row again once it is big enough.
class WideStopTest : public E2eTest {};

TEST_F(WideStopTest, AWideNameIsClippedToItsRowAndRedrawnAfterASmallPane) {
  // 30 characters, 60 columns: 26 fit from column 28, 16 from column 48.
  std::string han;
  for (int i = 0; i < 30; ++i) {
    han += "\xE7\x8E\x8B";  // 王
  }
  writeFile("han.ged", "0 HEAD\n1 CHAR UTF-8\n0 @I1@ INDI\n1 NAME /" + han + "/\n0 TRLR\n");
  auto session = start(givenBackCheck(shellQuote(binaryUnderTest())));
  ASSERT_NO_FATAL_FAILURE(answerDialogue(*session, {"han.ged", "", "3", "y"}));
  ASSERT_TRUE(session->waitForTextAt("Correcting:  ", 18, 15));
  const auto check = [&](const std::string& when) {
    std::string read = "Read:        ";
    // The Latin spelling, "wang wang ...", holds spaces.
    std::string reason = "Stopped for: space; spelled from ";
    for (int i = 0; i < 26; ++i) read += "\xE7\x8E\x8B";
    for (int i = 0; i < 16; ++i) reason += "\xE7\x8E\x8B";
    EXPECT_TRUE(session->waitFor(
        [&](const std::vector<std::string>& screen) {
          return screen[21] == std::string(14, ' ') + read &&
                 screen[22] == std::string(14, ' ') + reason;
        },
        "the clipped rows " + when));
    const auto screen = session->capture();
    EXPECT_EQ(screen[23], "") << "row 24 " << when;
    EXPECT_EQ(screen[18], "") << "row 19 " << when;
    EXPECT_EQ(TmuxSession::textAt(screen, 5, 12, 10), "Standby...") << when;
  };
  check("at the stop");
  session->resize(60, 20);
  ASSERT_TRUE(session->waitForText("TREVANOX needs a terminal"));
  std::this_thread::sleep_for(200ms);
  session->resize(80, 25);
  check("after the pane was too small");
  session->sendKey("Enter");
  ASSERT_TRUE(session->waitForQuietPrompt(kFinished, 11, 15));
  const auto screen = session->capture();
  EXPECT_EQ(screen[21], "");
  EXPECT_EQ(screen[22], "");
  session->sendKeys("n");
  ASSERT_TRUE(session->waitForText("TTY-SAME"));
  EXPECT_TRUE(session->waitForText("rc=0"));
}

}  // namespace
}  // namespace trevanox::e2e
