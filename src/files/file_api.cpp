#include "files/file_api.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>  // renameat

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
int PosixFileApi::openat(int directory, const char* path, int flags, mode_t mode) {
  return ::openat(directory, path, flags, mode);
}
int PosixFileApi::linkat(int fromDirectory, const char* from, int toDirectory, const char* to,
                         int flags) {
  return ::linkat(fromDirectory, from, toDirectory, to, flags);
}
int PosixFileApi::renameat(int fromDirectory, const char* from, int toDirectory, const char* to) {
  return ::renameat(fromDirectory, from, toDirectory, to);
}
int PosixFileApi::unlinkat(int directory, const char* path, int flags) {
  return ::unlinkat(directory, path, flags);
}
ssize_t PosixFileApi::pread(int fd, void* buffer, std::size_t count, off_t offset) {
  return ::pread(fd, buffer, count, offset);
}
int PosixFileApi::fdatasync(int fd) { return ::fdatasync(fd); }
int PosixFileApi::fsync(int fd) { return ::fsync(fd); }

int PosixFileApi::ftruncate(int fd, off_t length) { return ::ftruncate(fd, length); }

// Built on the first call, so it is ready even for code that runs before main.
FileApi& posixFileApi() {
  static PosixFileApi api;
  return api;
}

// The flag belongs to the open file description, so descriptors duplicated from fd change with it.
bool makeBlocking(FileApi& files, int fd) {
  // F_SETFL replaces the whole set of status flags, so the current ones are read first: O_APPEND |
  // O_NONBLOCK becomes O_APPEND. A failed read ends the call before -1 could be used as flags.
  const int flags = files.fcntl(fd, F_GETFL, 0);
  return flags >= 0 && files.fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) >= 0;
}

int PosixFileApi::runToItsEnd(const std::function<int()>& work) {
  // The result comes back through a page both processes share.
  void* const page =
      ::mmap(nullptr, sizeof(int), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (page == MAP_FAILED) {
    return work();
  }
  int* const result = static_cast<int*>(page);
  *result = kWorkCutShort;
  const pid_t child = ::fork();
  if (child < 0) {
    ::munmap(page, sizeof(int));
    return work();
  }
  if (child == 0) {
    // Every signal is held here, so that no handler of this process runs
    // twice (a Ctrl-Z's would stop the copy and draw the screen again);
    // nothing of its own ending (atexit, buffers, its unfinished files)
    // is done here either.
    sigset_t all;
    sigfillset(&all);
    ::sigprocmask(SIG_SETMASK, &all, nullptr);
    *result = work();
    ::_exit(0);
  }
  // With SIGCHLD ignored (a parent may leave it so) the wait still waits,
  // then fails: the page tells whether the work ended.
  while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
  }
  const int outcome = *result;
  ::munmap(page, sizeof(int));
  return outcome;
}

}  // namespace trevanox
