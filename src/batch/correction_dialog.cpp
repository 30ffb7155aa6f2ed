#include "batch/correction_dialog.hpp"

#include <string>

#include "batch/screen_layout.hpp"
#include "console/field_editor.hpp"
#include "console/trim.hpp"

namespace trevanox {

void CorrectionDialog::correctName(NameBatch& batch, std::size_t index) {
  screen_.printAt("Editing key:", layout::kEditingKeyRow, layout::kTextColumn);
  screen_.printAt("Use Left/Right arrows, Home, End, Ins, and Delete to edit",
                  layout::kArrowsHelpRow, layout::kTextColumn);
  screen_.printAt("Press <ENTER> to accept name as shown, <ESC> to terminate Edit mode",
                  layout::kEnterEscHelpRow, layout::kTextColumn);
  screen_.printAt("Correcting:  ", layout::kCorrectingRow, layout::kCorrectingLabelColumn);

  // Two extra cells let the user lengthen the name a little.
  std::string field = std::string(batch.name(index)) + "  ";
  FieldEditor editor(screen_, keys_);
  // A long name scrolls inside the row rather than wrapping below it.
  FieldOptions options;
  options.width = TextScreen::kColumns - layout::kCorrectingFieldColumn + 1;
  if (editor.editField(field, layout::kCorrectingRow, layout::kCorrectingFieldColumn,
                       colors::kField, options) == keys::kEsc) {
    batch.endCorrection();
  }

  const std::string_view kept = trimTrailingSpacesAndNuls(field);
  if (kept.empty()) {
    batch.removeName(index);
  } else {
    batch.setName(index, kept);
  }
  // Wiped to the row's end, so no tail of a long name stays behind.
  screen_.printAt(std::string(TextScreen::kColumns - layout::kCorrectingLabelColumn + 1, ' '),
                  layout::kCorrectingRow, layout::kCorrectingLabelColumn);
}

void CorrectionDialog::wipeHelp(TextScreen& screen) {
  const std::string blank(layout::kCorrectionHelpWidth, ' ');
  for (int row : layout::kCorrectionHelpRows) {
    screen.printAt(blank, row, layout::kTextColumn);
  }
}

}  // namespace trevanox
