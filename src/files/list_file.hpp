#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "files/file_api.hpp"
#include "files/list_target.hpp"
#include "files/run_error.hpp"
#include "files/same_file.hpp"

namespace trevanox {

// The list file from its creation to its end. A list that is (or is to be)
// a regular file is written whole or not at all: into a new file beside
// it, which the commit renames over the list only when the run's record
// holds no failure, and removes otherwise (a fatal signal removes it too).
// A FIFO or a device is opened and written as it is. Failures go into the
// RunError under the list's name as given.
class ListFile {
 public:
  explicit ListFile(RunError& errors, FileApi& files = posixFileApi());
  // A file still open here belongs to a run that did not finish.
  ~ListFile();
  ListFile(const ListFile&) = delete;
  ListFile& operator=(const ListFile&) = delete;

  // The list is never to reach this file (the open report). False, with
  // the failure recorded, when listName reaches it already.
  bool keepOff(const FileIdentity& report, std::string_view listName);
  // False, with the failure recorded, when no list can be made under
  // listName; asked before any name is read (the list is made later).
  bool canCreate(std::string_view listName);

  // Creates the file the list is written to; false with the failure recorded.
  bool create(std::string_view listName);
  bool isOpen() const { return fd_ >= 0; }
  int descriptor() const { return fd_; }
  // The list is a regular file (written beside it, or in place).
  bool isRegular() const { return regular_; }
  // The list is written into a file of its own that the commit names.
  bool isUnfinished() const { return !unfinished_.empty(); }
  // The list's name as given, for messages.
  const std::string& name() const { return name_; }

  // Closes the file; an unfinished list is renamed over the old one when
  // the run's record holds no failure, and removed otherwise.
  void commit();
  // Closes the file; an unfinished list is removed, the old one kept.
  void abandon();

 private:
  int openAsItIs(const ListTarget& target);
  int createUnfinished(const ListTarget& target);

  RunError& errors_;
  FileApi& files_;
  int fd_ = -1;
  bool regular_ = false;
  std::string name_;        // the list's name as given, for messages
  std::string target_;      // what the commit renames over
  std::string unfinished_;  // the file being written; empty when written as it is
  std::optional<FileIdentity> report_;
};

}  // namespace trevanox
