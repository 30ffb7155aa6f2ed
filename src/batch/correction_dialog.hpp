#pragma once

#include <string>

#include "batch/name_batch.hpp"
#include "console/key_source.hpp"
#include "console/text_screen.hpp"

namespace trevanox {

// Shows a flagged name in a field below the conversion screen's lines:
// Enter keeps the field, a cleared field drops the name, Esc keeps the
// field and ends correction for the rest of the run.
// "line 512, 5 % of the report"; the line alone when the report's size is
// not known.
std::string progressText(const ReportPosition& where);

class CorrectionDialog : public NameCorrector {
 public:
  CorrectionDialog(TextScreen& screen, KeySource& keys) : screen_(screen), keys_(keys) {}

  void correctName(NameBatch& batch, std::size_t index) override;

  // The help lines stay up for the rest of the conversion; whatever shows
  // next over them calls this first.
  static void wipeHelp(TextScreen& screen);

 private:
  TextScreen& screen_;
  KeySource& keys_;
};

}  // namespace trevanox
