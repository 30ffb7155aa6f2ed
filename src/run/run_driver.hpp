#pragma once

#include <optional>
#include <string>

#include "console/field_editor.hpp"
#include "console/key_source.hpp"
#include "console/text_screen.hpp"
#include "files/file_api.hpp"
#include "files/path_completion.hpp"
#include "files/report_start.hpp"
#include "files/run_error.hpp"
#include "readers/layout_guess.hpp"
#include "run/conversion.hpp"
#include "run/run_state.hpp"

namespace trevanox {

inline constexpr std::string_view kTitle = "T R E V A N O X  1.02";
inline constexpr std::string_view kCreditNotice = "Name list converter for NAMCODE";
inline constexpr std::string_view kDefaultListName = "NAMCODE.NMF";

struct RunOutcome {
  int exitStatus = 0;
  // Start NAMCODE once the terminal has been given back.
  bool startCompanion = false;
};

// One run: the dialogue, the conversion and the completion stage, always
// ending with the cursor as found, shown, and the screen cleared.
class RunDriver {
 public:
  RunDriver(TextScreen& screen, KeySource& keys, FileApi& files = posixFileApi());

  RunOutcome run();

  // Blocks for one key and keeps it as the run's last key.
  KeyCode waitKey();

  const RunState& state() const { return run_; }
  const RunError& error() const { return error_; }

 private:
  enum class Next { Restart, Convert, Exit };

  Next dialogue();
  // The typed name as the file system spells it; nothing when left empty.
  // `field` holds what was typed, and what to edit again.
  std::optional<std::string> promptFileName(std::string& field);
  std::optional<std::string> promptFileName();
  // The report's name until it names a report the conversion can read; a
  // reason on the title screen for each that it cannot. Nothing: left empty.
  std::optional<std::string> promptReport();
  // The format menu until a layout is chosen (one against the guess only on
  // a y to the second question); false on Esc.
  bool chooseFormat();
  void convert();
  // A text that holds a file-system name: the name in the screen's code
  // page, shortened in its middle so that the line ends by column 80.
  void printWithName(int row, int column, std::string_view before, std::string_view name,
                     std::string_view after);
  // That the list will replace a file, when it will: the line from `column`
  // or, where it would pass column 80, as far left as it must go.
  void showReplacedList(std::string_view list, int row, int column);
  // A message at (11, 10) that waits for a key: the run ends with it;
  // `below` (a file-system text) on the row under it, where not empty.
  void showEnd(std::string_view before, std::string_view name, std::string_view after,
               bool withSummary = false, std::string_view below = {});
  // What the run wrote, corrected and dropped.
  void showSummary(int row, int column);
  void showFailure();
  void showNoNames();

  TextScreen& screen_;
  KeySource& keys_;
  FileApi& files_;
  FieldEditor editor_;
  std::string home_;
  PathCompleter completer_;
  RunState run_;
  RunError error_;
  ReportStart reportStart_;
  GuessedLayout guess_ = GuessedLayout::Unknown;
  // The file the list will replace, told as "3 names, 12 Dec 2026".
  std::optional<std::string> replacedList_;
  bool listTyped_ = false;   // at "Enter output filename:"
  bool namesFound_ = false;  // the report gave names (correction may have dropped them all)
  ConversionOutcome converted_;
};

}  // namespace trevanox
