#include "files/report_start.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "files/line_reader.hpp"
#include "files/own_descriptor.hpp"

namespace trevanox {

void ReportStart::release() {
  if (hold_ >= 0) {
    files_.close(hold_);
    hold_ = -1;
  }
}

bool ReportStart::check(std::string_view path, RunError& errors, bool waitForWriter) {
  release();
  bytes_.clear();
  whole_ = false;
  const std::string name(path);
  const std::optional<int> own = ownDescriptorNamed(name);
  // Opened before the line reader's test open and closed after it: a FIFO
  // keeps a reader all along.
  const int fd = own ? files_.fcntl(*own, F_DUPFD_CLOEXEC, 0)
                     : files_.open(name.c_str(),
                                   O_RDONLY | O_NOCTTY | O_CLOEXEC | (waitForWriter ? 0 : O_NONBLOCK),
                                   0);
  const auto drop = [&] {
    if (fd >= 0) {
      files_.close(fd);
    }
  };
  {
    LineReader reader(errors, files_);
    reader.waitForWriters(waitForWriter);
    if (!reader.openReport(path)) {
      drop();
      return false;
    }
  }
  struct stat info {};
  if (fd < 0 || files_.fstat(fd, &info) != 0) {
    drop();
    return true;  // the conversion's own open will tell
  }
  if (S_ISFIFO(info.st_mode)) {
    hold_ = fd;
    return peekPipe(path, errors, waitForWriter);
  }
  if (S_ISREG(info.st_mode)) {
    readRegular(fd, own.has_value());
  }
  drop();
  return true;
}

void ReportStart::readRegular(int fd, bool ownDescriptor) {
  bytes_.resize(kBytes);
  std::size_t got = 0;
  bool ended = false;
  if (ownDescriptor) {
    // The program's own file: read where it stands, without moving it.
    const off_t at = ::lseek(fd, 0, SEEK_CUR);
    const ssize_t n = at < 0 ? -1 : ::pread(fd, bytes_.data(), kBytes, at);
    got = n > 0 ? static_cast<std::size_t>(n) : 0;
    ended = n >= 0 && got < kBytes;
  } else {
    while (got < kBytes) {
      const ssize_t n = files_.read(fd, bytes_.data() + got, kBytes - got);
      if (n < 0 && errno == EINTR) {
        continue;
      }
      if (n <= 0) {
        ended = n == 0;
        break;
      }
      got += static_cast<std::size_t>(n);
    }
  }
  bytes_.resize(got);
  whole_ = ended;
}

bool ReportStart::peekPipe(std::string_view path, RunError& errors, bool waitForWriter) {
  int copy[2];
  if (::pipe2(copy, O_CLOEXEC | O_NONBLOCK) != 0) {
    return true;  // no guess, but nothing against the conversion
  }
  // tee copies what the FIFO holds and leaves it there. With nothing in it,
  // 0 says that no process writes it; EAGAIN that one does.
  ssize_t got;
  do {
    got = ::tee(hold_, copy[1], kBytes, waitForWriter ? 0 : SPLICE_F_NONBLOCK);
  } while (got < 0 && errno == EINTR);
  bool ok = true;
  if (got == 0 && !waitForWriter) {
    errors.record(RunError::Action::Open, path, RunError::Reason::NoWriter);
    release();
    ok = false;
  } else if (got > 0) {
    bytes_.resize(static_cast<std::size_t>(got));
    const ssize_t n = ::read(copy[0], bytes_.data(), bytes_.size());
    bytes_.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  }
  ::close(copy[0]);
  ::close(copy[1]);
  return ok;
}

}  // namespace trevanox
