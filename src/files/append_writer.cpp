#include "files/append_writer.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>

#include "console/fatal_signals.hpp"

namespace trevanox {

namespace {
constexpr unsigned kNameAttempts = 100;
constexpr mode_t kPermissionBits = 0777;
}  // namespace

AppendWriter::AppendWriter(RunError& errors, FileApi& files) : errors_(errors), files_(files) {}

AppendWriter::~AppendWriter() {
  if (isOpen()) {
    abandon();
  }
}

bool AppendWriter::keepOff(const FileIdentity& report, std::string_view listName) {
  report_ = report;
  if (nameReaches(listName, report)) {
    errors_.record(RunError::Action::Create, listName, RunError::Reason::IsTheReport);
    return false;
  }
  return true;
}

bool AppendWriter::canCreate(std::string_view listName) {
  if (const int problem = listCreationProblem(listName)) {
    errors_.record(RunError::Action::Create, listName, problem);
    return false;
  }
  return true;
}

void AppendWriter::appendTextSlow(std::string_view fileName, std::string_view first,
                                  std::string_view second) {
  if (!isOpen()) {
    // A nameless call with nothing open ends a run that wrote no names;
    // after a failure nothing is made, so nothing is created either.
    if (fileName.empty() || errors_.failed() || !create(fileName)) {
      return;
    }
  } else if (fileName.empty()) {
    finish();
    return;
  }
  // A name and its line end go out in the same block, so that a run cut
  // short (a signal, a full disk) leaves a list of whole lines.
  if (!writeFailed_ && first.size() + second.size() > kBufferSize - fillCount_) {
    flushBuffer();
  }
  append(first);
  append(second);
}

bool AppendWriter::create(std::string_view fileName) {
  path_.assign(fileName.data(), fileName.size());
  unfinished_.clear();
  const ListTarget target = findListTarget(path_);
  if (target.kind == ListTarget::Kind::Failed) {
    errors_.record(RunError::Action::Create, path_, target.error);
    return false;
  }
  // Checked again here: the name may have been pointed elsewhere since.
  if (report_ && target.kind != ListTarget::Kind::New && identityOf(target.info) == *report_) {
    errors_.record(RunError::Action::Create, path_, RunError::Reason::IsTheReport);
    return false;
  }
  const int fd =
      target.kind == ListTarget::Kind::Other ? openAsItIs(target) : createUnfinished(target);
  if (fd < 0) {
    return false;
  }
  fd_ = fd;
  fillCount_ = 0;
  writeFailed_ = false;
  buffer_.reset(new (std::nothrow) char[kBufferSize + kCopySlack]);
  block_ = buffer_.get();
  regularList_ = target.kind != ListTarget::Kind::Other;
  blocksWritten_ = 0;
  if (!buffer_) {
    // The file stays open and empty; its texts are dropped until the finish.
    errors_.record(RunError::Action::Create, path_, ENOMEM);
    writeFailed_ = true;
  }
  return true;
}

int AppendWriter::openAsItIs(const ListTarget& target) {
  // Without O_NONBLOCK, opening a FIFO that no process reads would wait for
  // one for ever; with it the open fails at once (ENXIO). The program's own
  // descriptor is copied, so the list goes where it writes.
  const int fd =
      target.descriptor >= 0
          ? files_.fcntl(target.descriptor, F_DUPFD_CLOEXEC, 0)
          : files_.open(target.path.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC, 0);
  if (fd < 0) {
    if (errno == ENXIO && S_ISFIFO(target.info.st_mode)) {
      errors_.record(RunError::Action::Create, path_, RunError::Reason::NoReader);
    } else {
      errors_.record(RunError::Action::Create, path_, errno);
    }
    return -1;
  }
  // Names written over the program's own screen help nobody.
  if (::isatty(fd)) {
    files_.close(fd);
    errors_.record(RunError::Action::Create, path_, RunError::Reason::IsTerminal);
    return -1;
  }
  if (!makeBlocking(files_, fd)) {
    errors_.record(RunError::Action::Create, path_, errno);
    files_.close(fd);
    return -1;
  }
  return fd;
}

int AppendWriter::createUnfinished(const ListTarget& target) {
  const bool replacing = target.kind == ListTarget::Kind::Regular;
  // A list the user may not write is not replaced behind its back.
  if (replacing && ::faccessat(AT_FDCWD, target.path.c_str(), W_OK, AT_EACCESS) != 0) {
    errors_.record(RunError::Action::Create, path_, errno);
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
    errors_.record(RunError::Action::Create, path_, errno);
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

void AppendWriter::append(std::string_view text) {
  if (text.empty() || writeFailed_) {
    return;
  }
  if (text.size() > kBufferSize - fillCount_) {
    if (!flushBuffer()) {
      return;
    }
    if (text.size() > kBufferSize) {
      writeAll(text.data(), text.size());
      return;
    }
  }
  copyIn(text);
}

bool AppendWriter::writeAll(const char* data, std::size_t length) {
  // What the thread was given goes first.
  if (writeFailed_ || !drainBehind()) {
    return false;
  }
  if (const int error = writeWhole(files_, fd_, data, length)) {
    errors_.record(RunError::Action::Write, path_, error);
    writeFailed_ = true;
    return false;
  }
  return true;
}

bool AppendWriter::flushBuffer() {
  if (fillCount_ == 0) {
    return !writeFailed_;
  }
  if (behind_) {
    if (!writeFailed_) {
      block_ = behind_->handOver(fillCount_);
    }
    fillCount_ = 0;
    return noteBehindFailure();
  }
  const bool written = writeAll(block_, fillCount_);
  fillCount_ = 0;
  if (written && ++blocksWritten_ == kBlocksBeforeWriteBehind && regularList_) {
    startWriteBehind();
  }
  return written;
}

void AppendWriter::startWriteBehind() {
  auto behind = std::unique_ptr<WriteBehind>(
      new (std::nothrow) WriteBehind(files_, fd_, kBufferSize + kCopySlack));
  // Without memory or a thread for it, the list is written here as before.
  if (behind && behind->start()) {
    behind_ = std::move(behind);
    block_ = behind_->block();
  }
}

bool AppendWriter::drainBehind() {
  if (!behind_) {
    return !writeFailed_;
  }
  behind_->drain();
  // The drain hands on a part-filled slot: filling goes on in the next.
  block_ = behind_->block();
  return noteBehindFailure();
}

bool AppendWriter::noteBehindFailure() {
  if (writeFailed_) {
    return false;
  }
  if (const int error = behind_->failure()) {
    errors_.record(RunError::Action::Write, path_, error);
    writeFailed_ = true;
    return false;
  }
  return true;
}

void AppendWriter::finish() {
  flushBuffer();
  drainBehind();
  behind_.reset();
  const int fd = fd_;
  fd_ = -1;
  buffer_.reset();
  block_ = nullptr;
  fillCount_ = 0;
  writeFailed_ = false;
  // The descriptor is gone even when close() fails, so it is never retried.
  if (files_.close(fd) != 0) {
    errors_.record(RunError::Action::Close, path_, errno);
  }
  if (unfinished_.empty()) {
    return;
  }
  const FatalSignalsHeld held;
  // The run's record decides: a failure anywhere, the report's included,
  // leaves the old list as it was.
  if (!errors_.failed() && files_.rename(unfinished_.c_str(), target_.c_str()) != 0) {
    errors_.record(RunError::Action::Write, path_, errno);
  }
  if (errors_.failed()) {
    files_.unlink(unfinished_.c_str());
  }
  clearUnfinishedFile();
  unfinished_.clear();
}

void AppendWriter::abandon() {
  if (unfinished_.empty()) {
    // A FIFO, a device or a list written in place: what was handed on
    // still goes out.
    flushBuffer();
    drainBehind();
  }
  behind_.reset();
  files_.close(fd_);
  fd_ = -1;
  buffer_.reset();
  block_ = nullptr;
  fillCount_ = 0;
  if (!unfinished_.empty()) {
    const FatalSignalsHeld held;
    files_.unlink(unfinished_.c_str());
    clearUnfinishedFile();
    unfinished_.clear();
  }
}

}  // namespace trevanox
