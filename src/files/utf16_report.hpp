#pragma once

#include <memory>
#include <string>

#include "files/file_api.hpp"

namespace trevanox {

// Reads a UTF-16 report (little- or big-endian, told by its byte-order mark
// or by the NUL beside the "0" of "0 HEAD") as UTF-8, so that its lines end
// where its characters do and the reader above sees one kind of text. Any
// other report is read as it is. Everything else goes to the FileApi below.
class Utf16ReportApi : public FileApi {
 public:
  explicit Utf16ReportApi(FileApi& files);
  ~Utf16ReportApi() override;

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

  FileApi& files_;
  enum class State { Start, Plain, Utf16 } state_ = State::Start;
  std::unique_ptr<Decoder> decoder_;
};

}  // namespace trevanox
