#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace trevanox {

// A descriptor that closes itself.
class OwnedDescriptor {
 public:
  OwnedDescriptor() = default;
  explicit OwnedDescriptor(int fd) : fd_(fd) {}
  ~OwnedDescriptor();
  OwnedDescriptor(OwnedDescriptor&& other) noexcept : fd_(other.release()) {}
  OwnedDescriptor& operator=(OwnedDescriptor&& other) noexcept;
  int get() const { return fd_; }
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_ = -1;
};

// What a list name leads to, and so how the list is written there.
struct ListTarget {
  enum class Kind {
    New,      // nothing there yet: a new file `entry` in `directory`
    Regular,  // an existing file `entry` in `directory`, replaced whole
    Other,    // a FIFO, a device, a directory: opened and written as it is
    Failed,   // the name cannot lead anywhere; `error` says why
  };
  // How an existing list is replaced once the new one is finished.
  enum class Replace {
    ByRename,  // renamed over it: the usual way
    // The finished list is copied into it: a rename would be refused (a
    // sticky directory the user owns neither of, a directory that is
    // append-only or immutable, a list mounted over a name).
    InPlace,
  };
  Kind kind = Kind::Failed;
  // Other: the name as given.
  std::string path;
  // New and Regular: the list's directory, open, and its name there, symlinks
  // followed, so that a symlinked list stays a symlink. Resolved through
  // descriptors, so no path length limits which list can be replaced.
  OwnedDescriptor directory;
  std::string entry;
  // A name that reaches the directory from here (for messages), ending in
  // its slash, or empty for the current directory.
  std::string directoryShown;
  struct stat info {};  // Regular and Other
  Replace replace = Replace::ByRename;
  int error = 0;  // Failed
  // Other: the program's own descriptor the name leads to (/dev/stdout),
  // written through a copy of it; -1 for any other file.
  int descriptor = -1;
};

ListTarget findListTarget(std::string_view name);

// Why the list where `target` leads can be neither replaced nor made, as far
// as the list itself tells (whether its directory takes a new file is found
// by making one), or nothing. A FIFO or device is not opened here.
struct ListProblem {
  enum class Kind { None, System, AppendOnly, Immutable };
  Kind kind = Kind::None;
  int error = 0;  // System: the errno value
  explicit operator bool() const { return kind != Kind::None; }
};
ListProblem listCreationProblem(const ListTarget& target);

// A name for the list's unfinished file, in the same directory as the list,
// so that the rename stays on one file system; `attempt` varies it. The
// user who finds one left sees whose it is: "NAMCODE.NMF.trevanox-Xy12Ab.tmp".
std::string temporaryNameFor(std::string_view entry, unsigned attempt);
// "NAMCODE.NMF.trevanox-*.tmp": what those names look like, for a message.
std::string temporaryPatternFor(std::string_view entry);
// True when `name` is one that temporaryNameFor(entry, ...) gives.
bool isTemporaryNameFor(std::string_view entry, std::string_view name);

// Files of the list's temporary names found in its directory: what a run
// killed while it renamed its list (or, on a file system without unnamed
// files, at any time) left there.
struct TemporaryLeftovers {
  std::size_t count = 0;
  std::string first;  // the first one's name in the directory
};
TemporaryLeftovers temporaryLeftoversIn(int directory, std::string_view entry);

}  // namespace trevanox
