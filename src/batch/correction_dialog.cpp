#include "batch/correction_dialog.hpp"

#include <algorithm>
#include <cstdint>
#include <string>

#include "batch/screen_layout.hpp"
#include "batch/stop_reason.hpp"
#include "console/field_editor.hpp"
#include "console/trim.hpp"

namespace trevanox {

std::string progressText(const ReportPosition& where) {
  std::string text = "line " + std::to_string(where.line);
  if (where.size != 0) {
    // Multiplied before dividing, since whole-number division would otherwise give 0 until the
    // end: offset 512 of 10000 gives 51200 / 10000 = 5. The cap keeps an offset past the size at
    // 100.
    const std::uint64_t percent =
        std::min<std::uint64_t>(where.offset, where.size) * 100 / where.size;
    text += ", " + std::to_string(percent) + " % of the report";
  }
  return text;
}

void CorrectionDialog::correctName(NameBatch& batch, std::size_t index) {
  screen_.printAt("Editing key:", layout::kEditingKeyRow, layout::kTextColumn);
  screen_.printAt("Use Left/Right arrows, Home, End, Ins, and Delete to edit",
                  layout::kArrowsHelpRow, layout::kTextColumn);
  screen_.printAt("Press <ENTER> to accept name as shown, <ESC> to terminate Edit mode",
                  layout::kEnterEscHelpRow, layout::kTextColumn);
  screen_.printAt("Correcting:  ", layout::kCorrectingRow, layout::kCorrectingLabelColumn);
  const std::string blank(TextScreen::kColumns - layout::kCorrectingLabelColumn + 1, ' ');
  if (const ReportPosition& where = batch.position(index); where.line != 0) {
    screen_.printAt(progressText(where), layout::kProgressRow, layout::kCorrectingLabelColumn);
  }
  const std::string_view read = batch.original(index);
  const bool respelled = batch.respelled(index);
  screen_.printAt("Read:", layout::kReadRow, layout::kCorrectingLabelColumn);
  screen_.printCharactersAt(readCharacters(read, respelled), layout::kReadRow,
                            layout::kCorrectingFieldColumn);
  screen_.printAt("Stopped for:", layout::kStopReasonRow, layout::kCorrectingLabelColumn);
  screen_.printCharactersAt(stopReason(batch.name(index), read, respelled), layout::kStopReasonRow,
                            layout::kCorrectingFieldColumn);

  // Two extra cells let the user lengthen the name a little.
  std::string field = std::string(batch.name(index)) + "  ";
  FieldEditor editor(screen_, keys_);
  // A long name scrolls inside the row rather than wrapping below it.
  FieldOptions options;
  options.width = TextScreen::kColumns - layout::kCorrectingFieldColumn + 1;
  // The first stop comes straight after the edit question: its answer,
  // held or pressed twice, types nothing here.
  if (!lastStopEnded_) {
    keys_.discardHeldKey();
  } else if (now_() - *lastStopEnded_ > kReadingSeen) {
    keys_.discardTypeAhead();
  }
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
  lastStopEnded_ = now_();
  // Wiped to the row's end, so no tail of a long name stays behind.
  for (int row : layout::kStopWipedRows) {
    screen_.printAt(blank, row, layout::kCorrectingLabelColumn);
  }
  // Shown at once: while the report is read on to the next stop, no field
  // stands there looking editable, taking keys that the next stop discards.
  keys_.refresh();
}

void CorrectionDialog::wipeHelp(TextScreen& screen) {
  const std::string blank(layout::kCorrectionHelpWidth, ' ');
  for (int row : layout::kCorrectionHelpRows) {
    screen.printAt(blank, row, layout::kTextColumn);
  }
}

}  // namespace trevanox
