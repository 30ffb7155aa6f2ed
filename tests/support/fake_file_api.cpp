/*
 * Passes file calls on to posixFileApi(), letting a test change some results on the way. read and
 * write record the requested count, then take one Step from the front of their own queue, which
 * can fail the call with an errno before the system sees it, or cap its bytes. closeError and
 * renameError are not used up by a call.
 */
#include "support/fake_file_api.hpp"

#include <algorithm>
#include <cerrno>

namespace trevanox::testing {

FakeFileApi::Step FakeFileApi::next(std::deque<Step>& steps) {
  if (steps.empty()) {
    return Step::pass();
  }
  Step step = steps.front();
  steps.pop_front();
  return step;
}

int FakeFileApi::open(const char* path, int flags, mode_t mode) {
  ++openCalls;
  return posixFileApi().open(path, flags, mode);
}

ssize_t FakeFileApi::read(int fd, void* buffer, std::size_t count) {
  readRequests.push_back(count);
  const Step step = next(readSteps);
  if (step.error != 0) {
    errno = step.error;
    return -1;
  }
  // The smallest bound wins: a request for 100 with a step limit of 10 and a readLimit of 4 asks
  // the system for 4 bytes.
  return posixFileApi().read(fd, buffer, std::min({count, step.limit, readLimit}));
}

ssize_t FakeFileApi::write(int fd, const void* buffer, std::size_t count) {
  writeRequests.push_back(count);
  const Step step = next(writeSteps);
  if (step.error != 0) {
    errno = step.error;
    return -1;
  }
  return posixFileApi().write(fd, buffer, std::min(count, step.limit));
}

int FakeFileApi::close(int fd) {
  ++closeCalls;
  const int result = posixFileApi().close(fd);
  // The descriptor is already closed here, so a caller that gets -1 must not close it again.
  if (closeError != 0) {
    errno = closeError;
    return -1;
  }
  return result;
}

int FakeFileApi::fstat(int fd, struct stat* info) { return posixFileApi().fstat(fd, info); }

int FakeFileApi::fcntl(int fd, int command, int argument) {
  return posixFileApi().fcntl(fd, command, argument);
}

}  // namespace trevanox::testing

namespace trevanox::testing {

int FakeFileApi::fchmod(int fd, mode_t mode) { return posixFileApi().fchmod(fd, mode); }

int FakeFileApi::fchown(int fd, uid_t owner, gid_t group) {
  return posixFileApi().fchown(fd, owner, group);
}

int FakeFileApi::rename(const char* from, const char* to) {
  if (renameError != 0) {
    errno = renameError;
    return -1;
  }
  return posixFileApi().rename(from, to);
}

int FakeFileApi::unlink(const char* path) { return posixFileApi().unlink(path); }

}  // namespace trevanox::testing
