#include "run/run_driver.hpp"

#include <algorithm>
#include <cerrno>

#include "batch/correction_dialog.hpp"
#include "batch/screen_layout.hpp"
#include "console/file_name_encoding.hpp"
#include "console/fit_text.hpp"
#include "console/trim.hpp"
#include "files/existing_list.hpp"
#include "files/forwarding_file_api.hpp"
#include "files/home_directory.hpp"
#include "files/same_file.hpp"
#include "run/companion_handoff.hpp"
#include "run/conversion.hpp"

namespace trevanox {

namespace {
// The longest path Linux takes, less its terminating NUL.
constexpr std::size_t kFileNameMaxLength = 4095;

// "3 names, 12 Dec 2026" for the file the list would replace.
std::optional<std::string> describedList(std::string_view name, FileApi& files) {
  const auto list = describeExistingList(name, files);
  if (!list) {
    return std::nullopt;
  }
  return existingListText(*list);
}
}  // namespace

// completer_ is built from home_, so home_ has to be declared before it in the class: members are
// initialised in declaration order, not in the order written here.
RunDriver::RunDriver(TextScreen& screen, KeySource& keys, FileApi& files)
    : screen_(screen),
      keys_(keys),
      files_(files),
      editor_(screen, keys),
      home_(homeDirectory()),
      completer_(posixDirectoryLister(), home_),
      reportStart_(files) {}

// The key is also left in run_.lastKey, which callers test after the call, so a second wait
// overwrites the first answer.
KeyCode RunDriver::waitKey() {
  run_.escFlag = false;
  // A paste is text for a field; it answers no question.
  do {
    run_.lastKey = keys_.readKey();
  } while (keys_.lastKeyPasted());
  run_.escFlag = run_.lastKey == keys::kEsc;
  return run_.lastKey;
}

// Starts from a blank field, for a name that is asked for once and not offered again.
std::optional<std::string> RunDriver::promptFileName() {
  std::string field;
  return promptFileName(field);
}

// The caller owns the field, so text typed in one call is there to be edited in the next. Only a
// field shorter than the visible width is padded; a longer path keeps its full length.
std::optional<std::string> RunDriver::promptFileName(std::string& field) {
  // Enter and Esc both accept the field. A long path scrolls in it.
  if (field.size() < layout::kFileNameWidth) {
    field.resize(layout::kFileNameWidth, ' ');
  }
  FieldOptions options;
  options.width = layout::kFileNameWidth;
  options.maxLength = kFileNameMaxLength;
  options.completer = &completer_;
  editor_.editField(field, layout::kPromptRow, layout::kFileNameColumn, colors::kField, options);
  // Takes the padding off again. The view points into field, which must not change until the name
  // has been converted below. A field of blanks gives nothing, which dialogue treats as quitting.
  const std::string_view name = trimTrailingSpacesAndNuls(field);
  if (name.empty()) {
    return std::nullopt;
  }
  // From here on the name is spelled as the file system spells it.
  return expandHome(fileSystemName(name), home_);
}

void RunDriver::printWithName(int row, int column, std::string_view before, std::string_view name,
                              std::string_view after) {
  // In the screen's code page first, so that one byte is one cell.
  screen_.printAt(lineWithName(before, shownName(name), after, column), row, column);
}

void RunDriver::showReplacedList(std::string_view list, int row, int column) {
  if (!replacedList_) {
    return;
  }
  const std::string after = " exists (" + *replacedList_ + "); it will be replaced.";
  const int length = static_cast<int>(shownName(list).size() + after.size());
  // Moved left rather than cut: the counts and the date are what it tells.
  const int from = std::clamp(TextScreen::kColumns + 1 - length, 1, column);
  printWithName(row, from, "", list, after);
}

// Asks until the report passes the check or the field is left blank. field lives outside the loop,
// so a refused name comes back for correction instead of being typed anew.
std::optional<std::string> RunDriver::promptReport() {
  std::string field;
  for (;;) {
    auto report = promptFileName(field);
    if (!report) {
      return report;
    }
    // Opened as the conversion will open it, which opens it once more.
    if (reportStart_.check(*report, error_, false)) {
      return report;
    }
    // Blanks the row up to the last column, or the tail of a longer earlier message would show
    // behind a shorter one. With 80 columns and text from column 3 that is 80 - 3 + 1 = 78 cells.
    screen_.printAt(std::string(TextScreen::kColumns - layout::kTextColumn + 1, ' '),
                    layout::kReportProblemRow, layout::kTextColumn);
    printWithName(layout::kReportProblemRow, layout::kTextColumn, error_.verb(), error_.path(),
                  ": " + error_.reasonText());
    // Cleared once shown: run judges the conversion by this same error_, so a refusal already
    // corrected must not linger in it.
    error_.reset();
  }
}

bool RunDriver::chooseFormat() {
  const auto guessed = guessedReportLayout(guess_);
  const std::string looksLike =
      guessed ? " looks like " + std::string(guessedLayoutPhrase(guess_)) + "." : "";
  for (;;) {
    screen_.clearScreen();
    screen_.printAt("Choose the Genealogy Program used to generate your namelist:",
                    layout::kPromptRow, layout::kMenuColumn);
    screen_.printAt("1.  Family Roots (Quinsept)", layout::kMenuFamilyRootsRow,
                    layout::kMenuColumn);
    screen_.printAt("2.  PAF", layout::kMenuPafRow, layout::kMenuColumn);
    screen_.printAt("3.  GEDCOM", layout::kMenuGedcomRow, layout::kMenuColumn);
    screen_.printAt("press <Esc> to Quit", layout::kFooterRow, layout::kFooterColumn);
    if (guessed) {
      printWithName(layout::kMenuGuessRow, layout::kMenuColumn, "", run_.inputName, looksLike);
    }
    if (listTyped_) {
      // The typed name's screen was cleared for this one as soon as it was
      // entered: here is where the user can read it.
      showReplacedList(run_.outputName, layout::kMenuListNoticeRow, layout::kMenuColumn);
    }
    waitKey();
    if (run_.escFlag) {
      return false;
    }
    const ReportLayout chosen = layoutForKey(run_.lastKey);
    if (!guessed || chosen == ReportLayout::None || chosen == *guessed) {
      break;
    }
    // Against a confident guess the user says so twice. The menu drawn
    // again clears the question.
    screen_.printAt("Read it as " + std::string(layoutName(chosen)) + " anyway (y/N)?",
                    layout::kMenuQuestionRow, layout::kMenuColumn);
    const KeyCode formatKey = run_.lastKey;
    waitKey();
    if (run_.lastKey == 'y' || run_.lastKey == 'Y') {
      run_.lastKey = formatKey;
      break;
    }
  }
  run_.formatKey = run_.lastKey;
  run_.formatName = layoutName(layoutForKey(run_.formatKey));
  return true;
}

RunDriver::Next RunDriver::dialogue() {
  layout::setColor(screen_, layout::kNormal);
  screen_.clearScreen();
  screen_.printAt(kTitle, layout::kTitleRow, layout::kTitleColumn);
  screen_.printAt(kCreditNotice, layout::kFooterRow, layout::kFooterColumn);
  screen_.printAt("Enter [path]FileName of your name list:  ", layout::kPromptRow,
                  layout::kReportPromptColumn);
  reportStart_.release();
  auto report = promptReport();
  if (!report) {
    return Next::Exit;
  }
  run_.inputName = *report;
  guess_ = guessLayout(reportStart_.bytes(), reportStart_.whole());

  screen_.clearScreen();
  screen_.printAt("Save your converted file as NAMCODE.NMF? (Y/n)", layout::kPromptRow,
                  layout::kListQuestionColumn);
  // Told, not asked: Enter still replaces it, as re-runs expect.
  replacedList_ = describedList(kDefaultListName, files_);
  listTyped_ = false;
  showReplacedList(kDefaultListName, layout::kListNoticeRow, layout::kListNoticeColumn);
  waitKey();
  if (run_.lastKey == 'N' || run_.lastKey == 'n') {
    screen_.clearScreen();
    screen_.printAt("Enter output filename:  ", layout::kPromptRow, layout::kListPromptColumn);
    auto list = promptFileName();
    if (!list) {
      return Next::Exit;
    }
    run_.outputName = *list;
    replacedList_ = describedList(run_.outputName, files_);
    listTyped_ = true;
  } else {
    run_.outputName = kDefaultListName;
  }

  // Never let the list overwrite the report.
  if (namesSameFile(run_.outputName, run_.inputName)) {
    return Next::Restart;
  }

  if (!chooseFormat()) {
    return Next::Exit;
  }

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
  screen_.printAt("g.  Names spelled from letters NAMCODE's code page lacks",
                  layout::kEditItemsRow + 6, layout::kEditItemsColumn);
  waitKey();
  if (run_.escFlag) {
    return Next::Exit;
  }
  run_.editMode = run_.lastKey == 'Y' || run_.lastKey == 'y';
  return Next::Convert;
}

void RunDriver::convert() {
  screen_.clearScreen();
  layout::setColor(screen_, layout::kBlinking);
  screen_.printAt("Standby...", layout::kStandbyRow, layout::kStandbyColumn);
  layout::setColor(screen_, layout::kNormal);
  printWithName(layout::kConvertingRow, layout::kTextColumn, "converting ", run_.inputName,
                " data from " + run_.formatName + " format to");
  printWithName(layout::kListNameRow, layout::kTextColumn, "NAMCODE readable list as ",
                run_.outputName, "");
  keys_.refresh();

  CorrectionDialog dialog(screen_, keys_);
  // The report's reads wake for a continue after Ctrl-Z (and a stalled FIFO
  // read is interrupted by it): the screen comes back at once, not at the
  // next stop.
  class RedrawingReads : public ForwardingFileApi {
   public:
    RedrawingReads(FileApi& files, KeySource& keys) : ForwardingFileApi(files), keys_(keys) {}
    ssize_t read(int fd, void* buffer, std::size_t count) override {
      const ssize_t got = files_.read(fd, buffer, count);
      const int error = errno;  // the reader looks at it after the drawing
      keys_.redrawIfResumed();
      errno = error;
      return got;
    }

   private:
    KeySource& keys_;
  } files(files_, keys_);
  const ConversionRequest request{.reportName = run_.inputName,
                                  .listName = run_.outputName,
                                  .layout = layoutForKey(run_.formatKey),
                                  .correct = run_.editMode,
                                  .durable = true};
  const ConversionOutcome outcome = convertReport(request, error_, files, &dialog);
  // The conversion has the report open by now, or never will.
  reportStart_.release();
  run_.outputWritten = outcome.outputWritten;
  run_.editMode = outcome.editMode;
  namesFound_ = outcome.namesFound;
  converted_ = outcome;
}

void RunDriver::showSummary(int row, int column) {
  // A long summary goes on every other row, as the screens are spaced.
  std::vector<std::string> rows = summaryRows(converted_, shownName(run_.outputName), column);
  if (converted_.leftoverCount != 0) {
    rows.push_back(leftoverRow(converted_, shownName(converted_.leftoverName), column));
  }
  for (std::size_t i = 0; i < rows.size(); ++i) {
    screen_.printAt(rows[i], row + 2 * static_cast<int>(i), column);
  }
}

void RunDriver::showEnd(std::string_view before, std::string_view name, std::string_view after,
                        bool withSummary, std::string_view below) {
  // Whatever the correction dialog left below the conversion lines goes.
  const std::string blank(TextScreen::kColumns - layout::kTextColumn + 1, ' ');
  for (int row = layout::kMessageFirstWipedRow; row <= layout::kMessageLastWipedRow; ++row) {
    screen_.printAt(blank, row, layout::kTextColumn);
  }
  printWithName(layout::kMessageRow, layout::kTextColumn, before, name, after);
  if (!below.empty()) {
    printWithName(layout::kMessageRow + 1, layout::kTextColumn, "", below, "");
  }
  screen_.printAt("Press any key to end.", layout::kPressAnyKeyRow, layout::kTextColumn);
  if (withSummary) {
    showSummary(layout::kEndSummaryRow, layout::kTextColumn);
  }
  // A held Enter, a second press or keys typed during the conversion must
  // not take the message away before it can be read.
  keys_.refresh();
  keys_.discardHeldKey();
  waitKey();
}

void RunDriver::showFailure() {
  const std::string whole = ": " + error_.reasonText();
  const std::string notes = error_.notesText();
  const std::size_t width = TextScreen::kColumns - layout::kTextColumn + 1;
  if (notes.empty() ||
      error_.verb().size() + shownName(error_.path()).size() + whole.size() <= width) {
    showEnd(error_.verb(), error_.path(), whole);
    return;
  }
  // Too long for one row: the notes go below, so that the list's name and
  // the cause stay whole.
  showEnd(error_.verb(), error_.path(), ": " + error_.causeText() + ";", false, notes);
}

// Picks the reason for an empty result. Without a format nothing was read, so that is tested
// first; then names that were found but all dropped; otherwise the layout did not fit, as in "No
// names found in SMITH.TXT read as PAF; no list written."
void RunDriver::showNoNames() {
  std::string after;
  // Short, so that most report names fit whole on the line.
  if (run_.formatName.empty()) {
    after = ": no format chosen";
  } else if (namesFound_) {
    after = ": every name dropped";
  } else {
    after = " read as " + run_.formatName;
  }
  after += "; no list written.";
  // Names the user dropped are part of what the run did.
  showEnd("No names found in ", run_.inputName, after, namesFound_);
}

RunOutcome RunDriver::run() {
  RunOutcome outcome;
  run_.savedCursor = screen_.saveCursor();
  screen_.hideCursor();

  for (;;) {
    Next next = Next::Restart;
    while (next == Next::Restart) {
      next = dialogue();
    }
    // Quitting the dialogue leaves outcome as it was created and still passes through the screen
    // clean-up below.
    if (next != Next::Convert) {
      break;
    }
    convert();
    // Has to be tested before failed(), whose branch would end the run with a failure message.
    if (error_.reason() == RunError::Reason::IsTheReport) {
      // The list name leads to the report: nothing was made, and the
      // dialogue starts again as for equal names.
      error_.reset();
      continue;
    }
    if (error_.failed()) {
      showFailure();
      outcome.exitStatus = 1;
    } else if (!run_.outputWritten) {
      showNoNames();
      outcome.exitStatus = 1;
    } else {
      showSummary(layout::kCompletionSummaryRow, layout::kCompletionColumn);
      // Keys for the handoff go through waitKey too, so a paste cannot answer its question.
      CompanionHandoff handoff(screen_, keys_, [this] { return waitKey(); });
      outcome.startCompanion = handoff.offerCompanionStart();
    }
    break;
  }

  // Every break from the loop ends here. NAMCODE is not started yet: the caller does that from the
  // outcome, once the terminal has been given back.
  screen_.restoreCursor(run_.savedCursor);
  screen_.showCursor();
  screen_.clearScreen();
  keys_.refresh();
  return outcome;
}

}  // namespace trevanox
