#include "files/list_target.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "files/own_descriptor.hpp"

namespace trevanox {

OwnedDescriptor::~OwnedDescriptor() {
  if (fd_ >= 0) {
    ::close(fd_);
  }
}

OwnedDescriptor& OwnedDescriptor::operator=(OwnedDescriptor&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) {
      ::close(fd_);
    }
    fd_ = other.release();
  }
  return *this;
}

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

// A directory the user may search but not read still serves for the *at
// calls (its descriptor then cannot be synced).
int openDirectory(int base, std::string_view path) {
  const std::string name = path.empty() ? "." : std::string(path);
  int fd = ::openat(base, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0 && errno == EACCES) {
    fd = ::openat(base, name.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  }
  return fd;
}

// The link's text, however long; empty with errno set when it cannot be read.
std::string readLinkAt(int directory, const std::string& entry) {
  std::string link(256, '\0');
  for (;;) {
    const ssize_t length = ::readlinkat(directory, entry.c_str(), link.data(), link.size());
    if (length < 0) {
      return {};
    }
    if (static_cast<std::size_t>(length) < link.size()) {
      link.resize(static_cast<std::size_t>(length));
      return link;
    }
    link.resize(link.size() * 2);
  }
}

// The file attributes (append-only, immutable) the file system reports.
std::uint64_t attributesOf(int directory, const char* entry, int flags) {
  struct statx info {};
  if (::statx(directory, entry, flags, 0, &info) != 0) {
    return 0;
  }
  return info.stx_attributes & info.stx_attributes_mask;
}

constexpr std::uint64_t kLocked = STATX_ATTR_APPEND | STATX_ATTR_IMMUTABLE;

// Where a rename over the list would be refused, the finished list is
// copied into it instead.
ListTarget::Replace replacementFor(const ListTarget& target) {
  struct stat directory {};
  if (::fstat(target.directory.get(), &directory) != 0) {
    return ListTarget::Replace::ByRename;
  }
  const uid_t user = ::geteuid();
  const bool sticky = (directory.st_mode & S_ISVTX) != 0 && user != 0 && user != directory.st_uid &&
                      user != target.info.st_uid;
  // A file bind-mounted from the same file system has the device of its
  // directory; the kernel marks it as a mount's root.
  const bool mounted =
      directory.st_dev != target.info.st_dev ||
      (attributesOf(target.directory.get(), target.entry.c_str(), AT_SYMLINK_NOFOLLOW) &
       STATX_ATTR_MOUNT_ROOT) != 0;
  const bool locked = (attributesOf(target.directory.get(), "", AT_EMPTY_PATH) & kLocked) != 0;
  return sticky || mounted || locked ? ListTarget::Replace::InPlace : ListTarget::Replace::ByRename;
}

// Follows the name's symlinks, through directory descriptors, to the file a
// rename makes or replaces.
ListTarget resolveRegular(const std::string& given) {
  ListTarget target;
  const std::string_view first = directoryOf(given);
  target.directoryShown = first;
  target.entry = given.substr(first.size());
  OwnedDescriptor directory(openDirectory(AT_FDCWD, first));
  if (directory.get() < 0) {
    return failure(errno);
  }
  for (int links = 0;; ++links) {
    if (target.entry.empty() || target.entry == "." || target.entry == "..") {
      return failure(EISDIR);
    }
    struct stat info {};
    if (::fstatat(directory.get(), target.entry.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno != ENOENT) {
        return failure(errno);
      }
      target.kind = ListTarget::Kind::New;
      break;
    }
    if (!S_ISLNK(info.st_mode)) {
      target.kind = ListTarget::Kind::Regular;
      target.info = info;
      break;
    }
    if (links == kMaxLinks) {
      return failure(ELOOP);
    }
    const std::string link = readLinkAt(directory.get(), target.entry);
    if (link.empty()) {
      return failure(errno != 0 ? errno : ENOENT);
    }
    const bool absolute = link.starts_with('/');
    const std::string_view linkDirectory = directoryOf(link);
    OwnedDescriptor next(openDirectory(absolute ? AT_FDCWD : directory.get(), linkDirectory));
    if (next.get() < 0) {
      return failure(errno);
    }
    directory = std::move(next);
    target.directoryShown =
        (absolute ? std::string() : target.directoryShown) + std::string(linkDirectory);
    target.entry = link.substr(linkDirectory.size());
  }
  target.directory = std::move(directory);
  if (target.kind == ListTarget::Kind::Regular) {
    if (!S_ISREG(target.info.st_mode)) {
      return failure(EEXIST);  // changed under us since it was looked at
    }
    target.replace = replacementFor(target);
  }
  return target;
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
    return resolveRegular(given);
  }
  if (errno != ENOENT) {
    return failure(errno);
  }
  // /dev/stdout, /dev/fd/N of a descriptor the program was not given.
  if (ownDescriptorNamed(given)) {
    return failure(EBADF);
  }
  if (given.ends_with('/')) {
    return failure(EISDIR);  // as the system says when asked to create "name/"
  }
  return resolveRegular(given);
}

ListProblem listCreationProblem(const ListTarget& target) {
  const auto system = [](int error) { return ListProblem{ListProblem::Kind::System, error}; };
  switch (target.kind) {
    case ListTarget::Kind::Failed:
      return system(target.error);
    case ListTarget::Kind::Other:
      return S_ISDIR(target.info.st_mode) ? system(EISDIR) : ListProblem{};
    case ListTarget::Kind::New:
    case ListTarget::Kind::Regular:
      break;
  }
  // Whether the directory takes a new file is found by making it.
  const int directory = target.directory.get();
  if (target.kind == ListTarget::Kind::Regular) {
    // Neither replaced nor written in place; said before the system's
    // "Operation not permitted", which would not tell the user why.
    const std::uint64_t locked =
        attributesOf(directory, target.entry.c_str(), AT_SYMLINK_NOFOLLOW) & kLocked;
    if ((locked & STATX_ATTR_IMMUTABLE) != 0) {
      return {ListProblem::Kind::Immutable, EPERM};
    }
    if (locked != 0) {
      return {ListProblem::Kind::AppendOnly, EPERM};
    }
    // A list the user may not write is not replaced behind its back.
    if (::faccessat(directory, target.entry.c_str(), W_OK, AT_EACCESS) != 0) {
      return system(errno);
    }
  }
  return {};
}

namespace {

constexpr std::string_view kTemporaryMark = ".trevanox-";
constexpr std::string_view kTemporaryEnd = ".tmp";
constexpr std::size_t kTemporaryLetters = 6;
constexpr std::string_view kLetters =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

// The file system's limit is on one name, so a long list name is cut.
std::string_view temporaryStemOf(std::string_view entry) {
  const std::size_t suffix = kTemporaryMark.size() + kTemporaryLetters + kTemporaryEnd.size();
  return entry.size() + suffix > kMaxNameLength ? entry.substr(0, kMaxNameLength - suffix) : entry;
}

}  // namespace

std::string temporaryNameFor(std::string_view entry, unsigned attempt) {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  std::uint64_t mix =
      (static_cast<std::uint64_t>(::getpid()) << 32) ^ static_cast<std::uint64_t>(now.tv_nsec) ^
      (static_cast<std::uint64_t>(now.tv_sec) << 20) ^ (attempt * 0x9E3779B97F4A7C15u);
  std::string name(temporaryStemOf(entry));
  name += kTemporaryMark;
  for (std::size_t i = 0; i < kTemporaryLetters; ++i) {
    name += kLetters[mix % kLetters.size()];
    mix /= kLetters.size();
  }
  name += kTemporaryEnd;
  return name;
}

std::string temporaryPatternFor(std::string_view entry) {
  return std::string(temporaryStemOf(entry)) + std::string(kTemporaryMark) + "*" +
         std::string(kTemporaryEnd);
}

bool isTemporaryNameFor(std::string_view entry, std::string_view name) {
  const std::string_view stem = temporaryStemOf(entry);
  if (name.size() !=
          stem.size() + kTemporaryMark.size() + kTemporaryLetters + kTemporaryEnd.size() ||
      !name.starts_with(stem) || !name.ends_with(kTemporaryEnd) ||
      name.substr(stem.size(), kTemporaryMark.size()) != kTemporaryMark) {
    return false;
  }
  const std::string_view letters =
      name.substr(stem.size() + kTemporaryMark.size(), kTemporaryLetters);
  return letters.find_first_not_of(kLetters) == std::string_view::npos;
}

TemporaryLeftovers temporaryLeftoversIn(int directory, std::string_view entry) {
  TemporaryLeftovers found;
  // A directory the user may search but not read is not listed.
  const int listed = ::openat(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listed < 0) {
    return found;
  }
  DIR* const dir = ::fdopendir(listed);
  if (dir == nullptr) {
    ::close(listed);
    return found;
  }
  while (const dirent* file = ::readdir(dir)) {
    if (isTemporaryNameFor(entry, file->d_name)) {
      if (found.count++ == 0) {
        found.first = file->d_name;
      }
    }
  }
  ::closedir(dir);
  return found;
}

}  // namespace trevanox
