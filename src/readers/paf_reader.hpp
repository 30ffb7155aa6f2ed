#pragma once

#include <string>
#include <string_view>

#include "batch/name_batch.hpp"
#include "files/line_reader.hpp"

namespace trevanox {

// A PAF name list: a lead-in up to the first line with a dash in column 1,
// dash blocks (a line starting with a dash after its leading blanks, up to
// the next line with a dash in column 1) skipped, and name lines whose name
// ends at the first two spaces in a row. The first blank line ends it.
class PafReader {
 public:
  PafReader(LineReader& reader, std::string_view inputName)
      : reader_(reader), inputName_(inputName) {}

  void readPaf(NameBatch& batch);

  // Reads lines until one with a dash in column 1; false at the report's end.
  bool skipToDashLine();

 private:
  LineReader& reader_;
  std::string_view inputName_;
  ReadStatus status_ = 0;
};

// The name of a PAF name line, leading blanks already removed.
std::string_view pafName(std::string_view trimmedLine);

}  // namespace trevanox
