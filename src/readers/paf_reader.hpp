#pragma once

#include <string_view>

#include "console/trim.hpp"
#include "files/line_reader.hpp"

namespace trevanox {

// The name of a PAF name line, leading blanks already removed.
std::string_view pafName(std::string_view trimmedLine);

// A PAF name list: a lead-in up to the first line with a dash in column 1,
// dash blocks (a line starting with a dash after its leading blanks, up to
// the next line with a dash in column 1) skipped, and name lines whose name
// ends at the first two spaces in a row. The first blank line ends it.
// Lines is a LineReader, or what gives lines as it does.
template <class Lines = LineReader>
class PafReader {
 public:
  PafReader(Lines& reader, std::string_view inputName) : reader_(reader), inputName_(inputName) {}

  // Every name goes to batch.addName.
  template <class Names>
  void readPaf(Names& batch) {
    status_ = 0;
    if (!skipToDashLine()) {
      return;
    }
    do {
      const std::string_view trimmed =
          trimLeadingSpacesAndNuls(reader_.readLine(inputName_, status_));
      if (trimmed.empty()) {
        break;  // the end line
      }
      if (trimmed.front() == '-') {
        if (!skipToDashLine()) {
          return;
        }
      } else {
        batch.addName(pafName(trimmed));
      }
    } while (status_ != -1);
  }

  // Reads lines until one with a dash in column 1; false at the report's end.
  bool skipToDashLine() {
    do {
      const std::string_view line = reader_.readLine(inputName_, status_);
      if (!line.empty() && line.front() == '-') {
        return true;
      }
    } while (status_ != -1);
    return false;
  }

 private:
  Lines& reader_;
  std::string_view inputName_;
  ReadStatus status_ = 0;
};

}  // namespace trevanox
