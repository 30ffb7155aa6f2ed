#pragma once

#include <array>
#include <cstddef>

#include "console/text_screen.hpp"

// Where the screens put what they show, and in what colour. Rows and
// columns are 1-based, as printAt takes them. Screens that share rows (the
// conversion screen, the correction dialog below it, the messages and the
// completion prompt that replace the dialog) take them from here, so that a
// wipe covers what the other screen drew.
namespace trevanox::layout {

// Colours as setColor takes them: foreground (16 and up blink), background.
struct Color {
  int foreground;
  int background;
};
inline constexpr Color kNormal{7, 0};     // light grey on black
inline constexpr Color kBlinking{23, 0};  // light grey on black, blinking
inline constexpr Color kDark{0, 0};       // black on black: a cleared screen stays dark

inline void setColor(TextScreen& screen, Color color) {
  screen.setColor(color.foreground, color.background);
}

// The dialogue: each screen asks on row 5.
inline constexpr int kPromptRow = 5;
inline constexpr int kTitleRow = 2;
inline constexpr int kTitleColumn = 30;
inline constexpr int kFooterRow = 24;  // the credit notice, "press <Esc> to Quit"
inline constexpr int kFooterColumn = 20;
// The name prompts end just left of the field they ask for.
inline constexpr int kReportPromptColumn = 1;
inline constexpr int kListQuestionColumn = 15;
inline constexpr int kListPromptColumn = 20;
inline constexpr int kFileNameColumn = 44;
// Why a report named at the title screen cannot be read.
inline constexpr int kReportProblemRow = 7;
inline constexpr std::size_t kFileNameWidth = 36;
// That the list named will replace a file, under the question for the
// default name, and on the menu for a typed one (the menu clears the screen
// right after the name is typed).
inline constexpr int kListNoticeRow = 7;
inline constexpr int kListNoticeColumn = 15;
// The format menu.
inline constexpr int kMenuColumn = 10;
inline constexpr int kMenuFamilyRootsRow = 8;
inline constexpr int kMenuPafRow = 10;
inline constexpr int kMenuGedcomRow = 12;
// Which layout the report looks like, and below it, on a row of its own so
// that the report's name keeps the hint's whole line, the question against it.
inline constexpr int kMenuGuessRow = 14;
inline constexpr int kMenuQuestionRow = 16;
inline constexpr int kMenuListNoticeRow = 18;
// The edit question: two lines of explanation, then one item a row.
inline constexpr int kEditQuestionColumn = 5;
inline constexpr int kEditExplanationRow = 7;
inline constexpr int kEditItemsRow = 10;
inline constexpr int kEditItemsColumn = 10;

// The conversion screen.
inline constexpr int kStandbyRow = 5;
inline constexpr int kStandbyColumn = 12;
inline constexpr int kConvertingRow = 7;
inline constexpr int kListNameRow = 9;
inline constexpr int kTextColumn = 10;

// The correction dialog, below the conversion screen's lines. Its help
// lines stay up for the rest of the conversion.
inline constexpr int kEditingKeyRow = 12;
inline constexpr int kArrowsHelpRow = 14;
inline constexpr int kEnterEscHelpRow = 16;
inline constexpr std::array<int, 3> kCorrectionHelpRows = {kEditingKeyRow, kArrowsHelpRow,
                                                           kEnterEscHelpRow};
// The longest help line, "Press <ENTER> ... Edit mode".
inline constexpr std::size_t kCorrectionHelpWidth = 67;
inline constexpr int kCorrectingRow = 18;
inline constexpr int kCorrectingLabelColumn = 15;
inline constexpr int kCorrectingFieldColumn = 28;
// Where the stop is in the report; wiped with the field.
inline constexpr int kProgressRow = 20;
// The name as the report spells it, under the field so that a slip shows
// against it, and what made it stop; wiped with the field.
inline constexpr int kReadRow = 22;
inline constexpr int kStopReasonRow = 23;
inline constexpr std::array<int, 4> kStopWipedRows = {kCorrectingRow, kProgressRow, kReadRow,
                                                      kStopReasonRow};

// What ends a run in place of the completion prompt: a message and the key
// to end, over whatever the correction dialog left (rows wiped to their end).
inline constexpr int kMessageRow = 11;
inline constexpr int kPressAnyKeyRow = 13;
inline constexpr int kMessageFirstWipedRow = kMessageRow;
inline constexpr int kMessageLastWipedRow = kCorrectingRow;
// What the run wrote, corrected and dropped, below the message.
inline constexpr int kEndSummaryRow = 15;

// The completion prompt, over the correction dialog's help lines.
inline constexpr int kCompletionRow = 11;
inline constexpr int kCompletionColumn = 15;
// What accepting starts, on the wiped help row between the prompt and the
// summary (which may take rows 13, 15 and 17).
inline constexpr int kCompletionStartsRow = 12;
inline constexpr int kCompletionSummaryRow = 13;

}  // namespace trevanox::layout
