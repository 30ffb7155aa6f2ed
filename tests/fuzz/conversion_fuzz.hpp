#pragma once

#include <cerrno>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "batch/name_batch.hpp"
#include "files/append_writer.hpp"
#include "files/line_reader.hpp"
#include "files/run_error.hpp"
#include "fuzz/fuzz_check.hpp"
#include "fuzz/memory_file_api.hpp"
#include "fuzz/report_lines.hpp"
#include "run/conversion.hpp"
#include "run/run_state.hpp"

namespace trevanox::fuzz {

// Keeps every name it is shown, and remembers them.
class RecordingCorrector : public NameCorrector {
 public:
  void correctName(NameBatch& batch, std::size_t index) override {
    shown.emplace_back(batch.name(index));
  }
  std::vector<std::string> shown;
};

// What NAMCODE does not use, as the user is told at the edit question.
inline bool holdsMarker(std::string_view name) {
  for (std::string_view marker : {" ", "(", "?", "^", "/", "Jr", "Sr"}) {
    if (name.find(marker) != std::string_view::npos) {
      return true;
    }
  }
  return false;
}

// The layout's rules: where a name sits in its line, what a name can never
// hold, and, where a line alone tells it, whether a line carries a name.
struct NameRules {
  bool (*placed)(std::string_view line, std::string_view name);
  bool (*wellFormed)(std::string_view name);
  bool (*carriesName)(std::string_view line) = nullptr;
};

// Input: a FilePlan header, one option byte (bit 0: correction on), then
// the report.
inline constexpr std::size_t kConversionHeaderSize = FilePlan::kHeaderSize + 1;

// Converts the report in memory through the real reader, batch and writer,
// then checks what every layout must give: a list of whole CR LF lines,
// each a non-empty name placed in a line of the report, in the report's
// order, one name at most per line, none lost; with correction on, exactly
// the names holding a marker are shown, and each once.
inline void fuzzConversion(const std::uint8_t* data, std::size_t size, KeyCode formatKey,
                           const NameRules& rules) {
  if (size < kConversionHeaderSize) {
    return;
  }
  const FilePlan plan = FilePlan::decode(data);
  const bool correction = (data[FilePlan::kHeaderSize] & 1) != 0;
  const std::string_view report(reinterpret_cast<const char*>(data) + kConversionHeaderSize,
                                size - kConversionHeaderSize);

  MemoryFileApi files(report, plan);
  RunError errors;
  RunState run;
  run.inputName = "report";
  run.outputName = "list";
  run.formatKey = formatKey;
  run.editMode = correction;
  RecordingCorrector corrector;
  {
    LineReader reader(errors, files);
    AppendWriter writer(errors, files);
    NameBatch batch(run, writer, &corrector);
    convertReport(run, reader, batch);
  }
  check(!files.anyOpen(), "a file was left open");
  if (files.failureFired()) {
    check(errors.action() == RunError::Action::Read && errors.code() == EIO,
          "a failed read is not recorded as such");
  } else {
    check(!errors.failed(), "a failure recorded when none happened");
  }

  const std::string& list = files.list();
  check(files.listCreated() == !list.empty(), "a list made without names");
  check(run.outputWritten == !list.empty(), "names written but not marked as written");
  check(list.empty() || list.ends_with("\r\n"), "the list does not end in CR LF");

  const std::vector<std::string_view> lines = splitReportLines(report);
  std::size_t nextLine = 0;
  std::size_t names = 0;
  std::size_t markedNames = 0;
  for (std::size_t start = 0; start < list.size();) {
    const std::size_t end = list.find("\r\n", start);
    const std::string_view name = std::string_view(list).substr(start, end - start);
    start = end + 2;
    check(!name.empty(), "an empty name in the list");
    check(name.find_first_of("\r\n") == std::string_view::npos, "a name holds a line end");
    check(rules.wellFormed(name), "a name breaks the layout's rules");
    while (nextLine < lines.size() && !rules.placed(lines[nextLine], name)) {
      ++nextLine;
    }
    check(nextLine < lines.size(), "a name that is in no later line of the report");
    ++nextLine;
    ++names;
    if (holdsMarker(name)) {
      ++markedNames;
    }
  }
  if (rules.carriesName != nullptr && !files.failureFired()) {
    std::size_t carried = 0;
    for (std::string_view line : lines) {
      carried += rules.carriesName(line) ? 1 : 0;
    }
    check(names == carried, "the list lost names or gained some");
  }
  if (correction) {
    for (const std::string& name : corrector.shown) {
      check(holdsMarker(name), "a name without a marker was shown for correction");
    }
    check(corrector.shown.size() == markedNames, "a name with a marker was not shown once");
  } else {
    check(corrector.shown.empty(), "a name was shown with correction off");
  }
}

}  // namespace trevanox::fuzz
