#include "run/companion_handoff.hpp"

#include <string>

namespace trevanox {

bool CompanionHandoff::offerCompanionStart() {
  // Wipe the correction dialog's help lines.
  const std::string blank(67, ' ');
  for (int row : {12, 14, 16}) {
    screen_.printAt(blank, row, 10);
  }
  screen_.printAt("Finished...want to start NAMCODE (Y/n)?", 11, 15);
  // Only a key pressed once the question can be read answers it: a held
  // Enter or keys typed during the conversion must not start NAMCODE.
  keys_.refresh();
  keys_.discardTypeAhead();
  const KeyCode key = waitKey_();
  if (key == 'N' || key == 'n') {
    return false;
  }
  screen_.setColor(0, 0);
  return true;
}

}  // namespace trevanox
