#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "batch/name_batch.hpp"
#include "console/key_source.hpp"
#include "console/text_screen.hpp"

namespace trevanox {

// "line 512, 5 % of the report"; the line alone when the report's size is
// not known.
std::string progressText(const ReportPosition& where);

// Shows a flagged name in a field below the conversion screen's lines:
// Enter keeps the field, a cleared field drops the name, Esc keeps the
// field and ends correction for the rest of the run.
// Keys typed while the report was being read (the user saw only
// "Standby...") are thrown away when the stop appears; keys typed at one
// stop carry over to the next one that follows at once.
class CorrectionDialog : public NameCorrector {
 public:
  using Clock = std::chrono::steady_clock;
  // Reading for longer than this between two stops was seen as waiting.
  static constexpr std::chrono::milliseconds kReadingSeen{200};

  CorrectionDialog(TextScreen& screen, KeySource& keys,
                   std::function<Clock::time_point()> now = Clock::now)
      : screen_(screen), keys_(keys), now_(std::move(now)) {}

  void correctName(NameBatch& batch, std::size_t index) override;

  // The help lines stay up for the rest of the conversion; whatever shows
  // next over them calls this first.
  static void wipeHelp(TextScreen& screen);

 private:
  TextScreen& screen_;
  KeySource& keys_;
  std::function<Clock::time_point()> now_;
  std::optional<Clock::time_point> lastStopEnded_;
};

}  // namespace trevanox
