#include "files/file_api.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

namespace trevanox {

int PosixFileApi::open(const char* path, int flags, mode_t mode) {
  return ::open(path, flags, mode);
}
ssize_t PosixFileApi::read(int fd, void* buffer, std::size_t count) {
  return ::read(fd, buffer, count);
}
ssize_t PosixFileApi::write(int fd, const void* buffer, std::size_t count) {
  return ::write(fd, buffer, count);
}
int PosixFileApi::close(int fd) { return ::close(fd); }
int PosixFileApi::fstat(int fd, struct stat* info) { return ::fstat(fd, info); }
int PosixFileApi::fcntl(int fd, int command, int argument) {
  return ::fcntl(fd, command, argument);
}
int PosixFileApi::fchmod(int fd, mode_t mode) { return ::fchmod(fd, mode); }
int PosixFileApi::fchown(int fd, uid_t owner, gid_t group) { return ::fchown(fd, owner, group); }
int PosixFileApi::rename(const char* from, const char* to) { return ::rename(from, to); }
int PosixFileApi::unlink(const char* path) { return ::unlink(path); }

FileApi& posixFileApi() {
  static PosixFileApi api;
  return api;
}

bool makeBlocking(FileApi& files, int fd) {
  const int flags = files.fcntl(fd, F_GETFL, 0);
  return flags >= 0 && files.fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) >= 0;
}

}  // namespace trevanox
