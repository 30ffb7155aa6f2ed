#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <functional>

namespace trevanox {

// The POSIX calls the file classes make, behind a seam so that tests can
// refuse an open, fail or shorten a write, and so on. Each returns what the
// POSIX call returns and leaves errno set on failure.
class FileApi {
 public:
  virtual ~FileApi() = default;
  virtual int open(const char* path, int flags, mode_t mode) = 0;
  virtual ssize_t read(int fd, void* buffer, std::size_t count) = 0;
  virtual ssize_t write(int fd, const void* buffer, std::size_t count) = 0;
  virtual int close(int fd) = 0;
  virtual int fstat(int fd, struct stat* info) = 0;
  virtual int fcntl(int fd, int command, int argument) = 0;
  virtual int fchmod(int fd, mode_t mode) = 0;
  virtual int fchown(int fd, uid_t owner, gid_t group) = 0;
  // The list's file, made and named relative to its open directory.
  virtual int openat(int directory, const char* path, int flags, mode_t mode) = 0;
  virtual int linkat(int fromDirectory, const char* from, int toDirectory, const char* to,
                     int flags) = 0;
  virtual int renameat(int fromDirectory, const char* from, int toDirectory, const char* to) = 0;
  virtual int unlinkat(int directory, const char* path, int flags) = 0;
  virtual ssize_t pread(int fd, void* buffer, std::size_t count, off_t offset) = 0;
  virtual int ftruncate(int fd, off_t length) = 0;
  virtual int fdatasync(int fd) = 0;
  virtual int fsync(int fd) = 0;
  // Runs `work`, which makes only the calls above, so that a SIGKILL of
  // this process cannot stop it half way, and gives what it returned, or
  // kWorkCutShort when it did not end. Here: in this process.
  static constexpr int kWorkCutShort = -1;
  virtual int runToItsEnd(const std::function<int()>& work) { return work(); }
};

// The real calls.
class PosixFileApi : public FileApi {
 public:
  int open(const char* path, int flags, mode_t mode) override;
  ssize_t read(int fd, void* buffer, std::size_t count) override;
  ssize_t write(int fd, const void* buffer, std::size_t count) override;
  int close(int fd) override;
  int fstat(int fd, struct stat* info) override;
  int fcntl(int fd, int command, int argument) override;
  int fchmod(int fd, mode_t mode) override;
  int fchown(int fd, uid_t owner, gid_t group) override;
  int openat(int directory, const char* path, int flags, mode_t mode) override;
  int linkat(int fromDirectory, const char* from, int toDirectory, const char* to,
             int flags) override;
  int renameat(int fromDirectory, const char* from, int toDirectory, const char* to) override;
  int unlinkat(int directory, const char* path, int flags) override;
  ssize_t pread(int fd, void* buffer, std::size_t count, off_t offset) override;
  int ftruncate(int fd, off_t length) override;
  int fdatasync(int fd) override;
  int fsync(int fd) override;
  // In a process of its own, which this one waits for and which goes on
  // to its end if this one is killed (by SIGKILL, or the OOM killer); in
  // this process where no other can be started.
  int runToItsEnd(const std::function<int()>& work) override;
};

// One shared instance: it holds no state.
FileApi& posixFileApi();

// Clears O_NONBLOCK, which opening a FIFO needs but reading and writing
// it do not. False, errno set, when the system refuses.
bool makeBlocking(FileApi& files, int fd);

}  // namespace trevanox
