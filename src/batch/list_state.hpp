#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace trevanox {

// The run variables the batch reads and sets while it writes the list.
struct ListState {
  std::string outputName;  // list file name
  std::string lineEnd = "\r\n";
  bool editMode = false;       // flagged names stop for correction
  bool outputWritten = false;  // set by the first flush of the batch
  // What the run did, for its summary.
  std::size_t namesWritten = 0;
  std::size_t namesCorrected = 0;  // their text changed by the user
  std::size_t namesDropped = 0;
  // Of those, the ones given the answer of an earlier stop for the same name.
  std::size_t namesCorrectedAsBefore = 0;
  std::size_t namesDroppedAsBefore = 0;
  // Read from the report, for what the command line's -v tells: the names
  // (in UTF-8) that code page 437 could not spell at all, and a GEDCOM CHAR
  // value of no known encoding.
  std::vector<std::string> unspellableNames;  // the first kUnspellableNamesKept
  static constexpr std::size_t kUnspellableNamesKept = 100;
  static constexpr std::size_t kUnspellableNameBytes = 200;
  std::size_t unspellableCount = 0;       // all of them
  std::size_t personsWithoutSurname = 0;  // GEDCOM individuals that gave no name
  std::string unknownEncoding;
};

}  // namespace trevanox
