#pragma once

#include <sys/stat.h>

#include <string>
#include <string_view>

namespace trevanox {

// What a list name leads to, and so how the list is written there.
struct ListTarget {
  enum class Kind {
    New,      // nothing there yet: a new file at `path`
    Regular,  // an existing file at `path`, replaced whole by a rename
    Other,    // a FIFO, a device, a directory: opened and written as it is
    Failed,   // the name cannot lead anywhere; `error` says why
  };
  Kind kind = Kind::Failed;
  // New and Regular: the file a rename makes or replaces, symlinks followed,
  // so that a symlinked list stays a symlink. Other: the name as given.
  std::string path;
  struct stat info {};  // Regular and Other
  int error = 0;        // Failed
  // Other: the program's own descriptor the name leads to (/dev/stdout),
  // written through a copy of it; -1 for any other file.
  int descriptor = -1;
};

ListTarget findListTarget(std::string_view name);

// Why no list can be made where `name` leads, as an errno value, or 0 when
// it can: asked before a run reads any name, so that nobody corrects names
// for a list that could never be made. A FIFO or device is not opened here.
int listCreationProblem(std::string_view name);

// A name for the list's unfinished file, in the same directory as `target`
// so that the rename stays on one file system; `attempt` varies it. The
// user who finds one left (only SIGKILL can leave one) sees whose it is:
// "NAMCODE.NMF.trevanox-Xy12Ab.tmp".
std::string temporaryNameFor(std::string_view target, unsigned attempt);

}  // namespace trevanox
