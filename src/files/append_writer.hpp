#pragma once

#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "files/file_api.hpp"
#include "files/list_file.hpp"
#include "files/run_error.hpp"
#include "files/same_file.hpp"
#include "files/write_behind.hpp"
#include "files/write_whole.hpp"

namespace trevanox {

// Writes the list file through a buffer of kBufferSize bytes (grown to it
// from kFirstBlockSize once a list needs more). The first call creates
// the list; later calls append; a call with an empty file name writes out
// the rest and closes. Texts are written whole, whatever their length;
// interrupted and short writes are retried. The first failure is recorded
// in the RunError, the run's record; after it nothing more is written.
//
// The list file itself, whole or not at all, is a ListFile's: the finish
// commits it, a writer that goes unfinished abandons it.
//
// A long list that is a regular file is written by a thread of its own,
// behind the caller, in the same blocks; a write failing there is taken
// into the RunError when the next block is handed on.
class AppendWriter {
 public:
  // Fewer writes and hand-offs to the write-behind thread than 128 KiB;
  // 512 KiB was faster still but took a GEDCOM run past 8 MB resident.
  static constexpr std::size_t kBufferSize = 256 * 1024;
  static constexpr std::size_t kFirstBlockSize = 4096 - 64;
  // Bytes past the buffer that a copy may write but never counts.
  static constexpr std::size_t kCopySlack = 32;

  explicit AppendWriter(RunError& errors, FileApi& files = posixFileApi());
  // A file still open here belongs to a run that did not finish: an
  // unfinished list is removed, a FIFO or device gets what is buffered.
  ~AppendWriter();
  AppendWriter(const AppendWriter&) = delete;
  AppendWriter& operator=(const AppendWriter&) = delete;

  void appendText(std::string_view fileName, std::string_view first, std::string_view second) {
    // The common case, one name and its line end into an open buffer with
    // room, stays inline.
    if (fd_ >= 0 && !writeFailed_ && !fileName.empty() &&
        first.size() + second.size() <= blockSize_ - fillCount_) {
      std::memcpy(block_ + fillCount_, first.data(), first.size());
      fillCount_ += first.size();
      std::memcpy(block_ + fillCount_, second.data(), second.size());
      fillCount_ += second.size();
      return;
    }
    appendTextSlow(fileName, first, second);
  }

  // The free part of the block being filled, for a caller that puts many
  // short texts into it itself (a reader's names, in a loop that keeps its
  // place in a local): from `at` up to `end`, and kCopySlack bytes past
  // `end` that may be written but never count. Empty (both null) while
  // nothing may be written: no list open yet, or after a failure.
  struct Room {
    char* at = nullptr;
    char* end = nullptr;
  };
  Room room() const {
    if (fd_ < 0 || writeFailed_) {
      return {};
    }
    return {block_ + fillCount_, block_ + blockSize_};
  }
  // The room was filled up to `to`: those bytes are the list's.
  void filledTo(const char* to) { fillCount_ = static_cast<std::size_t>(to - block_); }
  // The same, and the block written out when fewer than `need` bytes are
  // left; gives the room after. Too little of it, or none, after a failure.
  Room makeRoom(const char* filled, std::size_t need);

  // Writes out what is buffered without closing, so that everything handed
  // on so far is in the file (before the program waits on the user).
  void writeOut() {
    if (isOpen()) {
      flushBuffer();
      drainBehind();
    }
  }

  bool isOpen() const { return fd_ >= 0; }
  // True once anything of the run failed: then no list is made.
  bool failed() const { return errors_.failed(); }

  // See ListFile: asked before any name is read.
  bool keepOff(const FileIdentity& report, int reportDescriptor, std::string_view listName) {
    return list_.keepOff(report, reportDescriptor, listName);
  }
  bool prepare(std::string_view listName) { return list_.prepare(listName); }
  void makeDurable() { list_.makeDurable(); }
  std::size_t leftoverCount() const { return list_.leftoverCount(); }
  const std::string& leftoverName() const { return list_.leftoverName(); }

 private:
  void appendTextSlow(std::string_view fileName, std::string_view first, std::string_view second);
  bool create(std::string_view fileName);
  void abandon();
  void append(std::string_view text);
  bool writeAll(const char* data, std::size_t length);
  bool flushBuffer();
  // Room for `need` more bytes: the first block grown to its full size, or
  // the block written out; false after a failure.
  bool makeSpace(std::size_t need);
  void startWriteBehind();
  // Waits for the write-behind thread to write what it was given, and takes
  // its failure into the run's record; false after a failure.
  bool drainBehind();
  bool noteBehindFailure();
  void finish();

  RunError& errors_;
  FileApi& files_;
  int fd_ = -1;  // the list file's, while it is open
  bool writeFailed_ = false;
  std::unique_ptr<char[]> buffer_;  // the block, while the writer writes for itself
  char* block_ = nullptr;           // the block being filled, here or in the ring
  std::size_t fillCount_ = 0;
  std::size_t blockSize_ = kBufferSize;  // the block's room, kCopySlack not counted
  // A list that is a regular file is written on a thread once this many
  // blocks are out; a short one, a FIFO or a device is written here.
  static constexpr std::size_t kBlocksBeforeWriteBehind = 2;
  bool regularList_ = false;
  std::size_t blocksWritten_ = 0;
  std::unique_ptr<WriteBehind> behind_;
  ListFile list_;
};

}  // namespace trevanox
