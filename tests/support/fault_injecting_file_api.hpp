#pragma once

#include <sys/types.h>

#include <cstddef>
#include <deque>
#include <limits>
#include <mutex>
#include <string>
#include <vector>

#include "files/file_api.hpp"

namespace trevanox::testing {

// A FileApi that passes every call to the real system, counts the calls and
// lets a test script what the next reads or writes do: fail with an error
// number, or move fewer bytes than asked.
class FaultInjectingFileApi : public FileApi {
 public:
  struct Step {
    int error = 0;  // non-zero: the call fails with this errno, nothing moves
    std::size_t limit = std::numeric_limits<std::size_t>::max();  // most bytes moved

    static Step pass() { return {}; }
    static Step fail(int errorNumber) { return {errorNumber, 0}; }
    static Step shorten(std::size_t bytes) { return {0, bytes}; }
  };

  // Consumed one per call, in order; once empty, calls go through unchanged.
  std::deque<Step> readSteps;
  std::deque<Step> writeSteps;
  // Every read moves at most this many bytes, as a pipe may.
  std::size_t readLimit = std::numeric_limits<std::size_t>::max();
  // Non-zero: every close still closes the descriptor, then reports this errno
  // (as Linux does for a close that fails).
  int closeError = 0;
  // Non-zero: every rename fails with this errno.
  int renameError = 0;
  // Non-zero: opening an unnamed file (O_TMPFILE) fails with this errno.
  int unnamedError = 0;
  // Taken before unnamedError, one per unnamed file opened, in order: 0
  // lets that one through (the list's directory's first, then $TMPDIR's).
  std::deque<int> unnamedErrors;
  // Non-zero: making a named file (O_CREAT) fails with this errno.
  int createError = 0;
  // Non-zero: every ftruncate fails with this errno.
  int truncateError = 0;
  // Non-zero: opening an existing file to write it in place (for writing,
  // without O_CREAT) fails with this errno.
  int inPlaceError = 0;
  // Non-zero: every fdatasync and fsync fails with this errno.
  int syncError = 0;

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

  // The calls that make, sync, name and end files, by name, in the order
  // made ("openat", "write" once per run of writes, "fdatasync", "linkat",
  // "close", "renameat", "fsync", ...).
  std::vector<std::string> calls() const;

  int openCalls = 0;
  int closeCalls = 0;
  std::vector<std::size_t> readRequests;   // the count asked for by each read
  std::vector<std::size_t> writeRequests;  // the count asked for by each write

 private:
  static Step next(std::deque<Step>& steps);
  void note(const char* call);

  mutable std::mutex callsMutex_;  // the list's writes come from a thread of their own
  std::vector<std::string> calls_;
};

}  // namespace trevanox::testing
