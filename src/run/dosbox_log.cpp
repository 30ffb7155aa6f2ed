#include "run/dosbox_log.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace trevanox {

std::string stateDirectory(const char* xdgStateHome, const std::string& home) {
  if (xdgStateHome != nullptr && xdgStateHome[0] == '/') {
    return std::string(xdgStateHome) + "/trevanox";
  }
  if (home.empty()) {
    return {};
  }
  return home + (home.ends_with('/') ? "" : "/") + ".local/state/trevanox";
}

namespace {

// mkdir -p, each directory made 0700; true when `path` is a directory now.
bool makeDirectories(const std::string& path) {
  for (std::size_t slash = path.find('/', 1); slash != std::string::npos;
       slash = path.find('/', slash + 1)) {
    if (::mkdir(path.substr(0, slash).c_str(), 0700) != 0 && errno != EEXIST) {
      return false;
    }
  }
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
    return false;
  }
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    return false;
  }
  if (!S_ISDIR(info.st_mode)) {
    errno = ENOTDIR;
    return false;
  }
  return true;
}

}  // namespace

DosboxLog openDosboxLog(const std::string& directory) {
  DosboxLog log;
  if (directory.empty()) {
    log.reason = "no home directory is known";
    return log;
  }
  log.path = directory + "/" + kDosboxLogName;
  const auto failed = [&log](const std::string& where) {
    log.reason = where + ": " + std::strerror(errno);
    return std::move(log);
  };
  if (!makeDirectories(directory)) {
    return failed(directory);
  }
  // The log's own directory is not taken through a link, and must be ours:
  // another user's would let them read or swap what is written.
  const std::size_t slash = directory.rfind('/');
  const OwnedDescriptor parent(::open(directory.substr(0, slash == 0 ? 1 : slash).c_str(),
                                      O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (parent.get() < 0) {
    return failed(directory);
  }
  const OwnedDescriptor own(::openat(parent.get(), directory.c_str() + slash + 1,
                                     O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  struct stat info {};
  if (own.get() < 0 || ::fstat(own.get(), &info) != 0) {
    return failed(directory);
  }
  if (info.st_uid != ::geteuid()) {
    errno = EPERM;
    return failed(directory);
  }
  // Replaced, not rewritten: a name someone linked elsewhere is unlinked
  // rather than written through.
  if (::unlinkat(own.get(), kDosboxLogName, 0) != 0 && errno != ENOENT) {
    return failed(log.path);
  }
  log.fd = OwnedDescriptor(::openat(own.get(), kDosboxLogName,
                                    O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (log.fd.get() < 0) {
    return failed(log.path);
  }
  return log;
}

}  // namespace trevanox
