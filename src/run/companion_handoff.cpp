#include "run/companion_handoff.hpp"

#include <array>
#include <utility>

namespace trevanox {

std::optional<std::string> CompanionHandoff::offerCompanionStart() {
  // Wipe the correction dialog's help lines.
  const std::string blank(67, ' ');
  for (int row : {12, 14, 16}) {
    screen_.printAt(blank, row, 10);
  }
  screen_.printAt("Finished...want to start NAMCODE (Y/n)?", 11, 15);
  const KeyCode key = waitKey_();
  if (key == 'N' || key == 'n') {
    return std::nullopt;
  }
  screen_.setColor(0, 0);
  return std::string(kCompanionCommand);
}

std::string_view extendedKeySequence(unsigned char scanCode) {
  // The sequences of xterm-style terminals in normal cursor mode, which is
  // the mode a shell reads its line in.
  static constexpr std::array<std::pair<unsigned char, std::string_view>, 20> kSequences = {{
      {59, "\033OP"},   {60, "\033OQ"},   {61, "\033OR"},   {62, "\033OS"},   {63, "\033[15~"},
      {64, "\033[17~"}, {65, "\033[18~"}, {66, "\033[19~"}, {67, "\033[20~"}, {68, "\033[21~"},
      {71, "\033[H"},   {72, "\033[A"},   {73, "\033[5~"},  {75, "\033[D"},   {77, "\033[C"},
      {79, "\033[F"},   {80, "\033[B"},   {81, "\033[6~"},  {82, "\033[2~"},  {83, "\033[3~"},
  }};
  for (const auto& [code, sequence] : kSequences) {
    if (code == scanCode) {
      return sequence;
    }
  }
  return {};
}

QueueOutcome queueKeystrokes(std::string_view text, KeystrokeSink& sink) {
  if (text.empty()) {
    return {QueueResult::Empty, 0};
  }
  // Check the whole text and build the bytes before touching the queue, so
  // a text beyond the limits writes nothing.
  std::string bytes;
  std::size_t keystrokes = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    ++keystrokes;
    if (text[i] != '\0') {
      bytes.push_back(text[i]);
      continue;
    }
    if (i + 1 == text.size()) {
      return {QueueResult::BeyondLimits, 0};
    }
    bytes += extendedKeySequence(static_cast<unsigned char>(text[++i]));
  }
  if (keystrokes > kMaxQueuedKeystrokes) {
    return {QueueResult::BeyondLimits, 0};
  }
  if (const int error = sink.discardPendingInput(); error != 0) {
    return {QueueResult::Refused, error};
  }
  if (const int error = sink.push(bytes); error != 0) {
    return {QueueResult::Refused, error};
  }
  return {QueueResult::Queued, 0};
}

}  // namespace trevanox
