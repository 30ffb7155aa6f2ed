#pragma once

#include <string>

#include "console/keys.hpp"
#include "console/text_screen.hpp"

namespace trevanox {

// The variables of one run, owned by the run driver and lent by reference
// to the parts that read or set them.
struct RunState {
  CursorState savedCursor;
  // File names as the file system spells them (the typed name in the
  // locale's encoding, trailing blanks removed, "~/" expanded).
  std::string inputName;   // report file name
  std::string outputName;  // list file name
  KeyCode lastKey = keys::kNone;
  bool escFlag = false;
  KeyCode formatKey = keys::kNone;
  std::string formatName;
  bool editMode = false;
  bool outputWritten = false;  // set by the first flush of the batch
};

}  // namespace trevanox
