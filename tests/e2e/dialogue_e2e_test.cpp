// The real program in a real terminal (tmux), driven through its dialogue
// as a person would drive it.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "e2e/e2e_fixture.hpp"
#include "e2e/tmux_session.hpp"

namespace trevanox::e2e {
namespace {

namespace fs = std::filesystem;

// The program's texts, compared cell by cell. The lengths matter: the title is 21 cells and the
// report prompt 41 with its two trailing blanks, and the calls below pass these numbers along with
// the texts.
constexpr const char* kTitle = "T R E V A N O X  1.02";
constexpr const char* kReportPrompt = "Enter [path]FileName of your name list:  ";
constexpr const char* kListQuestion = "Save your converted file as NAMCODE.NMF? (Y/n)";
constexpr const char* kListPrompt = "Enter output filename:  ";
constexpr const char* kMenuTitle = "Choose the Genealogy Program used to generate your namelist:";
constexpr const char* kMenuFamilyRoots = "1.  Family Roots (Quinsept)";
constexpr const char* kMenuPaf = "2.  PAF";
constexpr const char* kMenuQuit = "press <Esc> to Quit";
constexpr const char* kEditQuestion =
    "Want to edit names which may not be ready for NAMCODE (y/N)?";
// Rows and columns count from 1, as on the screen, while the captured vectors count from 0. The
// field covers columns 44 to 79, so column 80 is already outside it.
constexpr int kFieldRow = 5;
constexpr int kFieldColumn = 44;
constexpr int kFieldWidth = 36;

// PC light grey and black as tmux reports them (SGR 37/47 and 30/40).
constexpr int kBlack = 0;
constexpr int kLightGrey = 7;

std::string text(const std::vector<std::string>& screen, int row, int column, int length) {
  return TmuxSession::textAt(screen, row, column, length);
}

// The cells from (row, column) as long as `expected`, to compare with it.
std::string cellsFor(const std::vector<std::string>& screen, int row, int column,
                     const std::string& expected) {
  // size() counts bytes, which equals cells only for plain ASCII, as in the texts compared through
  // this helper.
  return text(screen, row, column, static_cast<int>(expected.size()));
}

// True only if all 80 columns are blanks.
bool blankRow(const std::vector<std::string>& screen, int row) {
  return text(screen, row, 1, 80) == std::string(80, ' ');
}

class DialogueTest : public E2eTest {
 protected:
  // The reports the tests name: a name is checked when it is entered.
  void SetUp() override {
    // GoogleTest calls just the most derived SetUp, so the base's has to be called by hand.
    E2eTest::SetUp();
    for (const char* name : {"report.txt", "x", "Xmit\u00e9", "abc"}) {
      writeFile(name, "    1  SMITH, John\r\n");
    }
  }

  // Runs the program without the wrapper of givenBackCheck, for tests that ask the session itself
  // for the exit status.
  std::unique_ptr<TmuxSession> startProgram() { return start(shellQuote(binaryUnderTest())); }

  // Waits for the title screen with an empty report field.
  static bool titleShown(TmuxSession& session) {
    // The three conditions must hold in one and the same capture. The 39 blanks from column 42
    // reach to column 80, so a title screen that still shows typed text does not match; tests rely
    // on this to see that the field was emptied.
    return session.waitFor(
        [](const std::vector<std::string>& screen) {
          return text(screen, 2, 30, 21) == kTitle && text(screen, 5, 1, 41) == kReportPrompt &&
                 text(screen, kFieldRow, 42, 39) == std::string(39, ' ');
        },
        "the title screen with an empty field");
  }

  // The 36 cells of the entry field are black on light grey, the cells
  // beside them are not.
  static void expectFieldColours(const TmuxSession& session) {
    const auto cells = session.styledScreen();
    // Row 5 of the screen is element 4.
    const auto& row = cells[kFieldRow - 1];
    for (int column = kFieldColumn; column < kFieldColumn + kFieldWidth; ++column) {
      const CellStyle& style = row[static_cast<std::size_t>(column - 1)].style;
      EXPECT_EQ(style.foreground, kBlack) << "column " << column;
      EXPECT_EQ(style.background, kLightGrey) << "column " << column;
    }
    // Index 42 is column 43, the last cell before the field; index 79 in the next check is column
    // 80, the first one after it.
    EXPECT_NE(row[kFieldColumn - 2].style.background, kLightGrey) << "column before the field";
    EXPECT_NE(row[kFieldColumn + kFieldWidth - 1].style.background, kLightGrey)
        << "column after the field";
  }
};

TEST_F(DialogueTest, TitleScreenShowsItsTextsAndTheFieldTakesTypedText) {
  auto session = startProgram();
  ASSERT_TRUE(titleShown(*session));
  const auto screen = session->capture();
  EXPECT_EQ(text(screen, 2, 30, 21), kTitle);
  // Two blanks more than the prompt has: columns 42 and 43 stay empty between prompt and field.
  EXPECT_EQ(text(screen, 5, 1, 43), std::string(kReportPrompt) + "  ");
  // The credit notice: our own words, starting at column 20, 40 cells at most.
  EXPECT_EQ(text(screen, 24, 1, 19), std::string(19, ' '));
  // Only the notice's start and its limits are checked, not its wording: 20 + 40 = 60 is the first
  // column that must be blank again.
  EXPECT_NE(text(screen, 24, 20, 1), " ");
  EXPECT_EQ(text(screen, 24, 60, 21), std::string(21, ' '));
  for (int row : {1, 3, 4, 6, 12, 23, 25}) {
    EXPECT_TRUE(blankRow(screen, row)) << "row " << row << ": " << screen[row - 1];
  }

  const auto cells = session->styledScreen();
  // Element [1][29] is row 2, column 30, and [4][0] is row 5, column 1.
  EXPECT_EQ(cells[1][29].style, (CellStyle{kLightGrey, kBlack})) << "the title's first cell";
  EXPECT_EQ(cells[4][0].style, (CellStyle{kLightGrey, kBlack})) << "the prompt's first cell";
  expectFieldColours(*session);

  CursorInfo cursor = session->cursor();
  EXPECT_TRUE(cursor.visible);
  EXPECT_EQ(cursor.row, kFieldRow);
  EXPECT_EQ(cursor.column, kFieldColumn);

  // Typed text shows in the field as typed, case and blanks kept.
  session->sendKeys("My Report.txt");
  // The blank at the end of the expected text shows that nothing follows the typed name.
  ASSERT_TRUE(session->waitForTextAt("My Report.txt ", kFieldRow, kFieldColumn));
  expectFieldColours(*session);
  cursor = session->cursor();
  EXPECT_TRUE(cursor.visible);
  EXPECT_EQ(cursor.row, kFieldRow);
  // 13 characters typed from column 44 put the cursor at column 57.
  EXPECT_EQ(cursor.column, kFieldColumn + 13);
}

// The terminal's keys reach the field editor as the PC's key codes.
TEST_F(DialogueTest, TerminalKeysArriveAsTheirKeyCodes) {
  // Traced through the field: "Smith", Home and Delete give "mith"; End and Backspace give "mit";
  // é makes "mité". Insert then turns on inserting, so X typed at the start gives "Xmité";
  // overtyping would give "Xité". DC, IC and BSpace are tmux's names for Delete, Insert and
  // Backspace.
  auto session = startProgram();
  ASSERT_TRUE(titleShown(*session));
  session->sendKeys("Smith");
  for (const char* key : {"Home", "DC", "End", "BSpace"}) {
    session->sendKey(key);
  }
  session->sendKeys("\u00e9");  // é: code page 437 byte 130
  for (const char* key : {"IC", "Home"}) {
    session->sendKey(key);
  }
  session->sendKeys("X");
  session->sendKey("Right");
  ASSERT_TRUE(session->waitForTextAt("Xmit\u00e9 ", kFieldRow, kFieldColumn));
  const CursorInfo cursor = session->cursor();
  EXPECT_TRUE(cursor.visible);
  // One step for the X and one for Right: column 46.
  EXPECT_EQ(cursor.column, kFieldColumn + 2);

  // The name is checked on Enter, which passes because SetUp wrote a file called Xmité.
  session->sendKey("Enter");
  ASSERT_TRUE(session->waitForTextAt(kListQuestion, 5, 15));
  session->sendKey("F5");  // any key but N takes the default list name
  ASSERT_TRUE(session->waitForTextAt(kMenuTitle, 5, 10));
  session->sendKey("Escape");
  EXPECT_EQ(session->waitForExit(), 0);
}

TEST_F(DialogueTest, EnterOnAnEmptyReportFieldEndsAtOnce) {
  auto session = startProgram();
  ASSERT_TRUE(titleShown(*session));
  session->sendKey("Enter");
  EXPECT_EQ(session->waitForExit(), 0);
  // Polls until the title is no longer at its place, as the exit status alone does not tell what
  // the screen shows.
  EXPECT_TRUE(session->waitFor(
      [](const std::vector<std::string>& screen) { return text(screen, 2, 30, 21) != kTitle; },
      "the program's screen to be gone"));
}

TEST_F(DialogueTest, TypedListNameLeadsToTheFormatMenuAndEscQuits) {
  auto session = startProgram();
  ASSERT_TRUE(titleShown(*session));
  session->sendKeys("report.txt");
  session->sendKey("Enter");
  ASSERT_TRUE(session->waitForTextAt(kListQuestion, 5, 15));
  EXPECT_FALSE(session->cursor().visible) << "no cursor at a one-key question";

  session->sendKeys("n");
  // This prompt is 24 cells long from column 20, so its field starts at column 44 too and the same
  // field constants serve for both prompts.
  ASSERT_TRUE(session->waitForTextAt(kListPrompt, 5, 20));
  EXPECT_EQ(text(session->capture(), kFieldRow, kFieldColumn, kFieldWidth),
            std::string(kFieldWidth, ' '));
  expectFieldColours(*session);
  EXPECT_TRUE(session->cursor().visible);

  session->sendKeys("Out.lst");
  session->sendKey("Enter");
  ASSERT_TRUE(session->waitForTextAt(kMenuTitle, 5, 10));
  const auto screen = session->capture();
  EXPECT_EQ(cellsFor(screen, 8, 10, kMenuFamilyRoots), kMenuFamilyRoots);
  EXPECT_EQ(cellsFor(screen, 10, 10, kMenuPaf), kMenuPaf);
  EXPECT_EQ(cellsFor(screen, 24, 20, kMenuQuit), kMenuQuit);
  EXPECT_TRUE(blankRow(screen, 2)) << "the title is cleared away";

  session->sendKey("Escape");
  EXPECT_EQ(session->waitForExit(), 0);
  // Naming a list does not create it: after Esc at the menu there must be no file.
  EXPECT_FALSE(fs::exists(dir_ / "Out.lst"));
}

// The report is a FIFO that the test holds open, so the conversion screen
// stays up until the test lets the (empty) report end.
struct ConversionCase {
  const char* name;
  // Keys go one by one to sendKey under tmux's names. An entry such as "=Kin List.nmf" first waits
  // for the list prompt and is then typed without its "=".
  std::vector<const char*> listKeys;  // keys at the list question; "=text" types text
  const char* formatKey;
  // The full texts of screen rows 7 and 9, without the nine blanks before them.
  const char* expectedLines[2];
};

void PrintTo(const ConversionCase& c, std::ostream* out) { *out << c.name; }

// DialogueTest brings the fixture and its helpers, WithParamInterface adds only GetParam().
class ConversionScreenTest : public DialogueTest,
                             public ::testing::WithParamInterface<ConversionCase> {};

TEST_P(ConversionScreenTest, NamesTheReportTheFormatAndTheList) {
  const ConversionCase& c = GetParam();
  const fs::path fifo = dir_ / "Names Report.txt";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Held open for writing, so that reading the report waits.
  int writer = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  // O_RDWR opens the FIFO at once though nobody reads it yet; write-only with O_NONBLOCK would
  // fail with ENXIO. O_CLOEXEC keeps the descriptor out of the processes started below: a copy
  // held there would keep the report from ending when the test closes its own.
  ASSERT_GE(writer, 0);
  // A failed ASSERT returns from the test at once; this guard then closes the FIFO. It looks at
  // `writer` when it runs, not when it is made, so a value of -1 set later turns it off.
  const std::unique_ptr<int, void (*)(int*)> closeOnFailure(&writer, [](int* fd) {
    if (*fd >= 0) {
      ::close(*fd);
    }
  });

  auto session = startProgram();
  ASSERT_TRUE(titleShown(*session));
  session->sendKeys("Names Report.txt   ");  // trailing blanks are not part of the name
  session->sendKey("Enter");
  ASSERT_TRUE(session->waitForTextAt(kListQuestion, 5, 15));
  for (const char* key : c.listKeys) {
    if (key[0] == '=') {
      // The prompt must be up before the text is sent, or its first letters could go to the
      // question before it.
      ASSERT_TRUE(session->waitForTextAt(kListPrompt, 5, 20));
      session->sendKeys(key + 1);
    } else {
      session->sendKey(key);
    }
  }
  ASSERT_TRUE(session->waitForTextAt(kMenuTitle, 5, 10));
  session->sendKeys(c.formatKey);

  ASSERT_TRUE(session->waitForTextAt(kEditQuestion, 5, 5));
  auto screen = session->capture();
  const std::string explanation[] = {
      "TREVANOX will stop and let you edit any names which are found to contain",
      "the following items which aren't used to compute NAMCODE codes:"};
  EXPECT_EQ(cellsFor(screen, 7, 5, explanation[0]), explanation[0]);
  EXPECT_EQ(cellsFor(screen, 8, 5, explanation[1]), explanation[1]);
  const char* items[] = {"a.  Spaces between characters",
                         "b.  Parenthesis ()",
                         "c.  Question mark(s) (?)",
                         "d.  Caret (^ - used for footnotes in Family Roots)",
                         "e.  Jr/Sr",
                         "f.  Slant (/)"};
  // Items stand on rows 10 to 15. The blank added to each one checks that its text ends there.
  for (int i = 0; i < 6; ++i) {
    const std::string item = std::string(items[i]) + " ";
    EXPECT_EQ(cellsFor(screen, 10 + i, 10, item), item);
  }
  session->sendKeys("n");

  // From here the program waits on the open FIFO, so the captures below see a screen that stays.
  ASSERT_TRUE(session->waitForTextAt("Standby...", 5, 12));
  screen = session->capture();
  // The whole row is compared, so extra text after the expected line fails too. Element 6 is row
  // 7, and nine blanks put the text at column 10.
  EXPECT_EQ(screen[6], std::string(9, ' ') + c.expectedLines[0]);
  EXPECT_EQ(screen[8], std::string(9, ' ') + c.expectedLines[1]);
  const auto cells = session->styledScreen();
  // "Standby..." has ten cells, columns 12 to 21.
  for (int column = 12; column < 22; ++column) {
    const CellStyle& style = cells[4][static_cast<std::size_t>(column - 1)].style;
    EXPECT_TRUE(style.blink) << "column " << column;
    EXPECT_EQ(style.foreground, kLightGrey) << "column " << column;
  }
  EXPECT_FALSE(cells[6][9].style.blink) << "the report line does not blink";

  ::close(writer);  // the report ends, empty: the run says so and waits
  // Tells the guard that the descriptor is closed. Without this it would close the same number
  // again, which may by then belong to another file.
  writer = -1;
  ASSERT_TRUE(session->waitForTextAt("No names found in Names", 11, 10));
  ASSERT_TRUE(session->waitForQuietPrompt("Press any key to end.", 13, 10));
  session->sendKeys("x");
  // A report without names ends with status 1, unlike quitting from a prompt, which gives 0.
  EXPECT_EQ(session->waitForExit(), 1);
}

// The two cases take different ways through the list question: Esc settles it at once with the
// default name, N leads on to the prompt for a typed one. They also cover both formats.
INSTANTIATE_TEST_SUITE_P(
    Paths, ConversionScreenTest,
    ::testing::Values(ConversionCase{"EscTakesTheDefaultList",
                                     {"Escape"},
                                     "2",
                                     {"converting Names Report.txt data from PAF format to",
                                      "NAMCODE readable list as NAMCODE.NMF"}},
                      ConversionCase{
                          "TypedListName",
                          {"N", "=Kin List.nmf", "Enter"},
                          "1",
                          {"converting Names Report.txt data from Family Roots format to",
                           "NAMCODE readable list as Kin List.nmf"}}),
    [](const ::testing::TestParamInfo<ConversionCase>& info) { return info.param.name; });

TEST_F(DialogueTest, TerminalIsGivenBackAsTheShellHadIt) {
  // The wrapper's output, TTY-SAME and rc=, comes after the program has ended, so waiting for it
  // also waits for the end.
  auto session = start(givenBackCheck(shellQuote(binaryUnderTest())));
  ASSERT_TRUE(titleShown(*session));
  session->sendKeys("x");
  session->sendKey("IC");  // insert mode: the cursor changes its shape
  session->sendKey("Enter");
  ASSERT_TRUE(session->waitForTextAt(kListQuestion, 5, 15));
  session->sendKey("Escape");
  ASSERT_TRUE(session->waitForTextAt(kMenuTitle, 5, 10));
  // The cursor has to be hidden at this point, or finding it visible at the end would prove
  // nothing.
  ASSERT_FALSE(session->cursor().visible);
  session->sendKey("Escape");

  ASSERT_TRUE(session->waitForText("TTY-SAME"));
  EXPECT_TRUE(session->waitForText("rc=0"));
  EXPECT_TRUE(session->cursor().visible);
  for (const auto& line : session->capture()) {
    EXPECT_EQ(line.find(kMenuTitle), std::string::npos) << "the program's screen is still up";
  }
}

struct SignalCase {
  const char* name;
  int signal;
  // The two places leave different things to undo: a hidden cursor at the menu, a cursor shape
  // changed by insert mode in the field.
  bool atMenu;  // at the format menu, the cursor hidden; else in the title's field, inserting
  std::map<std::string, std::string> environment;
};

void PrintTo(const SignalCase& c, std::ostream* out) { *out << c.name; }

class SignalTest : public DialogueTest, public ::testing::WithParamInterface<SignalCase> {};

// A signal from outside, whether one that asks the program to end or one
// that a crash would raise: the terminal comes back as the shell had it and
// the shell sees the status a signal gives.
TEST_P(SignalTest, AtAPromptGivesTheTerminalBack) {
  const SignalCase& c = GetParam();
  // No core file left in the test's directory by the crash signals.
  auto session = start(givenBackCheck("ulimit -c 0; " + withPidFile()), c.environment);
  ASSERT_TRUE(titleShown(*session));
  if (c.atMenu) {
    session->sendKeys("x");
    session->sendKey("Enter");
    ASSERT_TRUE(session->waitForTextAt(kListQuestion, 5, 15));
    session->sendKey("Enter");
    ASSERT_TRUE(session->waitForTextAt(kMenuTitle, 5, 10));
    ASSERT_FALSE(session->cursor().visible);
  } else {
    session->sendKeys("abc");
    session->sendKey("IC");
    // Waits until the field shows the text, so the signal meets the program at its prompt and not
    // while it is still taking keys.
    ASSERT_TRUE(session->waitForTextAt("abc", kFieldRow, kFieldColumn));
  }

  const pid_t pid = programPid();
  // Must hold before kill(): a pid of 0 would signal the test's own process group, and -1 every
  // process it may signal.
  ASSERT_GT(pid, 0);
  ASSERT_EQ(::kill(pid, c.signal), 0);

  ASSERT_TRUE(session->waitForText("TTY-SAME"));
  // A shell reports death by signal as 128 plus its number: SIGTERM, 15, gives rc=143 and SIGSEGV,
  // 11, gives rc=139.
  EXPECT_TRUE(session->waitForText("rc=" + std::to_string(128 + c.signal)));
  EXPECT_TRUE(session->cursor().visible);
  for (const auto& line : session->capture()) {
    EXPECT_EQ(line.find(kTitle), std::string::npos) << "the program's screen is still up";
    EXPECT_EQ(line.find(kMenuTitle), std::string::npos) << "the program's screen is still up";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Signals, SignalTest,
    ::testing::Values(
        SignalCase{"Sigterm", SIGTERM, false, {}}, SignalCase{"Sigabrt", SIGABRT, true, {}},
        SignalCase{"Sigsegv", SIGSEGV, true, {}}, SignalCase{"Sigbus", SIGBUS, true, {}},
        SignalCase{"Sigfpe", SIGFPE, false, {}}, SignalCase{"Sigill", SIGILL, false, {}},
        SignalCase{"SigsegvUnderXterm", SIGSEGV, true, {{"TERM", "xterm-256color"}}},
        SignalCase{"SigabrtInTheCLocale", SIGABRT, false, {{"LANG", "C"}}}),
    [](const ::testing::TestParamInfo<SignalCase>& info) { return info.param.name; });

struct SameFileCase {
  const char* name;
  const char* report;
  const char* list;  // nullptr: the default list name
  // True where report and list are the same file: the program then goes back to the title instead
  // of on to the menu.
  bool restarts;
};

void PrintTo(const SameFileCase& c, std::ostream* out) { *out << c.name; }

class SameFileTest : public DialogueTest, public ::testing::WithParamInterface<SameFileCase> {};

TEST_P(SameFileTest, ListNamingTheReportReturnsToTheTitle) {
  const SameFileCase& c = GetParam();
  // The temporary stream closes at the end of the statement, so the content is on disk before the
  // program starts. The last check compares it to show that list.txt was not overwritten.
  std::ofstream(dir_ / "list.txt") << "existing\r\n";
  // The link's target is relative and resolves from the link's own directory.
  fs::create_symlink("list.txt", dir_ / "link.txt");
  // Reports are checked as they are named, so each one is there.
  std::ofstream(dir_ / "NAMCODE.NMF") << "    1  SMITH, John\r\n";
  std::ofstream(dir_ / "new.txt") << "    1  SMITH, John\r\n";

  auto session = startProgram();
  ASSERT_TRUE(titleShown(*session));
  session->sendKeys(c.report);
  session->sendKey("Enter");
  ASSERT_TRUE(session->waitForTextAt(kListQuestion, 5, 15));
  // Must be tested before `list` is used as text, since it may be null.
  if (c.list == nullptr) {
    session->sendKey("Enter");
  } else {
    session->sendKeys("n");
    ASSERT_TRUE(session->waitForTextAt(kListPrompt, 5, 20));
    session->sendKeys(c.list);
    session->sendKey("Enter");
  }

  if (c.restarts) {
    // titleShown() asks for an empty field, so this also checks that the report name typed before
    // is gone.
    ASSERT_TRUE(titleShown(*session));
    EXPECT_TRUE(session->cursor().visible);
    // It is the title's field that takes the keys again.
    session->sendKey("Enter");
    // Enter on the empty title field ends the program with 0, which shows that the restart left it
    // at its first prompt.
    EXPECT_EQ(session->waitForExit(), 0);
  } else {
    ASSERT_TRUE(session->waitForTextAt(kMenuTitle, 5, 10));
    session->sendKey("Escape");
    EXPECT_EQ(session->waitForExit(), 0);
  }
  std::ifstream list(dir_ / "list.txt");
  std::string content((std::istreambuf_iterator<char>(list)), std::istreambuf_iterator<char>());
  EXPECT_EQ(content, "existing\r\n");
}

// The pairs match by name, by path or through a symlink. In the last one list.txt and LIST.TXT are
// two files where file names are case-sensitive, so the dialogue goes on.
INSTANTIATE_TEST_SUITE_P(
    Names, SameFileTest,
    ::testing::Values(SameFileCase{"DefaultListAsReport", "NAMCODE.NMF", nullptr, true},
                      SameFileCase{"SameName", "new.txt", "new.txt", true},
                      SameFileCase{"SameFileByAnotherPath", "./list.txt", "list.txt", true},
                      SameFileCase{"SameFileThroughSymlink", "link.txt", "list.txt", true},
                      SameFileCase{"NamesDifferInCase", "list.txt", "LIST.TXT", false}),
    [](const ::testing::TestParamInfo<SameFileCase>& info) { return info.param.name; });

TEST_F(DialogueTest, TooSmallTerminalShowsANoticeAndTakesNoKeyUntilEnlarged) {
  auto session = startProgram();
  ASSERT_TRUE(titleShown(*session));
  session->resize(40, 10);
  ASSERT_TRUE(session->waitFor(
      [](const std::vector<std::string>& screen) {
        // The first line fills the 40 columns exactly, and the third must be empty: the notice
        // takes two rows.
        return screen[0] == "TREVANOX needs a terminal of at least 80" &&
               screen[1] == "columns and 24 rows." && screen[2].empty();
      },
      "the size notice wrapped into 40 columns"));
  EXPECT_FALSE(session->cursor().visible);
  // Keys typed meanwhile answer nothing, Enter and Esc included.
  session->sendKeys("xyz");
  session->sendKey("Enter");
  session->sendKey("Escape");
  // There is no event to wait for when keys are to have no effect, so the program gets a fixed
  // time to react wrongly. No exit status afterwards means it is still running.
  std::this_thread::sleep_for(200ms);
  EXPECT_FALSE(session->exitStatus().has_value());

  session->resize(80, 25);
  // The empty field shows that "xyz" was dropped and not kept for later.
  ASSERT_TRUE(titleShown(*session));
  EXPECT_NE(text(session->capture(), 24, 20, 1), " ");
  expectFieldColours(*session);
  session->sendKeys("abc");
  ASSERT_TRUE(session->waitForTextAt("abc ", kFieldRow, kFieldColumn));
  const CursorInfo cursor = session->cursor();
  EXPECT_TRUE(cursor.visible);
  EXPECT_EQ(cursor.row, kFieldRow);
  EXPECT_EQ(cursor.column, kFieldColumn + 3);

  // One row short is too small as well; one column more than needed is not.
  session->resize(80, 23);
  // At 80 columns the notice fits on one row.
  ASSERT_TRUE(session->waitForTextAt(
      "TREVANOX needs a terminal of at least 80 columns and 24 rows.", 1, 1));
  session->resize(81, 24);
  // The text typed before the two resizes is still in the field.
  ASSERT_TRUE(session->waitForTextAt("abc ", kFieldRow, kFieldColumn));
}

// Without a terminal nothing is drawn and the program says why on stderr.
struct NoTerminalCase {
  const char* name;
  bool stdinFromDevNull;  // else a pipe
};

void PrintTo(const NoTerminalCase& c, std::ostream* out) { *out << c.name; }

// Needs no tmux session, so it does not build on the fixture of the other tests.
class NoTerminalTest : public ::testing::TestWithParam<NoTerminalCase> {};

std::string readAll(int fd) {
  std::string out;
  char buffer[4096];
  ssize_t n;
  // Reads until end of file, which a pipe gives only once no process holds its write end. A read
  // broken off by a signal (EINTR) is tried again; another error ends the loop with what was read
  // so far.
  while ((n = ::read(fd, buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR)) {
    if (n > 0) {
      out.append(buffer, static_cast<std::size_t>(n));
    }
  }
  return out;
}

TEST_P(NoTerminalTest, EndsWithStatusOneAndAOneLineMessage) {
  int out[2];
  int err[2];
  int in[2];
  ASSERT_EQ(::pipe(out), 0);
  ASSERT_EQ(::pipe(err), 0);
  ASSERT_EQ(::pipe(in), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (GetParam().stdinFromDevNull) {
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  } else {
    // Nothing is written to this pipe, and in[1] stays open in the test until the output is read,
    // so the program finds neither data nor an end of input there.
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
  }
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
  // File actions run in the order they are added, so these closes have to follow the dup2 calls
  // that copy the descriptors to 0, 1 and 2.
  for (int fd : {out[0], out[1], err[0], err[1], in[0], in[1]}) {
    posix_spawn_file_actions_addclose(&actions, fd);
  }
  std::string binaryPath = binaryUnderTest();
  // posix_spawn takes non-const pointers; `binaryPath` owns the characters and has to live until
  // the call returns.
  char* binary = binaryPath.data();
  char* argv[] = {binary, nullptr};
  char term[] = "TERM=xterm";
  char lang[] = "LANG=C.UTF-8";
  // The program's whole environment: nothing is taken over from the test's own. TERM is set, so a
  // missing terminal type cannot be the reason for the message.
  char* envp[] = {term, lang, nullptr};
  const CleanSpawnAttributes attributes;
  pid_t pid = 0;
  // Returns an error number instead of setting errno; 0 means the process was started.
  const int spawned = posix_spawn(&pid, binary, &actions, attributes.get(), argv, envp);
  posix_spawn_file_actions_destroy(&actions);
  // The test's own copies of the write ends have to go before readAll(), or the pipes would never
  // reach their end and the test would hang.
  for (int fd : {out[1], err[1], in[0]}) {
    ::close(fd);
  }
  ASSERT_EQ(spawned, 0);
  const std::string output = readAll(out[0]);
  const std::string errors = readAll(err[0]);
  for (int fd : {out[0], err[0], in[1]}) {
    ::close(fd);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);

  // WEXITSTATUS has a meaning only for a process that ended by itself and not by a signal.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_EQ(output, "") << "nothing is drawn";
  // Needed for the next check: with an empty string find() returns npos and size() - 1 wraps to
  // the same value, so no message at all would pass as one line.
  ASSERT_FALSE(errors.empty());
  EXPECT_EQ(errors.find('\n'), errors.size() - 1) << "one line: " << errors;
  // No ESC byte: the message carries no terminal control sequences.
  EXPECT_EQ(errors.find('\033'), std::string::npos) << errors;
}

INSTANTIATE_TEST_SUITE_P(Inputs, NoTerminalTest,
                         ::testing::Values(NoTerminalCase{"StdinDevNull", true},
                                           NoTerminalCase{"StdinPipe", false}),
                         [](const ::testing::TestParamInfo<NoTerminalCase>& info) {
                           return info.param.name;
                         });

}  // namespace
}  // namespace trevanox::e2e
