#include "files/list_file.hpp"

#include <fcntl.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "console/fatal_signals.hpp"
#include "files/own_descriptor.hpp"
#include "files/write_whole.hpp"

namespace trevanox {

namespace {

constexpr unsigned kNameAttempts = 100;
constexpr mode_t kPermissionBits = 0777;
constexpr std::size_t kCopyBlock = 64 * 1024;

// The old list's extended attributes (ACLs and security labels are among
// them) onto the new one, each where the file system lets us; what it
// refuses is left, as cp -a does.
void copyAttributes(int directory, const std::string& entry, int to) {
  const int from =
      ::openat(directory, entry.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (from < 0) {
    return;
  }
  std::vector<char> names;
  for (int tries = 0; tries < 4; ++tries) {
    const ssize_t size = ::flistxattr(from, nullptr, 0);
    if (size <= 0) {
      break;
    }
    names.resize(static_cast<std::size_t>(size));
    const ssize_t got = ::flistxattr(from, names.data(), names.size());
    if (got >= 0) {
      names.resize(static_cast<std::size_t>(got));
      break;
    }
    names.clear();
  }
  std::vector<char> value;
  for (std::size_t at = 0; at < names.size();) {
    const char* attribute = names.data() + at;
    at += std::char_traits<char>::length(attribute) + 1;
    const ssize_t size = ::fgetxattr(from, attribute, nullptr, 0);
    if (size < 0) {
      continue;
    }
    value.resize(static_cast<std::size_t>(size));
    const ssize_t got = ::fgetxattr(from, attribute, value.data(), value.size());
    if (got >= 0) {
      ::fsetxattr(to, attribute, value.data(), static_cast<std::size_t>(got), 0);
    }
  }
  ::close(from);
}

}  // namespace

ListFile::ListFile(RunError& errors, FileApi& files) : errors_(errors), files_(files) {}

ListFile::~ListFile() {
  if (isOpen()) {
    abandon();
  }
}

bool ListFile::keepOff(const FileIdentity& report, int reportDescriptor,
                       std::string_view listName) {
  report_ = report;
  // The report took the number of a descriptor the user named but had closed.
  const std::optional<int> own = ownDescriptorNamed(listName);
  if (own && *own == reportDescriptor) {
    errors_.record(RunError::Action::Create, listName, EBADF);
    return false;
  }
  if (nameReaches(listName, report)) {
    errors_.record(RunError::Action::Create, listName, RunError::Reason::IsTheReport);
    return false;
  }
  return true;
}

void ListFile::recordProblem(const ListProblem& problem) {
  switch (problem.kind) {
    case ListProblem::Kind::None:
      break;
    case ListProblem::Kind::System:
      errors_.record(RunError::Action::Create, name_, problem.error);
      break;
    case ListProblem::Kind::AppendOnly:
      errors_.record(RunError::Action::Create, name_, RunError::Reason::AppendOnly);
      break;
    case ListProblem::Kind::Immutable:
      errors_.record(RunError::Action::Create, name_, RunError::Reason::Immutable);
      break;
  }
}

bool ListFile::prepare(std::string_view listName) {
  name_.assign(listName.data(), listName.size());
  temporary_.clear();
  aside_ = OwnedDescriptor();
  leftovers_ = {};
  prepared_ = false;
  ListTarget target = findListTarget(name_);
  if (target.kind == ListTarget::Kind::Failed) {
    errors_.record(RunError::Action::Create, name_, target.error);
    return false;
  }
  if (report_ && target.kind != ListTarget::Kind::New && identityOf(target.info) == *report_) {
    errors_.record(RunError::Action::Create, name_, RunError::Reason::IsTheReport);
    return false;
  }
  if (const ListProblem problem = listCreationProblem(target)) {
    recordProblem(problem);
    return false;
  }
  if (target.kind == ListTarget::Kind::Other) {
    mode_ = Mode::AsItIs;
    otherPath_ = std::move(target.path);
    otherInfo_ = target.info;
    otherDescriptor_ = target.descriptor;
    prepared_ = true;
    return true;
  }
  directory_ = std::move(target.directory);
  entry_ = std::move(target.entry);
  directoryShown_ = std::move(target.directoryShown);
  replace_ = target.replace;
  replacing_ = target.kind == ListTarget::Kind::Regular;
  // Looked for before this run may add one of its own.
  leftovers_ = temporaryLeftoversIn(directory_.get(), entry_);
  if (leftovers_.count == 1) {
    leftovers_.first = directoryShown_ + leftovers_.first;
  } else if (leftovers_.count > 1) {
    leftovers_.first = directoryShown_ + temporaryPatternFor(entry_);
  }
  fd_ = createUnfinished(target.info);
  prepared_ = fd_ >= 0;
  return prepared_;
}

bool ListFile::reachesReport() const {
  struct stat info {};
  return report_ && ::fstatat(directory_.get(), entry_.c_str(), &info, 0) == 0 &&
         identityOf(info) == *report_;
}

bool ListFile::create(std::string_view listName) {
  if (!prepared_ && !prepare(listName)) {
    return false;
  }
  prepared_ = false;
  if (mode_ == Mode::AsItIs) {
    fd_ = openAsItIs();
    return fd_ >= 0;
  }
  // Checked again here: the name may have been pointed at the report since.
  if (reachesReport()) {
    abandon();
    errors_.record(RunError::Action::Create, name_, RunError::Reason::IsTheReport);
    return false;
  }
  return true;
}

int ListFile::openAsItIs() {
  // Without O_NONBLOCK, opening a FIFO that no process reads would wait for
  // one for ever; with it the open fails at once (ENXIO). The program's own
  // descriptor is copied, so the list goes where it writes.
  const int fd =
      otherDescriptor_ >= 0
          ? files_.fcntl(otherDescriptor_, F_DUPFD_CLOEXEC, 0)
          : files_.open(otherPath_.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC, 0);
  if (fd < 0) {
    if (errno == ENXIO && S_ISFIFO(otherInfo_.st_mode)) {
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

namespace {

// What a directory that takes no new file answers: not the user's to
// write, immutable, on a read-only file system (an old list mounted there
// may still be written).
bool refusesNewFiles(int error) { return error == EACCES || error == EPERM || error == EROFS; }

}  // namespace

int ListFile::createUnfinished(const struct stat& old) {
  // Never wider than the old list's bits, so its contents are not readable
  // by more people even for a moment; a new list gets 0666 less the umask.
  const mode_t mode = replacing_ ? old.st_mode & kPermissionBits : 0666;
  // Read as well as written: a list copied into the old one is read back.
  mode_ = Mode::Unnamed;
  int fd = files_.openat(directory_.get(), ".", O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
  if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
    fd = createNamed(mode);  // a file system (or kernel) without unnamed files
  }
  if (fd < 0 && replacing_ && refusesNewFiles(errno)) {
    // The old list, which the user may write, takes the finished list: it
    // is written aside until then, and copied in once the run has ended well.
    const int refused = errno;
    mode_ = Mode::Unnamed;
    fd = createAside();
    if (fd >= 0) {
      replace_ = ListTarget::Replace::InPlace;
      return fd;
    }
    errors_.record(RunError::Action::Create, name_, refused);
    errors_.noteNorIn(asideShown_, errno);
    return -1;
  }
  if (fd < 0) {
    errors_.record(RunError::Action::Create, name_, errno);
    return -1;
  }
  if (replacing_) {
    // Owner and group as the old list had them where the system lets us
    // (root may), then its bits exactly, which the umask may have narrowed,
    // then what else it carried.
    if (old.st_uid != ::geteuid() || old.st_gid != ::getegid()) {
      if (files_.fchown(fd, old.st_uid, old.st_gid) != 0) {
        files_.fchown(fd, static_cast<uid_t>(-1), old.st_gid);
      }
    }
    files_.fchmod(fd, mode);
    copyAttributes(directory_.get(), entry_, fd);
  }
  return fd;
}

int ListFile::createAside() {
  const char* const tmpdir = std::getenv("TMPDIR");
  const std::string where = tmpdir != nullptr && *tmpdir != '\0' ? tmpdir : "/tmp";
  asideShown_ = where.ends_with('/') ? where : where + "/";
  const int directory = files_.open(where.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (directory < 0) {
    return -1;
  }
  // Only its owner may read it there, whoever shares that directory.
  const int fd = files_.openat(directory, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd < 0) {
    const int error = errno;
    files_.close(directory);
    errno = error;
    return -1;
  }
  aside_ = OwnedDescriptor(directory);
  return fd;
}

int ListFile::createNamed(mode_t mode) {
  mode_ = Mode::Named;
  const FatalSignalsHeld held;
  int fd = -1;
  std::string name;
  for (unsigned attempt = 0; attempt < kNameAttempts && fd < 0; ++attempt) {
    name = temporaryNameFor(entry_, attempt);
    fd = files_.openat(directory_.get(), name.c_str(),
                       O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0 && errno != EEXIST) {
      break;
    }
  }
  if (fd >= 0) {
    registerUnfinishedFile(directoryShown_ + name);
    temporary_ = std::move(name);
  }
  return fd;
}

bool ListFile::nameUnfinished(int fd) {
  char self[32];
  std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
  for (unsigned attempt = 0; attempt < kNameAttempts; ++attempt) {
    std::string name = temporaryNameFor(entry_, attempt);
    int linked = files_.linkat(AT_FDCWD, self, unfinishedIn(), name.c_str(), AT_SYMLINK_FOLLOW);
    if (linked != 0 && errno == ENOENT) {
      // No /proc: the descriptor itself, which needs a privilege.
      linked = files_.linkat(fd, "", unfinishedIn(), name.c_str(), AT_EMPTY_PATH);
    }
    if (linked == 0) {
      temporary_ = std::move(name);
      return true;
    }
    if (errno != EEXIST) {
      break;
    }
  }
  errors_.record(RunError::Action::Write, name_, errno);
  return false;
}

void ListFile::closeRecorded(int fd) {
  // The descriptor is gone even when close() fails, so it is never retried.
  if (files_.close(fd) != 0) {
    errors_.record(RunError::Action::Close, name_, errno);
  }
}

void ListFile::dropUnfinished() {
  if (!temporary_.empty()) {
    files_.unlinkat(unfinishedIn(), temporary_.c_str(), 0);
    temporary_.clear();
  }
  if (mode_ == Mode::Named) {
    clearUnfinishedFile();
  }
}

int ListFile::copyIntoList(int from, bool& damaged) {
  // Made here: the copy makes only file calls, wherever it runs.
  std::vector<char> block(kCopyBlock);
  // A SIGKILL or the OOM killer part way through would leave the old
  // list's start written over: the copy goes on to its end without us.
  const int outcome = files_.runToItsEnd([&] {
    bool written = false;
    const int error = copyBlocks(from, block, written);
    return error * 2 + (written ? 1 : 0);
  });
  if (outcome == FileApi::kWorkCutShort) {
    damaged = true;
    return EINTR;
  }
  damaged = (outcome & 1) != 0;
  return outcome / 2;
}

int ListFile::copyBlocks(int from, std::vector<char>& block, bool& damaged) {
  damaged = false;
  // Written over from its start and cut to length at the end, never emptied
  // first: signals are held meanwhile, and a failure part way says so.
  const int to = files_.openat(directory_.get(), entry_.c_str(),
                               O_WRONLY | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC, 0);
  if (to < 0) {
    return errno;
  }
  int error = 0;
  off_t at = 0;
  while (error == 0) {
    const ssize_t got = files_.pread(from, block.data(), block.size(), at);
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got <= 0) {
      error = got < 0 ? errno : 0;
      break;
    }
    damaged = true;
    error = writeWhole(files_, to, block.data(), static_cast<std::size_t>(got));
    at += got;
  }
  if (error == 0 && files_.ftruncate(to, at) != 0) {
    error = errno;
    damaged = true;
  }
  if (error == 0 && flushes() && files_.fdatasync(to) != 0) {
    error = errno;
  }
  if (files_.close(to) != 0 && error == 0) {
    error = errno;
  }
  return error;
}

void ListFile::keepAfterFailedCopy(int error, bool damaged) {
  errors_.record(RunError::Action::Write, name_, error);
  if (damaged) {
    errors_.noteOldDamaged();
  }
  if (!temporary_.empty()) {
    errors_.noteKeptAs((aside_.get() >= 0 ? asideShown_ : directoryShown_) + temporary_);
    temporary_.clear();
  }
}

void ListFile::syncDirectory() {
  // A directory opened only to be searched cannot be synced, and some file
  // systems do not sync directories at all: their rename stands as it is.
  if (files_.fsync(directory_.get()) != 0 && errno != EBADF && errno != EINVAL) {
    errors_.record(RunError::Action::Write, name_, errno);
  }
}

void ListFile::commit() {
  const int fd = fd_;
  fd_ = -1;
  if (!isRegular()) {
    closeRecorded(fd);
    return;
  }
  const FatalSignalsHeld held;
  // The run's record decides: a failure anywhere, the report's included,
  // leaves the old list as it was.
  if (!errors_.failed() && flushes() && files_.fdatasync(fd) != 0) {
    errors_.record(RunError::Action::Write, name_, errno);
  }
  if (errors_.failed()) {
    closeRecorded(fd);
    dropUnfinished();
    return;
  }
  if (replace_ == ListTarget::Replace::InPlace) {
    // Copied in from the open file: the list's directory, which may keep
    // every name made in it (append-only), gets no temporary one; only a
    // failed copy names the new list, so that it is not lost.
    bool damaged = false;
    if (const int error = copyIntoList(fd, damaged)) {
      if (mode_ == Mode::Unnamed) {
        nameUnfinished(fd);
      }
      keepAfterFailedCopy(error, damaged);
    }
    closeRecorded(fd);
    dropUnfinished();
    return;
  }
  if (mode_ == Mode::Unnamed) {
    nameUnfinished(fd);
  }
  closeRecorded(fd);
  if (errors_.failed()) {
    dropUnfinished();
    return;
  }
  if (files_.renameat(directory_.get(), temporary_.c_str(), directory_.get(), entry_.c_str()) ==
      0) {
    temporary_.clear();
    dropUnfinished();
    if (durable_) {
      syncDirectory();
    }
    return;
  }
  const int refused = errno;
  // The finished list is not thrown away: copied into the old one, or
  // else kept under its own name, which the message gives.
  const int from = files_.openat(directory_.get(), temporary_.c_str(), O_RDONLY | O_CLOEXEC, 0);
  bool damaged = false;
  const int error = from < 0 ? errno : copyIntoList(from, damaged);
  if (from >= 0) {
    files_.close(from);
  }
  if (error != 0) {
    keepAfterFailedCopy(refused, damaged);
  }
  dropUnfinished();
}

void ListFile::abandon() {
  files_.close(fd_);
  fd_ = -1;
  if (isRegular()) {
    const FatalSignalsHeld held;
    dropUnfinished();
  }
}

}  // namespace trevanox
