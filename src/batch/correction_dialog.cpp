#include "batch/correction_dialog.hpp"

#include <string>

#include "batch/trim.hpp"
#include "console/field_editor.hpp"

namespace trevanox {

void CorrectionDialog::correctName(NameBatch& batch, std::size_t index) {
  screen_.printAt("Editing key:", 12, 10);
  screen_.printAt("Use Left/Right arrows, Home, End, Ins, and Delete to edit", 14, 10);
  screen_.printAt("Press <ENTER> to accept name as shown, <ESC> to terminate Edit mode", 16, 10);
  screen_.printAt("Correcting:  ", 18, 15);

  // Two extra cells let the user lengthen the name a little.
  std::string field = std::string(batch.name(index)) + "  ";
  FieldEditor editor(screen_, keys_);
  if (editor.editField(field, 18, 28, colors::kField) == keys::kEsc) {
    batch.endCorrection();
  }

  const std::string_view kept = trimTrailingBlanks(field);
  if (kept.empty()) {
    batch.removeName(index);
  } else {
    batch.setName(index, kept);
  }
  screen_.printAt(std::string(53, ' '), 18, 15);
}

}  // namespace trevanox
