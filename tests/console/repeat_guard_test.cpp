/*
 * Checks which key presses a RepeatGuard lets through once a question has been answered. Each
 * press time is an offset added to a fixed clock value, so no test sleeps or depends on the speed
 * of the machine. One helper generates the presses of a key kept down, another runs a list of
 * presses through a fresh guard, and the tests compare the keys that come out.
 */
#include "console/repeat_guard.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

namespace trevanox {
namespace {

using std::chrono::milliseconds;

struct Press {
  int at;  // ms after the press that answered the question before
  KeyCode key;
};

// Which of the presses after an answer the next question takes.
std::vector<KeyCode> taken(KeyCode answered, const std::vector<Press>& presses) {
  const RepeatGuard::Clock::time_point start{};
  RepeatGuard guard;
  guard.start(answered, start);
  std::vector<KeyCode> out;
  for (const Press& press : presses) {
    if (guard.take(press.key, start + milliseconds(press.at))) {
      out.push_back(press.key);
    }
  }
  return out;
}

// An autorepeat: the first repeat after `delay`, then one every `every`
// ms, for as long as `held`.
std::vector<Press> held(KeyCode key, int delay, int every, int held) {
  std::vector<Press> out;
  // In here held is the end time, not the function. It is inclusive: delay 250, every 33 and held
  // 3000 give 84 presses, the last at 2989 ms.
  for (int at = delay; at <= held; at += every) {
    out.push_back({at, key});
  }
  return out;
}

TEST(RepeatGuardTest, AHeldKeyNeverAnswersTheNextQuestion) {
  // The repeats run on to 3000 ms, so a guard that measured only from the answer would let later
  // ones through.
  for (const int delay : {250, 500, 660}) {
    for (const int every : {33, 40}) {
      EXPECT_TRUE(taken(keys::kEnter, held(keys::kEnter, delay, every, 3000)).empty())
          << delay << " ms, then every " << every;
    }
  }
}

TEST(RepeatGuardTest, AnotherKeyIsTakenAtOnceAndTheSameOneAfterAQuietMoment) {
  struct Case {
    const char* what;
    std::vector<Press> presses;
    std::vector<KeyCode> taken;
  };
  const Case cases[] = {
      {"n at once after Enter", {{200, 'n'}}, {'n'}},
      {"Enter pressed again at once", {{120, keys::kEnter}}, {}},
      {"Enter again after a quiet moment",
       {{RepeatGuard::kQuiet.count(), keys::kEnter}},
       {keys::kEnter}},
      {"a held Enter, released, then pressed once more",
       {{660, keys::kEnter}, {700, keys::kEnter}, {1500, keys::kEnter}},
       {keys::kEnter}},
      {"another key ends the guard", {{100, 'x'}, {150, keys::kEnter}}, {'x', keys::kEnter}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(taken(keys::kEnter, c.presses), c.taken) << c.what;
  }
}

TEST(RepeatGuardTest, NothingIsGuardedBeforeAnyKey) {
  // With kNone as the answered key nothing is held back, so even a press 1 ms later counts.
  EXPECT_EQ(taken(keys::kNone, {{1, keys::kEnter}}), std::vector<KeyCode>{keys::kEnter});
}

}  // namespace
}  // namespace trevanox
