#include "files/list_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "console/fatal_signals.hpp"

namespace trevanox {

namespace {
constexpr unsigned kNameAttempts = 100;
constexpr mode_t kPermissionBits = 0777;
}  // namespace

ListFile::ListFile(RunError& errors, FileApi& files) : errors_(errors), files_(files) {}

ListFile::~ListFile() {
  if (isOpen()) {
    abandon();
  }
}

bool ListFile::keepOff(const FileIdentity& report, std::string_view listName) {
  report_ = report;
  if (nameReaches(listName, report)) {
    errors_.record(RunError::Action::Create, listName, RunError::Reason::IsTheReport);
    return false;
  }
  return true;
}

bool ListFile::canCreate(std::string_view listName) {
  if (const int problem = listCreationProblem(listName)) {
    errors_.record(RunError::Action::Create, listName, problem);
    return false;
  }
  return true;
}

bool ListFile::create(std::string_view listName) {
  name_.assign(listName.data(), listName.size());
  unfinished_.clear();
  const ListTarget target = findListTarget(name_);
  if (target.kind == ListTarget::Kind::Failed) {
    errors_.record(RunError::Action::Create, name_, target.error);
    return false;
  }
  // Checked again here: the name may have been pointed elsewhere since.
  if (report_ && target.kind != ListTarget::Kind::New && identityOf(target.info) == *report_) {
    errors_.record(RunError::Action::Create, name_, RunError::Reason::IsTheReport);
    return false;
  }
  const int fd =
      target.kind == ListTarget::Kind::Other ? openAsItIs(target) : createUnfinished(target);
  if (fd < 0) {
    return false;
  }
  fd_ = fd;
  regular_ = target.kind != ListTarget::Kind::Other;
  return true;
}

int ListFile::openAsItIs(const ListTarget& target) {
  // Without O_NONBLOCK, opening a FIFO that no process reads would wait for
  // one for ever; with it the open fails at once (ENXIO). The program's own
  // descriptor is copied, so the list goes where it writes.
  const int fd =
      target.descriptor >= 0
          ? files_.fcntl(target.descriptor, F_DUPFD_CLOEXEC, 0)
          : files_.open(target.path.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC, 0);
  if (fd < 0) {
    if (errno == ENXIO && S_ISFIFO(target.info.st_mode)) {
      errors_.record(RunError::Action::Create, name_, RunError::Reason::NoReader);
    } else {
      errors_.record(RunError::Action::Create, name_, errno);
    }
    return -1;
  }
  // Names written over the program's own screen help nobody.
  if (::isatty(fd)) {
    files_.close(fd);
    errors_.record(RunError::Action::Create, name_, RunError::Reason::IsTerminal);
    return -1;
  }
  if (!makeBlocking(files_, fd)) {
    errors_.record(RunError::Action::Create, name_, errno);
    files_.close(fd);
    return -1;
  }
  return fd;
}

int ListFile::createUnfinished(const ListTarget& target) {
  const bool replacing = target.kind == ListTarget::Kind::Regular;
  // A list the user may not write is not replaced behind its back.
  if (replacing && ::faccessat(AT_FDCWD, target.path.c_str(), W_OK, AT_EACCESS) != 0) {
    errors_.record(RunError::Action::Create, name_, errno);
    return -1;
  }
  // Never wider than the old list's bits, so its contents are not readable
  // by more people even for a moment; a new list gets 0666 less the umask.
  const mode_t mode = replacing ? target.info.st_mode & kPermissionBits : 0666;
  int fd = -1;
  {
    const FatalSignalsHeld held;
    std::string name;
    for (unsigned attempt = 0; attempt < kNameAttempts && fd < 0; ++attempt) {
      name = temporaryNameFor(target.path, attempt);
      fd = files_.open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
      if (fd < 0 && errno != EEXIST) {
        break;
      }
    }
    if (fd >= 0) {
      registerUnfinishedFile(name);
      unfinished_ = std::move(name);
    }
  }
  if (fd < 0) {
    // A list the user may write in a directory they may not: written in
    // place as before, since no file can be made beside it.
    if (replacing && (errno == EACCES || errno == EPERM)) {
      fd = files_.open(target.path.c_str(), O_WRONLY | O_TRUNC | O_NOCTTY | O_CLOEXEC, 0);
      if (fd >= 0) {
        return fd;
      }
    }
    errors_.record(RunError::Action::Create, name_, errno);
    return -1;
  }
  if (replacing) {
    // Owner and group as the old list had them where the system lets us
    // (root may), then its bits exactly, which the umask may have narrowed.
    if (target.info.st_uid != ::geteuid() || target.info.st_gid != ::getegid()) {
      if (files_.fchown(fd, target.info.st_uid, target.info.st_gid) != 0) {
        files_.fchown(fd, static_cast<uid_t>(-1), target.info.st_gid);
      }
    }
    files_.fchmod(fd, mode);
  }
  target_ = target.path;
  return fd;
}

void ListFile::commit() {
  const int fd = fd_;
  fd_ = -1;
  // The descriptor is gone even when close() fails, so it is never retried.
  if (files_.close(fd) != 0) {
    errors_.record(RunError::Action::Close, name_, errno);
  }
  if (unfinished_.empty()) {
    return;
  }
  const FatalSignalsHeld held;
  // The run's record decides: a failure anywhere, the report's included,
  // leaves the old list as it was.
  if (!errors_.failed() && files_.rename(unfinished_.c_str(), target_.c_str()) != 0) {
    errors_.record(RunError::Action::Write, name_, errno);
  }
  if (errors_.failed()) {
    files_.unlink(unfinished_.c_str());
  }
  clearUnfinishedFile();
  unfinished_.clear();
}

void ListFile::abandon() {
  files_.close(fd_);
  fd_ = -1;
  if (!unfinished_.empty()) {
    const FatalSignalsHeld held;
    files_.unlink(unfinished_.c_str());
    clearUnfinishedFile();
    unfinished_.clear();
  }
}

}  // namespace trevanox
