// One key press is one key: escape sequences, Alt keys and bytes the locale
// cannot decode, as terminals send them, under more than one TERM.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "e2e/e2e_fixture.hpp"
#include "e2e/tmux_session.hpp"

namespace trevanox::e2e {
namespace {

constexpr int kFieldRow = 5;
constexpr int kFieldColumn = 44;
constexpr const char* kListQuestion = "Save your converted file as NAMCODE.NMF? (Y/n)";
constexpr const char* kMenuTitle = "Choose the Genealogy Program used to generate your namelist:";
constexpr const char* kEditQuestion =
    "Want to edit names which may not be ready for NAMCODE (y/N)?";
constexpr const char* kCompletion = "Finished...want to start NAMCODE (Y/n)?";
// Ctrl-F13 or so: a function key no PC has.
constexpr const char* kUnknownFunctionKey = "\x1b[25;5~";
// What terminals send when a program sharing them asks: cursor position
// (once in the shape of Ctrl-F3), device attributes, mode, window and
// keyboard-protocol reports, an 8-bit cursor report, a colour reply.
constexpr const char* kReplies[] = {
    "1b 5b 31 32 3b 34 30 52",                       // ESC[12;40R
    "1b 5b 31 3b 35 52",                             // ESC[1;5R
    "1b 5b 3f 31 3b 32 63",                          // ESC[?1;2c
    "1b 5b 3e 30 3b 32 37 36 3b 30 63",              // ESC[>0;276;0c
    "1b 5b 3f 32 30 30 34 3b 31 24 79",              // ESC[?2004;1$y
    "1b 5b 38 3b 32 35 3b 38 30 74",                 // ESC[8;25;80t
    "1b 5b 3f 30 75",                                // ESC[?0u
    "c2 9b 31 32 3b 34 30 52",                       // CSI 12;40R, 8-bit as UTF-8
    "1b 5d 31 31 3b 72 67 62 3a 30 2f 30 2f 30 07",  // OSC 11 reply
};

// Long enough for a key that was going to do something to have done it.
constexpr auto kSettle = 250ms;

const std::string kReport =
    "    1  ADAMS, John\r\n"
    "    2  VAN DYKE, Peter\r\n"
    "    3  JONES (?), Mary\r\n";

class KeysTest : public E2eTest {
 protected:
  // The reports the field tests end up naming: a name is checked when it is
  // entered.
  void SetUp() override {
    E2eTest::SetUp();
    for (const char* name : {"bXd", "ab", "\u00e9ab"}) {
      writeFile(name, kReport);
    }
  }

  std::unique_ptr<TmuxSession> startProgram(std::map<std::string, std::string> environment = {}) {
    auto session = start(shellQuote(binaryUnderTest()), std::move(environment));
    EXPECT_TRUE(session->waitForTextAt("Enter [path]FileName", 5, 1));
    return session;
  }

  // From the report field to the first correction stop.
  static void convertWithCorrection(TmuxSession& session) {
    ASSERT_NO_FATAL_FAILURE(answerDialogue(session, {"report.txt", "", "1", "y"}));
    ASSERT_TRUE(session.waitForTextAt("Correcting:  VAN DYKE", 18, 15));
  }
};

// Terminal types whose key strings do not match what tmux sends.
class KeysUnderTerm : public KeysTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(KeysUnderTerm, EditingKeysEditTheReportField) {
  auto session = startProgram({{"TERM", GetParam()}});
  session->sendKeys("bc");
  session->sendKey("Home");
  session->sendKey("IC");
  session->sendKeys("a");
  session->sendKey("IC");
  session->sendKey("End");
  session->sendKeys("dx");
  session->sendKey("BSpace");
  ASSERT_TRUE(session->waitForTextAt("abcd ", kFieldRow, kFieldColumn));
  // F1, F12, PgUp and Ctrl-Right mean nothing here.
  for (const char* key : {"Home", "DC", "F1", "F12", "PPage", "C-Right", "Right"}) {
    session->sendKey(key);
  }
  session->sendKeys("X");
  ASSERT_TRUE(session->waitForTextAt("bXd ", kFieldRow, kFieldColumn));
  EXPECT_EQ(session->cursor().column, kFieldColumn + 2);
  session->sendKey("Enter");
  EXPECT_TRUE(session->waitForTextAt(kListQuestion, 5, 15));
}

TEST_P(KeysUnderTerm, AltKeysAndUnknownFunctionKeysChangeNothingAtTheReportField) {
  auto session = startProgram({{"TERM", GetParam()}});
  session->sendKeys("abc");
  session->sendKey("M-x");
  session->sendKeys(kUnknownFunctionKey);
  session->sendKey("M-Enter");
  session->sendKeys("d");
  ASSERT_TRUE(session->waitForTextAt("abcd ", kFieldRow, kFieldColumn));
  EXPECT_EQ(session->cursor().column, kFieldColumn + 4);
  EXPECT_TRUE(session->waitForTextAt("Enter [path]FileName", 5, 1));
}

INSTANTIATE_TEST_SUITE_P(Terms, KeysUnderTerm,
                         ::testing::Values("tmux-256color", "xterm-256color", "vt100", "linux",
                                           "screen"),
                         [](const auto& info) {
                           std::string name = info.param;
                           std::erase(name, '-');
                           return name;
                         });

// ncurses takes LINES and COLUMNS for the terminal's size, as the manual
// says: set small, they show the size notice in a full-size pane.
TEST_F(KeysTest, LinesAndColumnsSetSmallShowTheSizeNotice) {
  auto session = start(shellQuote(binaryUnderTest()), {{"LINES", "10"}, {"COLUMNS", "40"}});
  EXPECT_TRUE(session->waitForText("TREVANOX needs a terminal"));
}

// A sequence no PC key sends answers nothing; an Alt key is a key pressed,
// and answers as any other key.
TEST_F(KeysTest, AnUnknownSequenceAnswersNothingAndAnAltKeyAnswersOnce) {
  writeFile("report.txt", kReport);
  auto session = startProgram({{"TERM", "xterm-256color"}});
  session->sendKeys("report.txt");
  session->sendKey("Enter");
  ASSERT_TRUE(session->waitForTextAt(kListQuestion, 5, 15));
  session->sendKeys(kUnknownFunctionKey);
  std::this_thread::sleep_for(kSettle);
  EXPECT_TRUE(session->waitForTextAt(kListQuestion, 5, 15)) << "the sequence answered";
  session->sendKey("Enter");
  ASSERT_TRUE(session->waitForTextAt(kMenuTitle, 5, 10));
  session->sendKeys("1");
  ASSERT_TRUE(session->waitForTextAt(kEditQuestion, 5, 5));
  // An Alt key is one other key: no correction.
  session->sendKey("M-y");
  ASSERT_TRUE(session->waitForQuietPrompt(kCompletion, 11, 15));
  session->sendKeys("n");
  EXPECT_EQ(session->waitForExit(), 0);
  EXPECT_EQ(readFile("NAMCODE.NMF"), "ADAMS\r\nVAN DYKE\r\nJONES (?)\r\n");
}

TEST_F(KeysTest, AltKeyInCorrectionKeepsTheNameUpAndCorrectionOn) {
  writeFile("report.txt", kReport);
  auto session = startProgram();
  convertWithCorrection(*session);
  session->sendKey("M-a");
  session->sendKeys(kUnknownFunctionKey);
  session->sendKey("End");
  session->sendKeys("X");
  ASSERT_TRUE(session->waitForTextAt("VAN DYKEX ", 18, 28));
  session->sendKey("Enter");
  ASSERT_TRUE(session->waitForTextAt("Correcting:  JONES (?)", 18, 15));
  session->sendKey("Enter");
  ASSERT_TRUE(session->waitForQuietPrompt(kCompletion, 11, 15));
  session->sendKeys("n");
  EXPECT_EQ(session->waitForExit(), 0);
  EXPECT_EQ(readFile("NAMCODE.NMF"), "ADAMS\r\nVAN DYKEX\r\nJONES (?)\r\n");
}

TEST_F(KeysTest, KeysTypedAheadDoNotAnswerTheCompletionPrompt) {
  writeFile("report.txt", kReport);
  auto session = startProgram();
  convertWithCorrection(*session);
  session->sendKey("Enter");
  ASSERT_TRUE(session->waitForTextAt("Correcting:  JONES (?)", 18, 15));
  // Enter and y in one go, as a held key or a quick hand sends them.
  session->sendKeys("\ry");
  ASSERT_TRUE(session->waitForQuietPrompt(kCompletion, 11, 15));
  std::this_thread::sleep_for(kSettle);
  EXPECT_FALSE(session->exitStatus().has_value()) << "the prompt was answered by the y";
  EXPECT_TRUE(session->waitForQuietPrompt(kCompletion, 11, 15));
  session->sendKeys("n");
  EXPECT_EQ(session->waitForExit(), 0);
  EXPECT_EQ(readFile("NAMCODE.NMF"), "ADAMS\r\nVAN DYKE\r\nJONES (?)\r\n");
}

TEST_F(KeysTest, KeysTypedAheadDoNotTakeTheClosingMessageAway) {
  writeFile("report.txt", "    1  VAN DYKE, Peter\r\n");
  auto session = startProgram();
  convertWithCorrection(*session);
  for (int i = 0; i < 8; ++i) {
    session->sendKey("DC");
  }
  ASSERT_TRUE(session->waitForTextAt("Correcting:            ", 18, 15));
  // A held Enter: the first drops the name, the rest come before the message.
  session->sendKeys("\r\r\r");
  constexpr const char* kMessage =
      "No names found in report.txt: every name dropped; no list written.";
  ASSERT_TRUE(session->waitForTextAt(kMessage, 11, 10));
  std::this_thread::sleep_for(kSettle);
  EXPECT_FALSE(session->exitStatus().has_value()) << "the message was answered by type-ahead";
  EXPECT_TRUE(session->waitForQuietPrompt("Press any key to end.", 13, 10));
  session->sendKeys("x");
  EXPECT_EQ(session->waitForExit(), 1);
  EXPECT_FALSE(exists("NAMCODE.NMF"));
}

struct UndecodableCase {
  const char* name;
  const char* lang;
  const char* hexBytes;  // typed before "ab"
  const char* expected;  // the field's first cells afterwards
};

void PrintTo(const UndecodableCase& c, std::ostream* out) { *out << c.name; }

class UndecodableInput : public KeysTest, public ::testing::WithParamInterface<UndecodableCase> {};

// Bytes the locale cannot decode are dropped and the next key is taken at
// once; what it can decode is typed.
TEST_P(UndecodableInput, IsDroppedAndTheNextKeyAnswered) {
  const UndecodableCase& c = GetParam();
  auto session = startProgram({{"LANG", c.lang}});
  session->sendHexBytes(c.hexBytes);
  session->sendKeys("ab");
  ASSERT_TRUE(session->waitForTextAt(std::string(c.expected) + " ", kFieldRow, kFieldColumn));
  session->sendKey("Enter");
  EXPECT_TRUE(session->waitForTextAt(kListQuestion, 5, 15));
}

INSTANTIATE_TEST_SUITE_P(
    Locales, UndecodableInput,
    ::testing::Values(UndecodableCase{"EAcuteUnderC", "C", "c3 a9", "ab"},
                      UndecodableCase{"RawLatin1ByteUnderUtf8", "C.UTF-8", "e9", "ab"},
                      UndecodableCase{"RawFFUnderUtf8", "C.UTF-8", "ff fe", "ab"},
                      UndecodableCase{"EAcuteUnderUtf8", "C.UTF-8", "c3 a9", "\u00e9ab"}),
    [](const auto& info) { return std::string(info.param.name); });

// In an 8-bit locale a byte is the character the locale says: Latin-1 é
// typed into the report field opens the report whose name holds it.
TEST_F(KeysTest, EightBitLocaleTypesEachByteAsItsCharacter) {
  const std::string locales = (dir_ / "locales").string();
  std::filesystem::create_directory(locales);
  const ToolResult made =
      runTool({"localedef", "-i", "en_US", "-f", "ISO-8859-1", locales + "/en_US.ISO-8859-1"});
  if (made.status != 0) {
    GTEST_SKIP() << "no Latin-1 locale can be made here: " << made.output;
  }
  writeFile("r\xe9sum\xe9.txt", kReport);
  auto session = startProgram({{"LANG", "en_US.ISO-8859-1"}, {"LOCPATH", locales}});
  session->sendKeys("r");
  session->sendHexBytes("e9");
  session->sendKeys("sum");
  session->sendHexBytes("e9");
  session->sendKeys(".txt");
  session->sendKey("Enter");
  ASSERT_TRUE(session->waitForTextAt(kListQuestion, 5, 15));
  session->sendKey("Enter");
  ASSERT_TRUE(session->waitForTextAt(kMenuTitle, 5, 10));
  session->sendKeys("1");
  ASSERT_TRUE(session->waitForTextAt(kEditQuestion, 5, 5));
  session->sendKeys("n");
  ASSERT_TRUE(session->waitForQuietPrompt(kCompletion, 11, 15));
  session->sendKeys("n");
  EXPECT_EQ(session->waitForExit(), 0);
  EXPECT_EQ(readFile("NAMCODE.NMF"), "ADAMS\r\nVAN DYKE\r\nJONES (?)\r\n");
}

TEST_F(KeysTest, StartedInASmallPaneShowsTheNoticeThenTheScreens) {
  SessionOptions options;
  options.width = 40;
  options.height = 10;
  options.workingDirectory = dir_.string();
  options.environment = {{"TERM", "xterm-256color"}};
  TmuxSession session(shellQuote(binaryUnderTest()), options);
  ASSERT_TRUE(session.waitForTextAt("TREVANOX needs a terminal of at least 80", 1, 1));
  EXPECT_TRUE(session.waitForTextAt("columns and 24 rows.", 2, 1));
  session.sendKeys("typed blind");
  session.sendKey("Enter");
  std::this_thread::sleep_for(kSettle);
  session.resize(80, 25);
  ASSERT_TRUE(session.waitForTextAt("T R E V A N O X  1.02", 2, 30));
  ASSERT_TRUE(session.waitForTextAt(std::string(36, ' '), kFieldRow, kFieldColumn));
  session.sendKeys("roots.txt");
  ASSERT_TRUE(session.waitForTextAt("roots.txt ", kFieldRow, kFieldColumn));
  const CursorInfo cursor = session.cursor();
  EXPECT_TRUE(cursor.visible);
  EXPECT_EQ(cursor.row, kFieldRow);
  EXPECT_EQ(cursor.column, kFieldColumn + 9);
}

// The cases a new user met, replayed: each key, reply or paste that used to
// answer a question for them now answers nothing, or only what it should.

// Esc pressed twice quickly, as tmux passes it on: two Escs, so the run
// ends where Esc ends it, with the old list kept.
TEST_F(KeysTest, EscTwiceQuitsAtTheFormatMenuAndTheEditQuestion) {
  writeFile("report.txt", kReport);
  writeFile("NAMCODE.NMF", "OLD\r\n");
  for (const bool atTheMenu : {true, false}) {
    SCOPED_TRACE(atTheMenu ? "format menu" : "edit question");
    auto session = startProgram();
    session->sendKeys("report.txt");
    session->sendKey("Enter");
    ASSERT_TRUE(session->waitForTextAt(kListQuestion, 5, 15));
    session->sendKey("Enter");
    ASSERT_TRUE(session->waitForTextAt(kMenuTitle, 5, 10));
    if (!atTheMenu) {
      session->sendKeys("1");
      ASSERT_TRUE(session->waitForTextAt(kEditQuestion, 5, 5));
    }
    session->sendHexBytes("1b 1b");
    EXPECT_EQ(session->waitForExit(), 0);
    EXPECT_EQ(readFile("NAMCODE.NMF"), "OLD\r\n");
  }
}

// What an earlier program's query leaves behind, or a mouse report left on:
// no key at a question and nothing typed into a field.
TEST_F(KeysTest, TerminalRepliesAndMouseReportsAnswerAndTypeNothing) {
  writeFile("report.txt", kReport);
  auto session = startProgram({{"TERM", "xterm-256color"}});
  constexpr const char* kOscReply =
      "1b 5d 31 31 3b 72 67 62 3a 66 66 66 66 2f 30 30 30 30 2f 30 30 30 30 1b 5c";
  session->sendKeys("a");
  session->sendHexBytes(kOscReply);
  session->sendHexBytes("1b 5b 4d 20 2a 25");           // X10 mouse
  session->sendHexBytes("1b 5b 3c 30 3b 35 3b 35 4d");  // SGR mouse
  session->sendHexBytes("c2 9b 41");                    // an 8-bit CSI as UTF-8: Up
  session->sendKeys("b");
  ASSERT_TRUE(session->waitForTextAt("ab ", kFieldRow, kFieldColumn));
  session->sendKey("BSpace");
  session->sendKey("BSpace");
  session->sendKeys("report.txt");
  session->sendKey("Enter");
  ASSERT_TRUE(session->waitForTextAt(kListQuestion, 5, 15));
  session->sendHexBytes(kOscReply);
  std::this_thread::sleep_for(kSettle);
  EXPECT_TRUE(session->waitForTextAt(kListQuestion, 5, 15)) << "the reply answered";
  session->sendKeys("n");
  ASSERT_TRUE(session->waitForTextAt("Enter output filename:  ", 5, 20));
}

// Every reply at every question and field of a run, under a TERM that
// matches tmux and one that does not: each prompt is still there after
// them, each field as it was, and the run ends as the keys typed say.
class RepliesUnderTerm : public KeysTest,
                         public ::testing::WithParamInterface<std::map<std::string, std::string>> {
 protected:
  void sendReplies(TmuxSession& session) {
    for (const char* reply : kReplies) {
      session.sendHexBytes(reply);
    }
    std::this_thread::sleep_for(kSettle);
  }
};

TEST_P(RepliesUnderTerm, NoReplyAnswersAnyPrompt) {
  writeFile("report.txt", kReport);
  writeFile("NAMCODE.NMF", "OLD\r\n");
  auto session = startProgram(GetParam());
  sendReplies(*session);
  session->sendKeys("report.txt");
  ASSERT_TRUE(session->waitForTextAt("report.txt ", kFieldRow, kFieldColumn));
  session->sendKey("Enter");
  ASSERT_TRUE(session->waitForTextAt(kListQuestion, 5, 15));
  sendReplies(*session);
  ASSERT_TRUE(session->waitForTextAt(kListQuestion, 5, 15)) << "a reply chose the default list";
  session->sendKeys("n");
  ASSERT_TRUE(session->waitForTextAt("Enter output filename:  ", 5, 20));
  sendReplies(*session);
  session->sendKeys("list.nmf");
  ASSERT_TRUE(session->waitForTextAt("list.nmf ", kFieldRow, kFieldColumn))
      << "a reply typed into the field";
  session->sendKey("Enter");
  ASSERT_TRUE(session->waitForTextAt(kMenuTitle, 5, 10));
  sendReplies(*session);
  ASSERT_TRUE(session->waitForTextAt(kMenuTitle, 5, 10)) << "a reply left the menu";
  // Another layout than the guess: the question against it.
  session->sendKeys("2");
  ASSERT_TRUE(session->waitForText("anyway (y/N)?"));
  sendReplies(*session);
  ASSERT_TRUE(session->waitForText("anyway (y/N)?")) << "a reply answered the layout question";
  session->sendKeys("n");
  ASSERT_TRUE(session->waitForTextAt(kMenuTitle, 5, 10));
  session->sendKeys("1");
  ASSERT_TRUE(session->waitForTextAt(kEditQuestion, 5, 5));
  sendReplies(*session);
  ASSERT_TRUE(session->waitForTextAt(kEditQuestion, 5, 5)) << "a reply answered the edit question";
  session->sendKeys("y");
  ASSERT_TRUE(session->waitForTextAt("Correcting:  VAN DYKE  ", 18, 15));
  sendReplies(*session);
  ASSERT_TRUE(session->waitForTextAt("Correcting:  VAN DYKE  ", 18, 15))
      << "a reply typed into the stop";
  session->sendKey("Enter");
  ASSERT_TRUE(session->waitForTextAt("Correcting:  JONES (?)", 18, 15));
  session->sendKey("Enter");
  ASSERT_TRUE(session->waitForQuietPrompt(kCompletion, 11, 15));
  sendReplies(*session);
  EXPECT_FALSE(session->exitStatus().has_value()) << "a reply started NAMCODE";
  ASSERT_TRUE(session->waitForTextAt(kCompletion, 11, 15));
  session->sendKeys("n");
  EXPECT_EQ(session->waitForExit(), 0);
  EXPECT_EQ(readFile("list.nmf"), "ADAMS\r\nVAN DYKE\r\nJONES (?)\r\n");
  EXPECT_EQ(readFile("NAMCODE.NMF"), "OLD\r\n");

  // The closing message of a run that found no names.
  writeFile("empty.txt", "no names here\r\n");
  session = startProgram(GetParam());
  ASSERT_NO_FATAL_FAILURE(answerDialogue(*session, {"empty.txt", "", "1", "n"}));
  ASSERT_TRUE(session->waitForQuietPrompt("Press any key to end.", 13, 10));
  sendReplies(*session);
  EXPECT_FALSE(session->exitStatus().has_value()) << "a reply ended the run";
  session->sendKeys("x");
  EXPECT_EQ(session->waitForExit(), 1);
  EXPECT_EQ(readFile("NAMCODE.NMF"), "OLD\r\n");
}

INSTANTIATE_TEST_SUITE_P(
    Terms, RepliesUnderTerm,
    ::testing::Values(std::map<std::string, std::string>{},
                      std::map<std::string, std::string>{
                          {"TERM", "xterm-256color"}, {"LANG", "C"}, {"LC_ALL", "C"}}),
    [](const auto& info) { return info.index == 0 ? "Tmux" : "XtermUnderLangC"; });

// Keypad digits stay digits under any TERM, the application keypad's
// strings included: keypad 1 chooses Family Roots, 1 and 9 go in the name.
class KeypadUnderTerm : public KeysTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(KeypadUnderTerm, KeypadDigitsAreDigits) {
  writeFile("report.txt", kReport);
  auto session = startProgram({{"TERM", GetParam()}});
  session->sendKeys("report.txt");
  session->sendKey("Enter");
  ASSERT_TRUE(session->waitForTextAt(kListQuestion, 5, 15));
  session->sendKeys("n");
  ASSERT_TRUE(session->waitForTextAt("Enter output filename:  ", 5, 20));
  session->sendKeys("list");
  session->sendHexBytes("1b 4f 71 1b 4f 79");  // keypad 1 and 9
  session->sendKeys(".nmf");
  session->sendKey("Enter");
  ASSERT_TRUE(session->waitForTextAt(kMenuTitle, 5, 10));
  session->sendHexBytes("1b 4f 71");
  ASSERT_TRUE(session->waitForTextAt(kEditQuestion, 5, 5));
  session->sendKeys("n");
  ASSERT_TRUE(session->waitForQuietPrompt(kCompletion, 11, 15));
  session->sendKeys("n");
  EXPECT_EQ(session->waitForExit(), 0);
  EXPECT_EQ(readFile("list19.nmf"), "ADAMS\r\nVAN DYKE\r\nJONES (?)\r\n");
}

INSTANTIATE_TEST_SUITE_P(Terms, KeypadUnderTerm,
                         ::testing::Values("tmux-256color", "xterm-256color", "vt100"),
                         [](const auto& info) {
                           std::string name = info.param;
                           std::erase(name, '-');
                           return name;
                         });

// A Left arrow split by a slow link: ESC, a pause, then [ D.
TEST_F(KeysTest, ASequenceSplitByASlowLinkIsStillOneKey) {
  auto session = startProgram();
  session->sendKeys("abc");
  ASSERT_TRUE(session->waitForTextAt("abc ", kFieldRow, kFieldColumn));
  session->sendHexBytes("1b");
  std::this_thread::sleep_for(std::chrono::milliseconds(40));
  session->sendKeys("[D");
  session->sendHexBytes("1b 5b");
  std::this_thread::sleep_for(std::chrono::milliseconds(40));
  session->sendKeys("D");
  session->sendKeys("X");
  ASSERT_TRUE(session->waitForTextAt("aXc ", kFieldRow, kFieldColumn));
  EXPECT_TRUE(session->waitForTextAt("Enter [path]FileName", 5, 1));
}

// A paste is text: its line ends answer nothing, at a field or a question.
TEST_F(KeysTest, APasteFillsTheFieldAndAnswersNoQuestion) {
  writeFile("report.txt", kReport);
  auto session = startProgram();
  session->sendHexBytes("1b 5b 32 30 30 7e");
  session->sendKeys("report.txt\r\n");
  session->sendHexBytes("1b 5b 32 30 31 7e");
  ASSERT_TRUE(session->waitForTextAt("report.txt ", kFieldRow, kFieldColumn));
  std::this_thread::sleep_for(kSettle);
  EXPECT_TRUE(session->waitForTextAt("Enter [path]FileName", 5, 1)) << "the paste's Enter answered";
  session->sendKey("Enter");
  ASSERT_TRUE(session->waitForTextAt(kListQuestion, 5, 15));
  session->sendHexBytes("1b 5b 32 30 30 7e 6e 0d 1b 5b 32 30 31 7e");  // "n\r" pasted
  std::this_thread::sleep_for(kSettle);
  EXPECT_TRUE(session->waitForTextAt(kListQuestion, 5, 15)) << "the paste answered";
  session->sendKeys("n");
  EXPECT_TRUE(session->waitForTextAt("Enter output filename:  ", 5, 20));
}

// DEL erases whatever the terminal's erase character says; ~ and Tab is
// the home directory.
TEST_F(KeysTest, DelIsBackspaceAndTildeTabIsHome) {
  auto session =
      start("stty erase '^H'; exec " + shellQuote(binaryUnderTest()), {{"TERM", "vt100"}});
  ASSERT_TRUE(session->waitForTextAt("Enter [path]FileName", 5, 1));
  session->sendKeys("abc");
  session->sendHexBytes("7f");
  session->sendHexBytes("08");
  ASSERT_TRUE(session->waitForTextAt("a ", kFieldRow, kFieldColumn));
  session->sendHexBytes("08");
  session->sendKeys("~");
  session->sendKey("Tab");
  EXPECT_TRUE(session->waitForTextAt("~/ ", kFieldRow, kFieldColumn));
}

// A held Enter at the last stop (forty presses 30 ms apart) and a second
// press just after the prompt shows: neither answers it.
TEST_F(KeysTest, AHeldEnterCannotAnswerTheCompletionPrompt) {
  writeFile("report.txt", kReport);
  auto session = startProgram();
  convertWithCorrection(*session);
  session->sendKey("Enter");
  ASSERT_TRUE(session->waitForTextAt("Correcting:  JONES (?)", 18, 15));
  for (int i = 0; i < 40; ++i) {
    session->sendKey("Enter");
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
  }
  ASSERT_TRUE(session->waitForTextAt(kCompletion, 11, 15));
  session->sendKey("Enter");
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  session->sendKey("Enter");
  std::this_thread::sleep_for(kSettle);
  EXPECT_FALSE(session->exitStatus().has_value()) << "a held Enter answered the prompt";
  ASSERT_TRUE(session->waitForQuietPrompt(kCompletion, 11, 15));
  session->sendKeys("n");
  EXPECT_EQ(session->waitForExit(), 0);
}

// A held key with the autorepeat timings X and terminals use: the first
// repeat after 250, 500 or 660 ms, then one every 33 or 40 ms.
struct Autorepeat {
  int delayMs;
  int everyMs;
};

void holdKey(TmuxSession& session, std::string_view key, Autorepeat repeat, int forMs) {
  std::this_thread::sleep_for(std::chrono::milliseconds(repeat.delayMs));
  for (int at = repeat.delayMs; at <= forMs; at += repeat.everyMs) {
    session.sendKey(key);
    std::this_thread::sleep_for(std::chrono::milliseconds(repeat.everyMs));
  }
}

class HeldKey : public KeysTest, public ::testing::WithParamInterface<Autorepeat> {};

// Enter held at the last stop: the stop takes it, the completion prompt
// takes none of its repeats, NAMCODE is not started.
TEST_P(HeldKey, EnterHeldAtTheLastStopNeverStartsNamcode) {
  writeFile("report.txt", kReport);
  auto session = startProgram();
  convertWithCorrection(*session);
  session->sendKey("Enter");
  ASSERT_TRUE(session->waitForTextAt("Correcting:  JONES (?)", 18, 15));
  session->sendKey("Enter");
  holdKey(*session, "Enter", GetParam(), 2000);
  std::this_thread::sleep_for(kSettle);
  EXPECT_FALSE(session->exitStatus().has_value()) << "a held Enter answered the prompt";
  ASSERT_TRUE(session->waitForTextAt(kCompletion, 11, 15));
  session->sendKeys("n");
  EXPECT_EQ(session->waitForExit(), 0);
}

// y held at the edit question types nothing into the first stop.
TEST_P(HeldKey, YHeldAtTheEditQuestionTypesNothingIntoTheFirstStop) {
  writeFile("report.txt", kReport);
  auto session = startProgram();
  ASSERT_NO_FATAL_FAILURE(answerDialogue(*session, {"report.txt", "", "1", "y"}));
  holdKey(*session, "y", GetParam(), 1500);
  std::this_thread::sleep_for(kSettle);
  ASSERT_TRUE(session->waitForTextAt("Correcting:  VAN DYKE  ", 18, 15))
      << "the held y typed into the stop";
  session->sendKeys("x");  // another key is typed at once, over the first letter
  ASSERT_TRUE(session->waitForTextAt("Correcting:  xAN DYKE  ", 18, 15));
}

INSTANTIATE_TEST_SUITE_P(Timings, HeldKey,
                         ::testing::Values(Autorepeat{250, 33}, Autorepeat{500, 33},
                                           Autorepeat{660, 40}),
                         [](const auto& info) {
                           return "After" + std::to_string(info.param.delayMs) + "Every" +
                                  std::to_string(info.param.everyMs);
                         });

// A deliberate other key is taken at once: n 0.2 s after the completion
// prompt shows declines NAMCODE.
TEST_F(KeysTest, NSoonAfterTheCompletionPromptDeclines) {
  writeFile("report.txt", kReport);
  auto session = startProgram();
  convertWithCorrection(*session);
  session->sendKey("Enter");
  ASSERT_TRUE(session->waitForTextAt("Correcting:  JONES (?)", 18, 15));
  session->sendKey("Enter");
  ASSERT_TRUE(session->waitForTextAt(kCompletion, 11, 15));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  session->sendKeys("n");
  EXPECT_EQ(session->waitForExit(), 0) << "the n was not taken";
}

// Enter every 0.3 s over 30 stops accepts them all: between stops nothing
// is guarded.
TEST_F(KeysTest, EnterEveryThirdOfASecondAcceptsThirtyStops) {
  std::string report;
  for (int i = 1; i <= 30; ++i) {
    const std::string number = std::to_string(i);
    report += std::string(5 - number.size(), ' ') + number + "  VAN DYKE" + number + ", Peter\r\n";
  }
  writeFile("report.txt", report);
  auto session = startProgram();
  ASSERT_NO_FATAL_FAILURE(answerDialogue(*session, {"report.txt", "", "1", "y"}));
  ASSERT_TRUE(session->waitForTextAt("Correcting:  VAN DYKE1 ", 18, 15));
  for (int i = 0; i < 30; ++i) {
    session->sendKey("Enter");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  }
  ASSERT_TRUE(session->waitForTextAt(kCompletion, 11, 15)) << session->screenDump();
  session->sendKeys("n");
  EXPECT_EQ(session->waitForExit(), 0);
  std::string list;
  for (int i = 1; i <= 30; ++i) {
    list += "VAN DYKE" + std::to_string(i) + "\r\n";
  }
  EXPECT_EQ(readFile("NAMCODE.NMF"), list);
}

// Keys typed while the report was read, before the first stop showed, are
// thrown away: the stop shows the name as it is.
TEST_F(KeysTest, KeysTypedWhileTheReportIsReadDoNotEditTheFirstStop) {
  ASSERT_EQ(::mkfifo((dir_ / "late.fifo").c_str(), 0600), 0);
  auto session = start("(sleep 2; printf '    1  LATE NAME, Ann\\r\\n') >late.fifo & exec " +
                       shellQuote(binaryUnderTest()));
  ASSERT_NO_FATAL_FAILURE(answerDialogue(*session, {"late.fifo", "", "1", "y"}));
  ASSERT_TRUE(session->waitForTextAt("Standby...", 5, 12));
  session->sendKeys("ZZZ");
  session->sendKey("Enter");
  ASSERT_TRUE(session->waitForTextAt("Correcting:  LATE NAME  ", 18, 15));
  std::this_thread::sleep_for(kSettle);
  EXPECT_TRUE(session->waitForTextAt("Correcting:  LATE NAME  ", 18, 15));
  session->sendKey("Enter");
  ASSERT_TRUE(session->waitForQuietPrompt(kCompletion, 11, 15));
  session->sendKeys("n");
  EXPECT_EQ(session->waitForExit(), 0);
  EXPECT_EQ(readFile("NAMCODE.NMF"), "LATE NAME\r\n");
}

}  // namespace
}  // namespace trevanox::e2e
