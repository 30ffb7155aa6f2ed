#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "console/keys.hpp"
#include "console/text_screen.hpp"
#include "run/keystroke_sink.hpp"

namespace trevanox {

// "NAMCODE" and Enter, as keystrokes.
inline constexpr std::string_view kCompanionCommand = "NAMCODE\r";

// Asks whether to start NAMCODE. On a yes, returns the keystrokes to queue
// once the terminal has been given back, and turns the colour to black on
// black so that the closing clear leaves the screen black.
class CompanionHandoff {
 public:
  CompanionHandoff(TextScreen& screen, std::function<KeyCode()> waitKey)
      : screen_(screen), waitKey_(std::move(waitKey)) {}

  std::optional<std::string> offerCompanionStart();

 private:
  TextScreen& screen_;
  std::function<KeyCode()> waitKey_;
};

enum class QueueResult {
  Queued,        // every keystroke is in the input queue
  Empty,         // nothing to queue; the queue was not touched
  BeyondLimits,  // more than 15 keystrokes or a dangling 0 byte; nothing written
  Refused,       // the system would not queue input (see errorNumber)
};

struct QueueOutcome {
  QueueResult result = QueueResult::Empty;
  int errorNumber = 0;
};

inline constexpr std::size_t kMaxQueuedKeystrokes = 15;

// A byte other than 0 is one keystroke; a 0 byte and the byte after it are
// one extended keystroke (that scan code), sent as the terminal's sequence
// for the key where there is one. Input typed ahead is discarded first.
QueueOutcome queueKeystrokes(std::string_view text, KeystrokeSink& sink);

// The bytes a terminal sends for the extended key with this scan code, or
// empty when it has none.
std::string_view extendedKeySequence(unsigned char scanCode);

}  // namespace trevanox
