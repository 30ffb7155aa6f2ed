#pragma once

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

#include "files/file_api.hpp"
#include "fuzz/fuzz_check.hpp"

namespace trevanox::fuzz {

// How the in-memory files behave, chosen by the fuzzer: short reads and
// writes, interrupted reads, one failing read.
struct FilePlan {
  static constexpr std::size_t kHeaderSize = 4;
  static constexpr std::size_t kUnlimited = std::numeric_limits<std::size_t>::max();

  std::size_t readCap = kUnlimited;   // most bytes one read gives
  unsigned interruptEvery = 0;        // every n-th read call fails with EINTR (0: none)
  unsigned failingRead = 0;           // this read (1-based, EINTRs not counted) fails with EIO
  std::size_t writeCap = kUnlimited;  // most bytes one write takes

  // From kHeaderSize bytes at the front of a fuzz input.
  static FilePlan decode(const std::uint8_t* header) {
    FilePlan plan;
    // Tiny caps split lines everywhere; caps of about 4 KiB move the chunk
    // ends about a report of a few chunks' worth.
    if (header[0] != 0) {
      plan.readCap = header[0] <= 200 ? header[0] : 4096 - (255 - header[0]);
    }
    // 1 would fail every retry too, so the cycle starts at 2.
    if (header[1] % 8 >= 2) {
      plan.interruptEvery = header[1] % 8;
    }
    if ((header[2] & 0x80) != 0) {
      plan.failingRead = (header[2] & 0x7F) + 1u;
    }
    if (header[3] != 0) {
      plan.writeCap = header[3] * std::size_t{16};
    }
    return plan;
  }
};

// A FileApi over memory: a name opened for reading is the report, a name
// opened for writing is the list. Using a descriptor that is not open, or
// opening a file twice, is a property failure.
class MemoryFileApi : public FileApi {
 public:
  MemoryFileApi(std::string_view report, const FilePlan& plan) : report_(report), plan_(plan) {}

  int open(const char*, int flags, mode_t) override {
    if ((flags & O_ACCMODE) == O_RDONLY) {
      check(!reportOpen_, "the report was opened while open");
      reportOpen_ = true;
      position_ = 0;
      statusFlags_ = flags;
      return kReportFd;
    }
    check(!listOpen_, "the list was created while open");
    listOpen_ = true;
    listCreated_ = true;
    unnamed_ = (flags & O_TMPFILE) == O_TMPFILE;
    if ((flags & O_TRUNC) != 0) {
      list_.clear();
    }
    return kListFd;
  }

  ssize_t read(int fd, void* buffer, std::size_t count) override {
    check(fd == kReportFd && reportOpen_, "read from a descriptor that is not open");
    // A FIFO without a writer must not read as "no data yet".
    check((statusFlags_ & O_NONBLOCK) == 0, "read before blocking mode was set back");
    ++readCalls_;
    if (plan_.interruptEvery != 0 && readCalls_ % plan_.interruptEvery == 0) {
      errno = EINTR;
      return -1;
    }
    if (++dataReads_ == plan_.failingRead) {
      failureFired_ = true;
      errno = EIO;
      return -1;
    }
    const std::size_t n = std::min({count, plan_.readCap, report_.size() - position_});
    std::memcpy(buffer, report_.data() + position_, n);
    position_ += n;
    return static_cast<ssize_t>(n);
  }

  ssize_t write(int fd, const void* buffer, std::size_t count) override {
    check(fd == kListFd && listOpen_, "write to a descriptor that is not open");
    check(count > 0, "a write of nothing");
    const std::size_t n = std::min(count, plan_.writeCap);
    list_.append(static_cast<const char*>(buffer), n);
    return static_cast<ssize_t>(n);
  }

  int close(int fd) override {
    bool& open = fd == kReportFd ? reportOpen_ : listOpen_;
    check((fd == kReportFd || fd == kListFd) && open, "close of a descriptor that is not open");
    open = false;
    // An unnamed file that was never linked goes with its descriptor.
    if (fd == kListFd && unnamed_) {
      list_.clear();
      listCreated_ = false;
    }
    return 0;
  }

  int fstat(int fd, struct stat* info) override {
    check(fd == kReportFd && reportOpen_, "fstat of a descriptor that is not open");
    std::memset(info, 0, sizeof *info);
    info->st_mode = S_IFREG | 0644;
    info->st_size = static_cast<off_t>(report_.size());
    return 0;
  }

  int fcntl(int fd, int command, int argument) override {
    check(fd == kReportFd && reportOpen_, "fcntl on a descriptor that is not open");
    if (command == F_GETFL) {
      return statusFlags_;
    }
    if (command == F_SETFL) {
      statusFlags_ = argument;
      return 0;
    }
    errno = EINVAL;
    return -1;
  }

  int fchmod(int, mode_t) override { return 0; }
  int fchown(int, uid_t, gid_t) override { return 0; }

  int openat(int, const char* path, int flags, mode_t mode) override {
    return open(path, flags, mode);
  }
  // The list is written unnamed (or under another name), named and renamed
  // over the list at the end; in memory the names are one, and a removal
  // drops what it holds.
  int linkat(int, const char*, int, const char*, int) override {
    check(listCreated_ && listOpen_ && unnamed_, "a list named that is not open and unnamed");
    unnamed_ = false;
    return 0;
  }
  int renameat(int, const char*, int, const char*) override {
    check(listCreated_ && !listOpen_, "a list renamed that is not written and closed");
    return 0;
  }
  int unlinkat(int, const char*, int) override {
    check(listCreated_ && !listOpen_, "a list removed that is not written and closed");
    list_.clear();
    listCreated_ = false;
    return 0;
  }
  ssize_t pread(int, void*, std::size_t, off_t) override {
    check(false, "a list read back: the memory list is only renamed");
    return -1;
  }
  int ftruncate(int, off_t) override {
    check(false, "a list copied in: the memory list is only renamed");
    return -1;
  }
  int fdatasync(int fd) override {
    check(fd == kListFd && listOpen_, "a sync of a descriptor that is not open");
    return 0;
  }
  int fsync(int) override { return 0; }

  const std::string& list() const { return list_; }
  bool listCreated() const { return listCreated_; }
  bool failureFired() const { return failureFired_; }
  bool anyOpen() const { return reportOpen_ || listOpen_; }

 private:
  static constexpr int kReportFd = 100;
  static constexpr int kListFd = 101;

  std::string_view report_;
  FilePlan plan_;
  bool reportOpen_ = false;
  bool listOpen_ = false;
  bool listCreated_ = false;
  bool unnamed_ = false;  // an O_TMPFILE not linked yet
  bool failureFired_ = false;
  int statusFlags_ = 0;
  std::size_t position_ = 0;
  unsigned readCalls_ = 0;
  unsigned dataReads_ = 0;
  std::string list_;
};

}  // namespace trevanox::fuzz
