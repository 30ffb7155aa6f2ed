#include "batch/correction_dialog.hpp"

#include <string>

#include "console/field_editor.hpp"
#include "console/trim.hpp"

namespace trevanox {

namespace {
constexpr int kLabelColumn = 15;
constexpr int kFieldColumn = 28;
}  // namespace

void CorrectionDialog::correctName(NameBatch& batch, std::size_t index) {
  screen_.printAt("Editing key:", 12, 10);
  screen_.printAt("Use Left/Right arrows, Home, End, Ins, and Delete to edit", 14, 10);
  screen_.printAt("Press <ENTER> to accept name as shown, <ESC> to terminate Edit mode", 16, 10);
  screen_.printAt("Correcting:  ", 18, kLabelColumn);

  // Two extra cells let the user lengthen the name a little.
  std::string field = std::string(batch.name(index)) + "  ";
  FieldEditor editor(screen_, keys_);
  // A long name scrolls inside the row rather than wrapping below it.
  FieldOptions options;
  options.width = TextScreen::kColumns - kFieldColumn + 1;
  if (editor.editField(field, 18, kFieldColumn, colors::kField, options) == keys::kEsc) {
    batch.endCorrection();
  }

  const std::string_view kept = trimTrailingSpacesAndNuls(field);
  if (kept.empty()) {
    batch.removeName(index);
  } else {
    batch.setName(index, kept);
  }
  // Wiped to the row's end, so no tail of a long name stays behind.
  screen_.printAt(std::string(TextScreen::kColumns - kLabelColumn + 1, ' '), 18, kLabelColumn);
}

}  // namespace trevanox
