#pragma once

#include <string_view>
#include <vector>

namespace trevanox::fuzz {

// The lines of a report, split without the line reader: CR LF, a lone CR
// and a lone LF each end a line; the text after the last line end is one
// more line, cut at its first Ctrl-Z (26). An empty report has no lines.
inline std::vector<std::string_view> splitReportLines(std::string_view report) {
  std::vector<std::string_view> lines;
  if (report.empty()) {
    return lines;
  }
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = report.find_first_of("\r\n", start);
    if (end == std::string_view::npos) {
      std::string_view last = report.substr(start);
      lines.push_back(last.substr(0, last.find('\x1a')));
      return lines;
    }
    lines.push_back(report.substr(start, end - start));
    start = end + 1;
    if (report[end] == '\r' && start < report.size() && report[start] == '\n') {
      ++start;
    }
  }
}

}  // namespace trevanox::fuzz
