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

std::string ReportStart::heldName() const {
  return hold_ >= 0 ? "/dev/fd/" + std::to_string(hold_) : std::string();
}

bool ReportStart::check(std::string_view path, RunError& errors, bool waitForWriter) {
  release();
  bytes_.clear();
  whole_ = false;
  const std::string name(path);
  const std::optional<int> own = ownDescriptorNamed(name);
  // A FIFO is held from this open on, so that it keeps a reader all along,
  // and read through what is held: its writer may have come and gone.
  const int fd =
      own ? files_.fcntl(*own, F_DUPFD_CLOEXEC, 0)
          : files_.open(name.c_str(),
                        O_RDONLY | O_NOCTTY | O_CLOEXEC | (waitForWriter ? 0 : O_NONBLOCK), 0);
  struct stat info {};
  const bool opened = fd >= 0 && files_.fstat(fd, &info) == 0;
  if (opened && S_ISFIFO(info.st_mode)) {
    hold_ = fd;
    return peekPipe(path, errors, waitForWriter);
  }
  const bool regular = opened && S_ISREG(info.st_mode) && (own || makeBlocking(files_, fd));
  if (regular) {
    readRegular(fd, own.has_value());
  }
  if (fd >= 0) {
    files_.close(fd);
  }
  // A regular file that opened opens for the conversion as well.
  if (regular) {
    return true;
  }
  // Anything else is opened once more as the conversion will open it, which
  // tells why it cannot be read.
  LineReader reader(errors, files_);
  reader.waitForWriters(waitForWriter);
  if (!reader.openReport(path)) {
    bytes_.clear();
    whole_ = false;
    return false;
  }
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
  // Either end non-blocking makes tee not wait (the copy is empty, so it
  // never waits for room).
  if (::pipe2(copy, O_CLOEXEC | (waitForWriter ? 0 : O_NONBLOCK)) != 0) {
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
