#pragma once

#include <string>

namespace trevanox {

// The run variables the batch reads and sets while it writes the list.
struct ListState {
  std::string outputName;  // list file name
  std::string lineEnd = "\r\n";
  bool editMode = false;       // flagged names stop for correction
  bool outputWritten = false;  // set by the first flush of the batch
};

}  // namespace trevanox
