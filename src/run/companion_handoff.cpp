#include "run/companion_handoff.hpp"

#include <cstdlib>

#include "batch/correction_dialog.hpp"
#include "batch/screen_layout.hpp"
#include "console/file_name_encoding.hpp"
#include "console/fit_text.hpp"
#include "run/companion_start.hpp"

namespace trevanox {

std::optional<CompanionProgram> installedCompanion() {
  const char* searchPath = std::getenv("PATH");
  return findCompanion(searchPath != nullptr ? searchPath : kDefaultSearchPath,
                       posixCompanionFiles());
}

CompanionStartText companionStartText(const std::optional<CompanionProgram>& program,
                                      bool dosboxCanShow) {
  if (!program) {
    return {"No NAMCODE was found on PATH or in this directory.", "", ""};
  }
  if (program->kind == CompanionProgram::Kind::Linux) {
    return {"Starts ", program->path, "."};
  }
  if (!dosboxCanShow) {
    // Accepting is refused with this reason: nothing would show.
    return {"", program->name, " is a DOS program; DOSBox needs a graphical display."};
  }
  // DOSBox mounts the current directory writable: the user should know
  // that the program it runs is one that lies here.
  if (program->directory == ".") {
    return {"Starts ", program->name, " in this directory under DOSBox."};
  }
  return {"Starts ", program->path, " under DOSBox."};
}

bool CompanionHandoff::offerCompanionStart() {
  CorrectionDialog::wipeHelp(screen_);
  screen_.printAt("Finished...want to start NAMCODE (Y/n)?", layout::kCompletionRow,
                  layout::kCompletionColumn);
  // Found as startCompanion finds it, so that what is said is what runs.
  const CompanionStartText starts = companionStartText(find_(), dosboxShows_());
  screen_.printAt(
      lineWithName(starts.before, shownName(starts.name), starts.after, layout::kCompletionColumn),
      layout::kCompletionStartsRow, layout::kCompletionColumn);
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
