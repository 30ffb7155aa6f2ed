// The line reader over a report read in fuzz-chosen pieces: the lines it
// gives, each followed by the line end it stood before, give back the
// report's bytes; a reopened report gives the same lines again; a failing
// read ends the report with the lines before it intact; read through the
// decoding layer, a UTF-16 or marked report gives the lines of its text.
//
// Input: a FilePlan header, then the report.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "files/line_reader.hpp"
#include "files/utf16_report.hpp"
#include "fuzz/conversion_fuzz.hpp"
#include "fuzz/fuzz_check.hpp"
#include "fuzz/memory_file_api.hpp"

namespace trevanox::fuzz {
namespace {

struct Pass {
  std::vector<std::string> lines;  // those given with status 0
  bool failed = false;             // the pass ended on a failed read
};

Pass readAll(LineReader& reader, std::size_t reportSize, const MemoryFileApi& files) {
  Pass pass;
  ReadStatus status = 0;
  // Every line but the last one takes at least one byte of the report.
  for (std::size_t calls = 0; calls <= reportSize + 2; ++calls) {
    const bool firedBefore = files.failureFired();
    const std::string_view line = reader.readLine("report", status);
    if (status == -1) {
      check(line.empty(), "the call that ends the report gave a line");
      check(!reader.isOpen(), "the report is still open after its end");
      pass.failed = files.failureFired() && !firedBefore;
      return pass;
    }
    check(status == 0, "a status other than 0 and -1");
    pass.lines.emplace_back(line);
  }
  fail("the reader gave more lines than the report can hold");
}

// Walks the report alongside the lines: each line is the bytes at the
// current offset, followed by CR LF, CR or LF, or else it is the final
// piece: the rest of the report, cut at its first Ctrl-Z. Returns whether
// a final piece was seen; every line is checked.
bool walk(std::string_view report, const std::vector<std::string>& lines) {
  std::size_t offset = 0;
  bool finalSeen = false;
  for (const std::string& line : lines) {
    check(!finalSeen, "a line after the final piece");
    check(line.find_first_of("\r\n") == std::string::npos, "a line holds a line end");
    check(report.compare(offset, line.size(), line) == 0, "a line differs from the report");
    const std::size_t after = offset + line.size();
    if (after < report.size() && (report[after] == '\r' || report[after] == '\n')) {
      const bool crLf =
          report[after] == '\r' && after + 1 < report.size() && report[after + 1] == '\n';
      offset = after + (crLf ? 2 : 1);
      continue;
    }
    const std::string_view rest = report.substr(after);
    check(rest.find_first_of("\r\n") == std::string_view::npos,
          "a line stops short of its line end");
    check(rest.empty() || rest.front() == '\x1a', "the final piece stops short of the end");
    check(line.find('\x1a') == std::string::npos, "the final piece holds a Ctrl-Z");
    finalSeen = true;
    offset = report.size();
  }
  return finalSeen;
}

}  // namespace
}  // namespace trevanox::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace trevanox;
  using namespace trevanox::fuzz;
  if (size < FilePlan::kHeaderSize) {
    return 0;
  }
  const FilePlan plan = FilePlan::decode(data);
  const std::string_view report(reinterpret_cast<const char*>(data) + FilePlan::kHeaderSize,
                                size - FilePlan::kHeaderSize);
  MemoryFileApi files(report, plan);
  RunError errors;
  LineReader reader(errors, files);

  Pass first = readAll(reader, report.size(), files);
  const bool finalSeen = walk(report, first.lines);
  check(!files.anyOpen(), "the report was left open");
  if (first.failed) {
    // Only whole lines come before a failed read; it gives nothing itself.
    check(!finalSeen, "a final piece before a failed read");
    check(errors.failed() && errors.action() == RunError::Action::Read && errors.code() == EIO &&
              errors.path() == "report",
          "a failed read is not recorded as such");
    return 0;
  }
  check(!errors.failed(), "a failure recorded when none happened");
  check(finalSeen == !report.empty(), "the report does not end in a final piece");

  // After its end the report opens again from the start. A failure planned
  // for a later read may hit this pass; that is checked above.
  const Pass second = readAll(reader, report.size(), files);
  if (!second.failed) {
    check(second.lines == first.lines, "the reopened report gives other lines");
  } else {
    walk(report, second.lines);
  }
  check(!files.anyOpen(), "the reopened report was left open");

  // Through the layer that decodes UTF-16 and takes a byte-order mark off,
  // in the same pieces: the lines of the text as read, in UTF-8.
  if (plan.failingRead == 0) {
    const std::string seen = seenText(report);
    MemoryFileApi raw(report, plan);
    Utf16ReportApi decoding(raw);
    RunError decodedErrors;
    LineReader decodedReader(decodedErrors, decoding);
    const Pass decoded = readAll(decodedReader, std::max(report.size(), seen.size()), raw);
    MemoryFileApi plain(seen, FilePlan{});
    RunError plainErrors;
    LineReader plainReader(plainErrors, plain);
    const Pass expected = readAll(plainReader, seen.size(), plain);
    check(decoded.lines == expected.lines, "a decoded report gives other lines than its text");
    check(!decodedErrors.failed(), "a failure recorded when none happened");
  }
  return 0;
}
