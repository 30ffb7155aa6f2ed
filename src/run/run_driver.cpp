#include "run/run_driver.hpp"

#include "batch/correction_dialog.hpp"
#include "batch/screen_layout.hpp"
#include "console/file_name_encoding.hpp"
#include "console/trim.hpp"
#include "files/home_directory.hpp"
#include "files/same_file.hpp"
#include "run/companion_handoff.hpp"
#include "run/conversion.hpp"

namespace trevanox {

namespace {
// The longest path Linux takes, less its terminating NUL.
constexpr std::size_t kFileNameMaxLength = 4095;
}  // namespace

RunDriver::RunDriver(TextScreen& screen, KeySource& keys, FileApi& files)
    : screen_(screen),
      keys_(keys),
      files_(files),
      editor_(screen, keys),
      home_(homeDirectory()),
      completer_(posixDirectoryLister(), home_) {}

KeyCode RunDriver::waitKey() {
  run_.escFlag = false;
  run_.lastKey = keys_.readKey();
  run_.escFlag = run_.lastKey == keys::kEsc;
  return run_.lastKey;
}

std::optional<std::string> RunDriver::promptFileName() {
  // Enter and Esc both accept the field. A long path scrolls in it.
  std::string field(layout::kFileNameWidth, ' ');
  FieldOptions options;
  options.width = layout::kFileNameWidth;
  options.maxLength = kFileNameMaxLength;
  options.completer = &completer_;
  editor_.editField(field, layout::kPromptRow, layout::kFileNameColumn, colors::kField, options);
  const std::string_view name = trimTrailingSpacesAndNuls(field);
  if (name.empty()) {
    return std::nullopt;
  }
  // From here on the name is spelled as the file system spells it.
  return expandHome(fileSystemName(name), home_);
}

void RunDriver::printNames(std::string_view text, int row, int column) {
  screen_.printAt(shownName(text), row, column);
}

RunDriver::Next RunDriver::dialogue() {
  layout::setColor(screen_, layout::kNormal);
  screen_.clearScreen();
  screen_.printAt(kTitle, layout::kTitleRow, layout::kTitleColumn);
  screen_.printAt(kCreditNotice, layout::kFooterRow, layout::kFooterColumn);
  screen_.printAt("Enter [path]FileName of your name list:  ", layout::kPromptRow,
                  layout::kReportPromptColumn);
  auto report = promptFileName();
  if (!report) {
    return Next::Exit;
  }
  run_.inputName = *report;

  screen_.clearScreen();
  screen_.printAt("Save your converted file as NAMCODE.NMF? (Y/n)", layout::kPromptRow,
                  layout::kListQuestionColumn);
  waitKey();
  if (run_.lastKey == 'N' || run_.lastKey == 'n') {
    screen_.clearScreen();
    screen_.printAt("Enter output filename:  ", layout::kPromptRow, layout::kListPromptColumn);
    auto list = promptFileName();
    if (!list) {
      return Next::Exit;
    }
    run_.outputName = *list;
  } else {
    run_.outputName = kDefaultListName;
  }

  // Never let the list overwrite the report.
  if (namesSameFile(run_.outputName, run_.inputName)) {
    return Next::Restart;
  }

  screen_.clearScreen();
  screen_.printAt("Choose the Genealogy Program used to generate your namelist:",
                  layout::kPromptRow, layout::kMenuColumn);
  screen_.printAt("1.  Family Roots (Quinsept)", layout::kMenuFamilyRootsRow, layout::kMenuColumn);
  screen_.printAt("2.  PAF", layout::kMenuPafRow, layout::kMenuColumn);
  screen_.printAt("press <Esc> to Quit", layout::kFooterRow, layout::kFooterColumn);
  waitKey();
  if (run_.escFlag) {
    return Next::Exit;
  }
  run_.formatKey = run_.lastKey;
  run_.formatName = layoutName(layoutForKey(run_.formatKey));

  screen_.clearScreen();
  screen_.printAt("Want to edit names which may not be ready for NAMCODE (y/N)?",
                  layout::kPromptRow, layout::kEditQuestionColumn);
  screen_.printAt("TREVANOX will stop and let you edit any names which are found to contain",
                  layout::kEditExplanationRow, layout::kEditQuestionColumn);
  screen_.printAt("the following items which aren't used to compute NAMCODE codes:",
                  layout::kEditExplanationRow + 1, layout::kEditQuestionColumn);
  screen_.printAt("a.  Spaces between characters", layout::kEditItemsRow, layout::kEditItemsColumn);
  screen_.printAt("b.  Parenthesis ()", layout::kEditItemsRow + 1, layout::kEditItemsColumn);
  screen_.printAt("c.  Question mark(s) (?)", layout::kEditItemsRow + 2, layout::kEditItemsColumn);
  screen_.printAt("d.  Caret (^ - used for footnotes in Family Roots)", layout::kEditItemsRow + 3,
                  layout::kEditItemsColumn);
  screen_.printAt("e.  Jr/Sr", layout::kEditItemsRow + 4, layout::kEditItemsColumn);
  screen_.printAt("f.  Slant (/)", layout::kEditItemsRow + 5, layout::kEditItemsColumn);
  waitKey();
  if (run_.escFlag) {
    return Next::Exit;
  }
  run_.editMode = run_.lastKey == 'Y' || run_.lastKey == 'y';
  return Next::Convert;
}

void RunDriver::convert() {
  screen_.clearScreen();
  screen_.setColor(23, 0);
  screen_.printAt("Standby...", 5, 12);
  screen_.setColor(7, 0);
  printNames("converting " + run_.inputName + " data from " + run_.formatName + " format to", 7,
             10);
  printNames("NAMCODE readable list as " + run_.outputName, 9, 10);
  keys_.refresh();

  CorrectionDialog dialog(screen_, keys_);
  const ConversionRequest request{run_.inputName, run_.outputName, layoutForKey(run_.formatKey),
                                  run_.editMode};
  const ConversionOutcome outcome = convertReport(request, error_, files_, &dialog);
  run_.outputWritten = outcome.outputWritten;
  run_.editMode = outcome.editMode;
}

void RunDriver::showFailure() {
  const std::string blank(67, ' ');
  for (int row = 11; row <= 18; ++row) {
    screen_.printAt(blank, row, 10);
  }
  printNames(error_.message(), 11, 10);
  screen_.printAt("Press any key to end.", 13, 10);
  waitKey();
}

RunOutcome RunDriver::run() {
  RunOutcome outcome;
  run_.savedCursor = screen_.saveCursor();
  screen_.hideCursor();

  Next next = Next::Restart;
  while (next == Next::Restart) {
    next = dialogue();
  }
  if (next == Next::Convert) {
    convert();
    if (error_.failed()) {
      showFailure();
      outcome.exitStatus = 1;
    } else if (run_.outputWritten) {
      CompanionHandoff handoff(screen_, keys_, [this] { return waitKey(); });
      outcome.startCompanion = handoff.offerCompanionStart();
    }
  }

  screen_.restoreCursor(run_.savedCursor);
  screen_.showCursor();
  screen_.clearScreen();
  keys_.refresh();
  return outcome;
}

}  // namespace trevanox
