/*
 * Runs CompanionHandoff::offerCompanionStart on a TextScreen whose cells are read back, with
 * scripted keys in place of a keyboard. The handoff gets its answer, its search for NAMCODE and
 * its display check as callbacks, and the tests use the answer callback to look at the screen at
 * the moment the key would be read. The order kept is: show the prompt, refresh, discard
 * type-ahead, read the answer.
 */
#include "run/companion_handoff.hpp"

#include <gtest/gtest.h>

#include <string>

#include "support/fake_companion_files.hpp"
#include "support/scripted_keys.hpp"

namespace trevanox {
namespace {

// No NAMCODE anywhere.
std::optional<CompanionProgram> none() { return std::nullopt; }

TEST(CompanionHandoffTest, PromptWipesTheHelpLinesAndOnlyNDeclines) {
  // Enter, Esc, an arrow key and an unrelated letter all count as yes, as Y does; just n and N
  // refuse.
  for (KeyCode answer : {KeyCode{'n'}, KeyCode{'N'}, KeyCode{'Y'}, keys::kEnter, keys::kEsc,
                         keys::kRight, KeyCode{'q'}}) {
    TextScreen screen;
    // Leftovers of an earlier screen on rows 12, 14 and 16, for the prompt to wipe.
    screen.printAt("Editing key:", 12, 10);
    screen.printAt(std::string(70, 'h'), 14, 10);
    screen.printAt("help", 16, 10);
    std::string prompt;
    std::string promptWhenDiscarded;
    testing::ScriptedKeys keys;
    keys.onHeldKey = [&] {
      // Shown to the user before the keys typed ahead are thrown away.
      EXPECT_EQ(keys.refreshCount(), 1);
      // Kept for comparison with the prompt seen when the answer is read: the two must be equal,
      // so the text is complete before type-ahead goes.
      promptWhenDiscarded = screen.textAt(11, 15, 39);
    };
    CompanionHandoff handoff(
        screen, keys,
        [&] {
          // One discard must already have happened here. The same count is checked again after the
          // call, so nothing is thrown away once the answer has been read.
          EXPECT_EQ(keys.heldKeyCount(), 1)
              << "the answer was read before type-ahead was discarded";
          prompt = screen.textAt(11, 15, 39);
          return answer;
        },
        none);
    const bool accepted = handoff.offerCompanionStart();
    EXPECT_EQ(prompt, "Finished...want to start NAMCODE (Y/n)?");
    EXPECT_EQ(promptWhenDiscarded, prompt);
    EXPECT_EQ(keys.heldKeyCount(), 1);
    EXPECT_EQ(screen.cell(11, 15).attribute, colors::kNormal);
    // Row 12 holds only what accepting starts, from column 15.
    const std::string starts = "No NAMCODE was found on PATH or in this directory.";
    // "Editing key:" began in column 10, so columns 10 to 14 must now be blank. The message of 50
    // characters starts in column 15, and 12 blanks fill the rest of the 67 cells.
    EXPECT_EQ(screen.textAt(12, 10, 67),
              std::string(5, ' ') + starts + std::string(62 - starts.size(), ' '));
    for (int row : {14, 16}) {
      EXPECT_EQ(screen.textAt(row, 10, 67), std::string(67, ' ')) << row;
    }
    // The 70 letters covered columns 10 to 79 and the wipe ends at column 76, so three of them
    // remain.
    EXPECT_EQ(screen.textAt(14, 77, 3), "hhh");  // only 67 cells are wiped
    const bool declined = answer == 'n' || answer == 'N';
    EXPECT_EQ(accepted, !declined) << answer;
    // The attribute left on the screen depends on the answer: kNormal after a refusal, 0 after
    // acceptance.
    EXPECT_EQ(screen.currentAttribute(), declined ? colors::kNormal : 0) << answer;
  }
}

// The line under the prompt names what the search that starts NAMCODE
// finds, before any key is read.
TEST(CompanionHandoffTest, SaysWhatAcceptingStarts) {
  // With /NAMCODE.EXE added this path has 70 characters. Its expected form keeps 21 at each end
  // around three dots, 45 in all, so that "Starts ", the path and " under DOSBox." fill the 66
  // columns exactly.
  const std::string longDirectory = "/home/ann/genealogy/tools/for/the/old/dos/programs/namcode";
  struct Case {
    std::string name;
    std::map<std::string, std::vector<std::string>> directories;
    std::string searchPath;
    std::string line;  // from (12, 15) to column 80
    // Stands last so that rows with a display can leave it out.
    bool display = true;
  };
  const Case cases[] = {
      {"a Linux NAMCODE on PATH",
       {{"/usr/local/bin", {"NAMCODE*"}}, {".", {"NAMCODE.EXE"}}},
       "/usr/local/bin:/usr/bin",
       "Starts /usr/local/bin/NAMCODE."},
      {"a small namcode", {{"/opt/bin", {"namcode*"}}}, "/opt/bin", "Starts /opt/bin/namcode."},
      // DOSBox will mount this directory writable: the user sees it is here.
      {"a DOS batch file here",
       {{".", {"NAMCODE.NMF", "namcode.bat"}}, {"/usr/bin", {"dosbox*"}}},
       "/usr/bin",
       "Starts NAMCODE.BAT in this directory under DOSBox."},
      {"a DOS program on PATH",
       {{".", {"NAMCODE.NMF"}}, {"/opt/dos", {"NAMCODE.EXE"}}},
       "/usr/bin:/opt/dos",
       "Starts /opt/dos/NAMCODE.EXE under DOSBox."},
      {"none",
       {{".", {"NAMCODE.NMF"}}},
       "/usr/bin:/bin",
       "No NAMCODE was found on PATH or in this directory."},
      // Shortened in its middle as the screens shorten names.
      {"a long path",
       {{longDirectory, {"NAMCODE.EXE"}}},
       longDirectory,
       "Starts /home/ann/genealogy/t...s/namcode/NAMCODE.EXE under DOSBox."},
      // With no display accepting is refused: the line gives the reason.
      {"a DOS batch file here, no display",
       {{".", {"NAMCODE.NMF", "namcode.bat"}}, {"/usr/bin", {"dosbox*"}}},
       "/usr/bin",
       "NAMCODE.BAT is a DOS program; DOSBox needs a graphical display.",
       false},
      {"a DOS program on PATH, no display",
       {{"/opt/dos", {"NAMCODE.EXE"}}},
       "/opt/dos",
       "NAMCODE.EXE is a DOS program; DOSBox needs a graphical display.",
       false},
      {"a Linux NAMCODE, no display",
       {{"/usr/local/bin", {"NAMCODE*"}}},
       "/usr/local/bin",
       "Starts /usr/local/bin/NAMCODE.",
       false},
  };
  for (const Case& c : cases) {
    testing::FakeCompanionFiles files;
    files.directories = c.directories;
    TextScreen screen;
    testing::ScriptedKeys keys;
    std::string shown;
    CompanionHandoff handoff(
        screen, keys,
        [&] {
          // Reads 66 cells, columns 15 to 80, while the answer is awaited; n then ends the offer.
          shown = screen.textAt(12, 15, 66);
          return KeyCode{'n'};
        },
        [&] { return findCompanion(c.searchPath, files); }, [&] { return c.display; });
    handoff.offerCompanionStart();
    // Padding the expected line with blanks also proves that nothing is left over behind it. The
    // min keeps the unsigned subtraction from wrapping if a line is longer than 66.
    EXPECT_EQ(shown, c.line + std::string(66 - std::min<std::size_t>(66, c.line.size()), ' '))
        << c.name;
  }
}

}  // namespace
}  // namespace trevanox
