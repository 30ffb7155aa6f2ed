#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "files/file_api.hpp"
#include "text/text_encoding.hpp"

namespace trevanox {

// Reads a report as its first bytes show it is written. The first read
// reads ahead kReportTextSample bytes (or to the end) and decides from them
// (reportTextOf). A UTF-16 report (little- or big-endian, with a byte-order
// mark or told by its NULs) is read as UTF-8, so that its lines end where
// its characters do and the reader above sees one kind of text; a UTF-8
// byte-order mark is no part of the first line; any other report is read
// as it is. Everything else goes to the FileApi below.
class Utf16ReportApi : public FileApi {
 public:
  explicit Utf16ReportApi(FileApi& files);
  ~Utf16ReportApi() override;

  // How the open report is read, once its first bytes are in; nothing
  // before, and after it is closed. A UTF-16 report is UTF-8 to the reader.
  std::optional<ReportText> reportText() const { return text_; }
  bool readAsUtf8() const { return text_.has_value() && *text_ != ReportText::Cp437; }
  // Its bytes say the report is Unicode: a byte-order mark, or UTF-16.
  bool markedUnicode() const { return marked_; }
  // Where in the file the reader stands after `given` bytes handed out: a
  // mark taken off counts, and UTF-16 is told in proportion (a progress
  // figure, not a place to seek to).
  std::uint64_t fileOffset(std::uint64_t given) const {
    if (state_ == State::Utf16) {
      return skipped_ + (decoded_ == 0 ? 0 : given * raw_ / decoded_);
    }
    return given + skipped_;
  }

  int open(const char* path, int flags, mode_t mode) override;
  ssize_t read(int fd, void* buffer, std::size_t count) override;
  ssize_t write(int fd, const void* buffer, std::size_t count) override {
    return files_.write(fd, buffer, count);
  }
  int close(int fd) override;
  int fstat(int fd, struct stat* info) override { return files_.fstat(fd, info); }
  int fcntl(int fd, int command, int argument) override;
  int fchmod(int fd, mode_t mode) override { return files_.fchmod(fd, mode); }
  int fchown(int fd, uid_t owner, gid_t group) override { return files_.fchown(fd, owner, group); }
  int openat(int directory, const char* path, int flags, mode_t mode) override {
    return files_.openat(directory, path, flags, mode);
  }
  int linkat(int fromDirectory, const char* from, int toDirectory, const char* to,
             int flags) override {
    return files_.linkat(fromDirectory, from, toDirectory, to, flags);
  }
  int renameat(int fromDirectory, const char* from, int toDirectory, const char* to) override {
    return files_.renameat(fromDirectory, from, toDirectory, to);
  }
  int unlinkat(int directory, const char* path, int flags) override {
    return files_.unlinkat(directory, path, flags);
  }
  // The line reader reads a report with read alone; a pread sees its bytes.
  ssize_t pread(int fd, void* buffer, std::size_t count, off_t offset) override {
    return files_.pread(fd, buffer, count, offset);
  }
  int fdatasync(int fd) override { return files_.fdatasync(fd); }
  int fsync(int fd) override { return files_.fsync(fd); }

 private:
  struct Decoder;
  void restart();
  // The read-ahead and the decision; false, errno set, when a read fails.
  bool start(int fd, std::size_t have);
  ssize_t handOut(std::string_view& from, void* buffer, std::size_t count);

  FileApi& files_;
  // Start: nothing read yet. Ahead: the bytes read ahead are handed out
  // first, then Plain reads go straight through. Utf16: decoded reads.
  enum class State { Start, Ahead, Plain, Utf16 } state_ = State::Start;
  std::optional<ReportText> text_;
  bool marked_ = false;
  std::string ahead_;
  std::string_view unread_;    // what is left of ahead_
  std::uint64_t skipped_ = 0;  // a byte-order mark's bytes
  std::uint64_t raw_ = 0;      // UTF-16 bytes decoded so far
  std::uint64_t decoded_ = 0;  // the UTF-8 bytes they gave
  std::unique_ptr<Decoder> decoder_;
};

}  // namespace trevanox
