#include "run/companion_handoff.hpp"

#include <gtest/gtest.h>

#include <string>

#include "support/scripted_keys.hpp"

namespace trevanox {
namespace {

TEST(CompanionHandoffTest, PromptWipesTheHelpLinesAndOnlyNDeclines) {
  for (KeyCode answer : {KeyCode{'n'}, KeyCode{'N'}, KeyCode{'Y'}, keys::kEnter, keys::kEsc,
                         keys::kRight, KeyCode{'q'}}) {
    TextScreen screen;
    screen.printAt("Editing key:", 12, 10);
    screen.printAt(std::string(70, 'h'), 14, 10);
    screen.printAt("help", 16, 10);
    std::string prompt;
    std::string promptWhenDiscarded;
    testing::ScriptedKeys keys;
    keys.onHeldKey = [&] {
      // Shown to the user before the keys typed ahead are thrown away.
      EXPECT_EQ(keys.refreshCount(), 1);
      promptWhenDiscarded = screen.textAt(11, 15, 39);
    };
    CompanionHandoff handoff(screen, keys, [&] {
      EXPECT_EQ(keys.heldKeyCount(), 1) << "the answer was read before type-ahead was discarded";
      prompt = screen.textAt(11, 15, 39);
      return answer;
    });
    const bool accepted = handoff.offerCompanionStart();
    EXPECT_EQ(prompt, "Finished...want to start NAMCODE (Y/n)?");
    EXPECT_EQ(promptWhenDiscarded, prompt);
    EXPECT_EQ(keys.heldKeyCount(), 1);
    EXPECT_EQ(screen.cell(11, 15).attribute, colors::kNormal);
    for (int row : {12, 14, 16}) {
      EXPECT_EQ(screen.textAt(row, 10, 67), std::string(67, ' ')) << row;
    }
    EXPECT_EQ(screen.textAt(14, 77, 3), "hhh");  // only 67 cells are wiped
    const bool declined = answer == 'n' || answer == 'N';
    EXPECT_EQ(accepted, !declined) << answer;
    EXPECT_EQ(screen.currentAttribute(), declined ? colors::kNormal : 0) << answer;
  }
}

}  // namespace
}  // namespace trevanox
