/*
 * Forwards file calls to posixFileApi(), recording them and injecting the errors or short
 * transfers that a test sets in the public fields. Reads, writes and unnamed opens can take
 * scripted outcomes from queues, one per call, while the single-value faults stay on until their
 * field goes back to 0. Apart from close, an injected error returns before the real call, so the
 * file system is untouched.
 */
#include "support/fault_injecting_file_api.hpp"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>

namespace trevanox::testing {

// The step is copied before pop_front, which destroys the queued one. An empty queue gives error 0
// and the largest limit, which restricts nothing.
FaultInjectingFileApi::Step FaultInjectingFileApi::next(std::deque<Step>& steps) {
  if (steps.empty()) {
    return Step::pass();
  }
  Step step = steps.front();
  steps.pop_front();
  return step;
}

int FaultInjectingFileApi::open(const char* path, int flags, mode_t mode) {
  ++openCalls;
  note("open");
  return posixFileApi().open(path, flags, mode);
}

ssize_t FaultInjectingFileApi::read(int fd, void* buffer, std::size_t count) {
  readRequests.push_back(count);
  const Step step = next(readSteps);
  if (step.error != 0) {
    errno = step.error;
    return -1;
  }
  // The smallest bound wins: a count of 4096 with a step limit of 10 and a readLimit of 512 asks
  // for 10.
  return posixFileApi().read(fd, buffer, std::min({count, step.limit, readLimit}));
}

ssize_t FaultInjectingFileApi::write(int fd, const void* buffer, std::size_t count) {
  note("write");
  writeRequests.push_back(count);
  const Step step = next(writeSteps);
  if (step.error != 0) {
    errno = step.error;
    return -1;
  }
  return posixFileApi().write(fd, buffer, std::min(count, step.limit));
}

int FaultInjectingFileApi::close(int fd) {
  ++closeCalls;
  note("close");
  // The real close runs first, so the descriptor is released even when an error is reported, and
  // errno is set after it so that close cannot overwrite it.
  const int result = posixFileApi().close(fd);
  if (closeError != 0) {
    errno = closeError;
    return -1;
  }
  return result;
}

int FaultInjectingFileApi::fstat(int fd, struct stat* info) {
  return posixFileApi().fstat(fd, info);
}

int FaultInjectingFileApi::fcntl(int fd, int command, int argument) {
  return posixFileApi().fcntl(fd, command, argument);
}

}  // namespace trevanox::testing

namespace trevanox::testing {

int FaultInjectingFileApi::fchmod(int fd, mode_t mode) { return posixFileApi().fchmod(fd, mode); }

int FaultInjectingFileApi::fchown(int fd, uid_t owner, gid_t group) {
  return posixFileApi().fchown(fd, owner, group);
}

void FaultInjectingFileApi::note(const char* call) {
  const std::lock_guard lock(callsMutex_);
  // A run of writes is one entry: the order around them is what tests look at.
  if (calls_.empty() || calls_.back() != call || calls_.back() != "write") {
    // Two writes in a row give one entry, but write, fdatasync, write gives three, and two closes
    // stay two.
    calls_.emplace_back(call);
  }
}

std::vector<std::string> FaultInjectingFileApi::calls() const {
  const std::lock_guard lock(callsMutex_);
  return calls_;
}

int FaultInjectingFileApi::openat(int directory, const char* path, int flags, mode_t mode) {
  ++openCalls;
  note("openat");
  // O_TMPFILE includes the O_DIRECTORY bit on Linux, so the whole mask is compared; testing for
  // any shared bit would also catch plain directory opens.
  if ((flags & O_TMPFILE) == O_TMPFILE) {
    int error = unnamedError;
    // A queued 0 overrides a non-zero unnamedError for that one open.
    if (!unnamedErrors.empty()) {
      error = unnamedErrors.front();
      unnamedErrors.pop_front();
    }
    if (error != 0) {
      errno = error;
      return -1;
    }
  } else if ((flags & O_CREAT) != 0 && createError != 0) {
    errno = createError;
    return -1;
  }
  // Unnamed files are also opened for writing without O_CREAT, so they are excluded to keep
  // inPlaceError off them.
  const bool inPlace =
      (flags & O_ACCMODE) != O_RDONLY && (flags & O_CREAT) == 0 && (flags & O_TMPFILE) != O_TMPFILE;
  if (inPlace && inPlaceError != 0) {
    errno = inPlaceError;
    return -1;
  }
  return posixFileApi().openat(directory, path, flags, mode);
}

int FaultInjectingFileApi::linkat(int fromDirectory, const char* from, int toDirectory,
                                  const char* to, int flags) {
  note("linkat");
  return posixFileApi().linkat(fromDirectory, from, toDirectory, to, flags);
}

int FaultInjectingFileApi::renameat(int fromDirectory, const char* from, int toDirectory,
                                    const char* to) {
  note("renameat");
  if (renameError != 0) {
    errno = renameError;
    return -1;
  }
  return posixFileApi().renameat(fromDirectory, from, toDirectory, to);
}

int FaultInjectingFileApi::unlinkat(int directory, const char* path, int flags) {
  note("unlinkat");
  return posixFileApi().unlinkat(directory, path, flags);
}

ssize_t FaultInjectingFileApi::pread(int fd, void* buffer, std::size_t count, off_t offset) {
  note("pread");
  return posixFileApi().pread(fd, buffer, count, offset);
}

int FaultInjectingFileApi::ftruncate(int fd, off_t length) {
  note("ftruncate");
  if (truncateError != 0) {
    errno = truncateError;
    return -1;
  }
  return posixFileApi().ftruncate(fd, length);
}

int FaultInjectingFileApi::fdatasync(int fd) {
  // Noted before the error check, so a sync made to fail still appears in calls().
  note("fdatasync");
  if (syncError != 0) {
    errno = syncError;
    return -1;
  }
  return posixFileApi().fdatasync(fd);
}

int FaultInjectingFileApi::fsync(int fd) {
  note("fsync");
  if (syncError != 0) {
    errno = syncError;
    return -1;
  }
  return posixFileApi().fsync(fd);
}

}  // namespace trevanox::testing
