#include "support/fault_injecting_file_api.hpp"

#include <algorithm>
#include <cerrno>

namespace trevanox::testing {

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
  return posixFileApi().open(path, flags, mode);
}

ssize_t FaultInjectingFileApi::read(int fd, void* buffer, std::size_t count) {
  readRequests.push_back(count);
  const Step step = next(readSteps);
  if (step.error != 0) {
    errno = step.error;
    return -1;
  }
  return posixFileApi().read(fd, buffer, std::min({count, step.limit, readLimit}));
}

ssize_t FaultInjectingFileApi::write(int fd, const void* buffer, std::size_t count) {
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

int FaultInjectingFileApi::rename(const char* from, const char* to) {
  if (renameError != 0) {
    errno = renameError;
    return -1;
  }
  return posixFileApi().rename(from, to);
}

int FaultInjectingFileApi::unlink(const char* path) { return posixFileApi().unlink(path); }

}  // namespace trevanox::testing
