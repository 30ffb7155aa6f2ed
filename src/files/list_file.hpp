#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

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
// one; where the directory takes no new file, the list is written aside in
// $TMPDIR and copied in. A FIFO or a device is opened and written as it is.
// Failures go into the RunError under the list's name as given.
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
  // Chooses, once and before any name is read, where the list is written,
  // by making the file it is written to: beside the list, or aside in
  // $TMPDIR (else /tmp) where the list's directory refuses a new file and
  // an old list is there to copy it into. False, with the failure recorded,
  // when no list can be made under listName: nobody corrects names for a
  // list that could never be made. A FIFO or a device is opened only by
  // create().
  bool prepare(std::string_view listName);
  // The list holds the user's typed corrections: its data is flushed to
  // disk before it is named even when it replaces no list, and its
  // directory after, so that a power cut leaves the old list or the whole
  // new one, and the new one's name.
  void makeDurable() { durable_ = true; }

  // The file the list is written to, as prepare() made it (prepared here
  // when it was not); false with the failure recorded.
  bool create(std::string_view listName);
  bool isOpen() const { return fd_ >= 0; }
  int descriptor() const { return fd_; }
  // The list is a regular file, written into a file of its own that the
  // commit names or copies in.
  bool isRegular() const { return mode_ != Mode::AsItIs; }
  // Where prepare() chose to write the list: aside, in $TMPDIR.
  bool writesAside() const { return aside_.get() >= 0; }
  // How the finished list takes the old one's place.
  ListTarget::Replace replacement() const { return replace_; }
  // The list's name as given, for messages.
  const std::string& name() const { return name_; }
  // Files of the list's temporary names that prepare() found beside it,
  // left by an earlier run: how many, and the one's name as the user
  // reaches it, or what their names look like when there are more.
  std::size_t leftoverCount() const { return leftovers_.count; }
  const std::string& leftoverName() const { return leftovers_.first; }

  // Closes the file; an unfinished list replaces the old one when the
  // run's record holds no failure, and is removed otherwise. A finished
  // list that cannot replace the old one is kept under its own name.
  void commit();
  // Closes the file; an unfinished list is removed, the old one kept.
  void abandon();

 private:
  enum class Mode {
    AsItIs,   // a FIFO, a device, one of the program's descriptors
    Unnamed,  // an O_TMPFILE in the list's directory, or aside in $TMPDIR
    Named,    // a temporary file beside the list
  };
  int openAsItIs();
  int createUnfinished(const struct stat& old);
  int createNamed(mode_t mode);
  int createAside();
  // The prepared list's name leads to the report now.
  bool reachesReport() const;
  // Where the unfinished file is made and named: beside the list, or aside.
  int unfinishedIn() const { return aside_.get() >= 0 ? aside_.get() : directory_.get(); }
  void recordProblem(const ListProblem& problem);
  bool nameUnfinished(int fd);
  // The finished list, read from `from`, into the old one: 0 or the error;
  // `damaged`: the old list's bytes were written over before it failed.
  int copyIntoList(int from, bool& damaged);
  int copyBlocks(int from, std::vector<char>& block, bool& damaged);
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
  // prepare() has chosen, and made the file unless the list is AsItIs.
  bool prepared_ = false;
  // AsItIs: the name as given, its status, the program's descriptor it leads to.
  std::string otherPath_;
  struct stat otherInfo_ {};
  int otherDescriptor_ = -1;
  TemporaryLeftovers leftovers_;
};

}  // namespace trevanox
