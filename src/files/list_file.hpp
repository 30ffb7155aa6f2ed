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
// a regular file is written whole or not at all: into an unnamed file in
// its directory (O_TMPFILE; a named one where the file system has none),
// which the commit names and renames over the list only when the run's
// record holds no failure. A run cut short leaves nothing: the unnamed file
// goes with the process, a named one is removed (by a fatal signal too).
// Where a rename would be refused, the finished list is copied into the old
// one; where the directory cannot take a new file, the list is written in
// place. A FIFO or a device is opened and written as it is. Failures go
// into the RunError under the list's name as given.
class ListFile {
 public:
  explicit ListFile(RunError& errors, FileApi& files = posixFileApi());
  // A file still open here belongs to a run that did not finish.
  ~ListFile();
  ListFile(const ListFile&) = delete;
  ListFile& operator=(const ListFile&) = delete;

  // The list is never to reach this file (the open report, on the given
  // descriptor). False, with the failure recorded, when listName reaches it
  // already; a name of the report's descriptor (/dev/fd/N, /dev/stdout
  // closed when the program started) is a descriptor that was not open.
  bool keepOff(const FileIdentity& report, int reportDescriptor, std::string_view listName);
  // False, with the failure recorded, when no list can be made under
  // listName; asked before any name is read (the list is made later).
  bool canCreate(std::string_view listName);
  // The list holds the user's typed corrections: its data is flushed to
  // disk before it is named even when it replaces no list, and its
  // directory after, so that a power cut leaves the old list or the whole
  // new one, and the new one's name.
  void makeDurable() { durable_ = true; }

  // Creates the file the list is written to; false with the failure recorded.
  bool create(std::string_view listName);
  bool isOpen() const { return fd_ >= 0; }
  int descriptor() const { return fd_; }
  // The list is a regular file (written beside it, or in place).
  bool isRegular() const { return mode_ != Mode::AsItIs; }
  // The list is written into a file of its own that the commit names.
  bool isUnfinished() const { return mode_ == Mode::Unnamed || mode_ == Mode::Named; }
  // The list's name as given, for messages.
  const std::string& name() const { return name_; }

  // Closes the file; an unfinished list replaces the old one when the
  // run's record holds no failure, and is removed otherwise. A finished
  // list that cannot replace the old one is kept under its own name.
  void commit();
  // Closes the file; an unfinished list is removed, the old one kept.
  void abandon();

 private:
  enum class Mode {
    AsItIs,   // a FIFO, a device, one of the program's descriptors
    Direct,   // the old list itself, emptied: no file could be made beside it
    Unnamed,  // an O_TMPFILE in the list's directory, or aside in $TMPDIR
    Named,    // a temporary file beside the list
  };
  int openAsItIs(const ListTarget& target);
  int createUnfinished(bool replacing, const struct stat& old);
  int createNamed(mode_t mode);
  int createAside();
  // Where the unfinished file is made and named: beside the list, or aside.
  int unfinishedIn() const { return aside_.get() >= 0 ? aside_.get() : directory_.get(); }
  void recordProblem(const ListProblem& problem);
  bool nameUnfinished(int fd);
  // The finished list, read from `from`, into the old one: 0 or the error;
  // `damaged`: the old list's bytes were written over before it failed.
  int copyIntoList(int from, bool& damaged);
  void keepAfterFailedCopy(int error, bool damaged);
  void syncDirectory();
  void closeRecorded(int fd);
  void dropUnfinished();

  RunError& errors_;
  FileApi& files_;
  int fd_ = -1;
  Mode mode_ = Mode::AsItIs;
  bool durable_ = false;
  // An old list is replaced: the new one is flushed before it takes the
  // old one's name, by any run. Some file systems (XFS) do not flush a
  // file renamed over another, and a power cut would leave neither list.
  bool replacing_ = false;
  bool flushes() const { return durable_ || replacing_; }
  std::string name_;  // the list's name as given, for messages
  OwnedDescriptor directory_;
  std::string entry_;           // the list's name in directory_
  std::string directoryShown_;  // how the user reaches directory_, for messages
  ListTarget::Replace replace_ = ListTarget::Replace::ByRename;
  // $TMPDIR, where the list's directory takes no new file; else not open.
  OwnedDescriptor aside_;
  std::string asideShown_;
  std::string temporary_;  // the unfinished file's name where it is, once it has one
  std::optional<FileIdentity> report_;
};

}  // namespace trevanox
