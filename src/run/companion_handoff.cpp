#include "run/companion_handoff.hpp"

#include "batch/correction_dialog.hpp"
#include "batch/screen_layout.hpp"

namespace trevanox {

bool CompanionHandoff::offerCompanionStart() {
  CorrectionDialog::wipeHelp(screen_);
  screen_.printAt("Finished...want to start NAMCODE (Y/n)?", layout::kCompletionRow,
                  layout::kCompletionColumn);
  // Only a key pressed once the question can be read answers it: a held
  // or doubled Enter or keys typed during the conversion must not start
  // NAMCODE.
  keys_.refresh();
  keys_.discardHeldKey();
  const KeyCode key = waitKey_();
  if (key == 'N' || key == 'n') {
    return false;
  }
  layout::setColor(screen_, layout::kDark);
  return true;
}

}  // namespace trevanox
