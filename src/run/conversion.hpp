#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "batch/name_batch.hpp"
#include "console/keys.hpp"
#include "files/file_api.hpp"
#include "files/run_error.hpp"
#include "readers/layout_guess.hpp"
#include "run/flagged_output.hpp"
#include "text/grouped_number.hpp"

namespace trevanox {

inline constexpr KeyCode kFamilyRootsKey = '1';
inline constexpr KeyCode kPafKey = '2';
inline constexpr KeyCode kGedcomKey = '3';

// The layout of a report; None reads nothing (a key other than the menu's).
enum class ReportLayout { None, FamilyRoots, Paf, Gedcom };

ReportLayout layoutForKey(KeyCode formatKey);
// "Family Roots", "PAF", "GEDCOM", or empty for None.
std::string_view layoutName(ReportLayout layout);

// The layout a confident guess names, where this program reads it.
std::optional<ReportLayout> guessedReportLayout(GuessedLayout guess);

struct ConversionRequest {
  std::string reportName;
  std::string listName;
  ReportLayout layout = ReportLayout::None;
  bool correct = false;  // flagged names stop at the corrector
  // A FIFO report: wait for its writer (the command line) or refuse one that
  // no process writes (the screens, which read no key while converting).
  bool waitForWriter = false;
  // The list is synced to disk before it is named (the screens: it may hold
  // typed corrections); the command line's can be made again from the report.
  bool durable = false;
};

struct ConversionOutcome {
  bool outputWritten = false;  // names were handed to the list
  bool editMode = false;       // correction was still on at the end
  bool namesFound = false;     // the report gave names, even if correction dropped them all
  std::size_t namesWritten = 0;
  std::size_t namesCorrected = 0;
  std::size_t namesDropped = 0;
  // Of those, the ones given the answer of an earlier stop for the same name.
  std::size_t namesCorrectedAsBefore = 0;
  std::size_t namesDroppedAsBefore = 0;
  std::vector<std::string> unspellableNames;  // dropped: code page 437 spells none of it
  std::size_t unspellableCount = 0;           // of which the first few are named above
  std::size_t personsWithoutSurname = 0;      // GEDCOM individuals that gave no name
  std::string unknownEncoding;                // a CHAR of no known encoding, read as Windows-1252
  // Files of the list's temporary names an earlier run left beside it, and
  // the one's name (or their names' pattern) as the user reaches it.
  std::size_t leftoverCount = 0;
  std::string leftoverName;
};

// What a run did, in one line: "1,204 names written to NAMCODE.NMF; 37
// corrected, 12 of them as before, 2 dropped." (a count "of them as before"
// only when names were given an earlier stop's answer). The parts before
// and after the list's name are there for a screen that shortens the name.
// Counts grouped as `grouping` says (-v: the locale's).
std::string runSummary(const ConversionOutcome& outcome, std::string_view listName,
                       const DigitGrouping& grouping = fixedGrouping());
std::string summaryBeforeName(const ConversionOutcome& outcome, const DigitGrouping& grouping);
std::string summaryAfterName(const ConversionOutcome& outcome, const DigitGrouping& grouping);
// The same for a screen, from `column` to column 80, grouped with commas in
// every locale as the screens' other texts are fixed: one row, the list's
// name (as the screen shows it) shortened in its middle where needed; when
// the counts of names answered as before leave no room for the name, the
// counts go on rows of their own.
std::vector<std::string> summaryRows(const ConversionOutcome& outcome, std::string_view shownName,
                                     int column);
// "NAMCODE.NMF.trevanox-Xy12Ab.tmp is left from an earlier run." or "3
// files NAMCODE.NMF.trevanox-*.tmp are left from earlier runs.", said once
// where the run found such files beside its list (and left them); empty
// when it found none; the row from `column` for the screens, the name
// shortened where needed.
std::string leftoverNotice(const ConversionOutcome& outcome, std::string_view shownName,
                           const DigitGrouping& grouping = fixedGrouping());
std::string leftoverRow(const ConversionOutcome& outcome, std::string_view shownName, int column);

// One conversion, the same for the screens, the command line, the tests and
// the benchmark: empties a batch, runs the reader of the layout over the
// report and closes the batch, which writes the rest and closes the list.
// The first file failure is recorded in errors; after one the run ends at
// once and no list is made (an existing one stays as it was). A list name
// that leads to the open report is recorded as RunError::Reason::IsTheReport.
// Without a corrector no name stops, whatever the request says.
ConversionOutcome convertReport(const ConversionRequest& request, RunError& errors,
                                FileApi& files = posixFileApi(),
                                NameCorrector* corrector = nullptr);

// Reads the report as convertReport does but writes no list: each name that
// correction would stop at goes to flagged, with the number of the report
// line it stands on (1-based; CR LF, CR and LF each end a line; for GEDCOM
// the line of its NAME). Returns how
// many names the report gave, flagged or not.
std::size_t previewFlaggedNames(
    const ConversionRequest& request, RunError& errors, FileApi& files,
    const std::function<void(std::size_t line, std::string_view name)>& flagged);
// The same, the names written as the command line prints them.
std::size_t previewFlaggedNames(const ConversionRequest& request, RunError& errors, FileApi& files,
                                FlaggedOutput& flagged);

}  // namespace trevanox
