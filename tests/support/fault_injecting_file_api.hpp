#pragma once

#include <sys/types.h>

#include <cstddef>
#include <deque>
#include <limits>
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

  int open(const char* path, int flags, mode_t mode) override;
  ssize_t read(int fd, void* buffer, std::size_t count) override;
  ssize_t write(int fd, const void* buffer, std::size_t count) override;
  int close(int fd) override;
  int fstat(int fd, struct stat* info) override;
  int fcntl(int fd, int command, int argument) override;
  int fchmod(int fd, mode_t mode) override;
  int fchown(int fd, uid_t owner, gid_t group) override;
  int rename(const char* from, const char* to) override;
  int unlink(const char* path) override;

  int openCalls = 0;
  int closeCalls = 0;
  std::vector<std::size_t> readRequests;   // the count asked for by each read
  std::vector<std::size_t> writeRequests;  // the count asked for by each write

 private:
  static Step next(std::deque<Step>& steps);
};

}  // namespace trevanox::testing
