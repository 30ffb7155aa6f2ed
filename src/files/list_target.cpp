#include "files/list_target.hpp"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>

#include "files/own_descriptor.hpp"

namespace trevanox {

namespace {

// As many links as the system itself follows before it says ELOOP.
constexpr int kMaxLinks = 40;
constexpr std::size_t kMaxNameLength = NAME_MAX;

std::string_view directoryOf(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) {
    return {};
  }
  return path.substr(0, slash + 1);  // keeps its slash; "/" for the root
}

ListTarget failure(int error) {
  ListTarget target;
  target.error = error;
  return target;
}

// A dangling symlink leads to the name where the list is to be created.
ListTarget followToNewFile(std::string path) {
  for (int links = 0; links <= kMaxLinks; ++links) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
      ListTarget target;
      target.kind = ListTarget::Kind::New;
      target.path = std::move(path);
      return target;
    }
    std::string link(PATH_MAX, '\0');
    const ssize_t length = ::readlink(path.c_str(), link.data(), link.size());
    if (length < 0 || static_cast<std::size_t>(length) >= link.size()) {
      return failure(length < 0 ? errno : ENAMETOOLONG);
    }
    link.resize(static_cast<std::size_t>(length));
    path = link.starts_with('/') ? link : std::string(directoryOf(path)) + link;
  }
  return failure(ELOOP);
}

}  // namespace

ListTarget findListTarget(std::string_view name) {
  const std::string given(name);
  if (given.empty()) {
    return failure(ENOENT);
  }
  ListTarget target;
  if (::stat(given.c_str(), &target.info) == 0) {
    if (const std::optional<int> own = ownDescriptorNamed(given)) {
      target.kind = ListTarget::Kind::Other;
      target.path = given;
      target.descriptor = *own;
      return target;
    }
    if (!S_ISREG(target.info.st_mode)) {
      target.kind = ListTarget::Kind::Other;
      target.path = given;
      return target;
    }
    const std::unique_ptr<char, decltype(&std::free)> real(::realpath(given.c_str(), nullptr),
                                                           &std::free);
    if (!real) {
      return failure(errno);
    }
    target.kind = ListTarget::Kind::Regular;
    target.path = real.get();
    return target;
  }
  if (errno != ENOENT) {
    return failure(errno);
  }
  if (given.ends_with('/')) {
    return failure(EISDIR);  // as the system says when asked to create "name/"
  }
  return followToNewFile(given);
}

int listCreationProblem(std::string_view name) {
  const ListTarget target = findListTarget(name);
  switch (target.kind) {
    case ListTarget::Kind::Failed:
      return target.error;
    case ListTarget::Kind::Other:
      return S_ISDIR(target.info.st_mode) ? EISDIR : 0;
    case ListTarget::Kind::New:
    case ListTarget::Kind::Regular:
      break;
  }
  const bool replacing = target.kind == ListTarget::Kind::Regular;
  if (replacing && ::faccessat(AT_FDCWD, target.path.c_str(), W_OK, AT_EACCESS) != 0) {
    return errno;
  }
  const std::string_view directory = directoryOf(target.path);
  const std::string where = directory.empty() ? "." : std::string(directory);
  if (::faccessat(AT_FDCWD, where.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
    const int error = errno;
    // A list that may be written where its directory may not is written in place.
    if (!(replacing && (error == EACCES || error == EPERM))) {
      return error;
    }
  }
  return 0;
}

std::string temporaryNameFor(std::string_view target, unsigned attempt) {
  static constexpr char kLetters[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  std::uint64_t mix =
      (static_cast<std::uint64_t>(::getpid()) << 32) ^ static_cast<std::uint64_t>(now.tv_nsec) ^
      (static_cast<std::uint64_t>(now.tv_sec) << 20) ^ (attempt * 0x9E3779B97F4A7C15u);
  std::string suffix = ".trevanox-";
  for (int i = 0; i < 6; ++i) {
    suffix += kLetters[mix % (sizeof kLetters - 1)];
    mix /= sizeof kLetters - 1;
  }
  suffix += ".tmp";
  const std::string_view directory = directoryOf(target);
  std::string_view base = target.substr(directory.size());
  // The file system's limit is on one name, so a long list name is cut.
  if (base.size() + suffix.size() > kMaxNameLength) {
    base = base.substr(0, kMaxNameLength - suffix.size());
  }
  return std::string(directory) + std::string(base) + suffix;
}

}  // namespace trevanox
