#pragma once

#include <string>

#include "batch/name_batch.hpp"
#include "console/keys.hpp"
#include "files/file_api.hpp"
#include "files/run_error.hpp"

namespace trevanox {

inline constexpr KeyCode kFamilyRootsKey = '1';
inline constexpr KeyCode kPafKey = '2';

// The layout of a report; None reads nothing (a key other than the menu's).
enum class ReportLayout { None, FamilyRoots, Paf };

ReportLayout layoutForKey(KeyCode formatKey);

struct ConversionRequest {
  std::string reportName;
  std::string listName;
  ReportLayout layout = ReportLayout::None;
  bool correct = false;  // flagged names stop at the corrector
};

struct ConversionOutcome {
  bool outputWritten = false;  // names were handed to the list
  bool editMode = false;       // correction was still on at the end
};

// One conversion, the same for the screens, the command line, the tests and
// the benchmark: empties a batch, runs the reader of the layout over the
// report and closes the batch, which writes the rest and closes the list.
// The first file failure is recorded in errors. Without a corrector no name
// stops, whatever the request says.
ConversionOutcome convertReport(const ConversionRequest& request, RunError& errors,
                                FileApi& files = posixFileApi(),
                                NameCorrector* corrector = nullptr);

}  // namespace trevanox
