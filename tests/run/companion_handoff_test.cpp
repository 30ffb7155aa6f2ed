#include "run/companion_handoff.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace trevanox {
namespace {

// Records what would reach the terminal's input queue.
class RecordingSink : public KeystrokeSink {
 public:
  std::vector<std::string> calls;  // "discard" or the pushed bytes
  int discardError = 0;
  int pushError = 0;
  int discardPendingInput() override {
    calls.push_back("discard");
    return discardError;
  }
  int push(std::string_view bytes) override {
    calls.emplace_back(bytes);
    return pushError;
  }
};

TEST(QueueKeystrokesTest, DiscardsTypedAheadInputThenQueuesTheKeystrokes) {
  using namespace std::string_literals;
  struct Case {
    std::string text;
    QueueResult result;
    std::vector<std::string> calls;
  };
  const std::vector<Case> cases = {
      {"NAMCODE\r", QueueResult::Queued, {"discard", "NAMCODE\r"}},
      {"", QueueResult::Empty, {}},
      // A 0 byte and the next are one extended keystroke: F1, then Left.
      {"\0\x3B"s, QueueResult::Queued, {"discard", "\033OP"}},
      {"A\0\x4B"s
       "B",
       QueueResult::Queued,
       {"discard", "A\033[DB"}},
      // An extended key the terminal has no sequence for is left out.
      {"\0\x01"s
       "X",
       QueueResult::Queued,
       {"discard", "X"}},
      {std::string(15, 'x'), QueueResult::Queued, {"discard", std::string(15, 'x')}},
      // Beyond the limits nothing is written, not even the discard.
      {std::string(16, 'x'), QueueResult::BeyondLimits, {}},
      {std::string(14, 'x') + "\0\x3B"s
                              "y",
       QueueResult::BeyondLimits,
       {}},
      {"AB\0"s, QueueResult::BeyondLimits, {}},
  };
  for (const auto& c : cases) {
    RecordingSink sink;
    EXPECT_EQ(queueKeystrokes(c.text, sink).result, c.result) << c.text;
    EXPECT_EQ(sink.calls, c.calls) << c.text;
  }
}

TEST(QueueKeystrokesTest, ARefusalIsReportedWithTheSystemsReason) {
  RecordingSink sink;
  sink.pushError = EPERM;
  const QueueOutcome outcome = queueKeystrokes(kCompanionCommand, sink);
  EXPECT_EQ(outcome.result, QueueResult::Refused);
  EXPECT_EQ(outcome.errorNumber, EPERM);

  RecordingSink noTerminal;
  noTerminal.discardError = ENOTTY;
  EXPECT_EQ(queueKeystrokes(kCompanionCommand, noTerminal).errorNumber, ENOTTY);
  EXPECT_EQ(noTerminal.calls, std::vector<std::string>{"discard"});
}

TEST(CompanionHandoffTest, PromptWipesTheHelpLinesAndOnlyNDeclines) {
  for (KeyCode answer : {KeyCode{'n'}, KeyCode{'N'}, KeyCode{'Y'}, keys::kEnter, keys::kEsc,
                         keys::kRight, KeyCode{'q'}}) {
    TextScreen screen;
    screen.printAt("Editing key:", 12, 10);
    screen.printAt(std::string(70, 'h'), 14, 10);
    screen.printAt("help", 16, 10);
    std::string prompt;
    CompanionHandoff handoff(screen, [&] {
      prompt = screen.textAt(11, 15, 39);
      return answer;
    });
    const auto keystrokes = handoff.offerCompanionStart();
    EXPECT_EQ(prompt, "Finished...want to start NAMCODE (Y/n)?");
    EXPECT_EQ(screen.cell(11, 15).attribute, colors::kNormal);
    for (int row : {12, 14, 16}) {
      EXPECT_EQ(screen.textAt(row, 10, 67), std::string(67, ' ')) << row;
    }
    EXPECT_EQ(screen.textAt(14, 77, 3), "hhh");  // only 67 cells are wiped
    const bool declined = answer == 'n' || answer == 'N';
    EXPECT_EQ(keystrokes.has_value(), !declined) << answer;
    EXPECT_EQ(screen.currentAttribute(), declined ? colors::kNormal : 0) << answer;
  }
}

}  // namespace
}  // namespace trevanox
