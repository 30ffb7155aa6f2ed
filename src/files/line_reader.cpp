#include "files/line_reader.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>

#include "files/byte_scan.hpp"
#include "files/own_descriptor.hpp"

namespace trevanox {

namespace {

constexpr char kCr = '\r';
constexpr char kLf = '\n';
constexpr char kCtrlZ = 26;

}  // namespace

LineReader::LineReader(RunError& errors, FileApi& files) : errors_(errors), files_(files) {}

LineReader::~LineReader() { close(); }

std::string_view LineReader::readLineSlow(std::string_view fileName, ReadStatus& status) {
  const std::string_view line = takeLine(fileName, status);
  updateFastEnd();
  return line;
}

std::string_view LineReader::paddedCarry() {
  // A line in the chunk has the buffer's padding behind it; the carry gets
  // its own.
  const std::size_t length = carry_.size();
  carry_.append(kLinePadding, '\0');
  return {carry_.data(), length};
}

bool LineReader::gather(const char* piece, std::size_t length) {
  if (length > kLineLimit - carry_.size()) {
    errors_.recordLongLine(path_, linesGiven_ + 1, kLineLimit);
    close();
    return false;
  }
  carry_.append(piece, length);
  return true;
}

std::string_view LineReader::takeLine(std::string_view fileName, ReadStatus& status) {
  carry_.clear();
  if (carry_.capacity() > kChunkSize) {
    carry_.shrink_to_fit();  // a long line's room is not kept for the rest of the report
  }
  if (fileName.empty()) {
    close(true);
    status = -1;
    return {};
  }
  if (!isOpen()) {
    if (!open(fileName)) {
      status = -1;
      return {};
    }
    status = 0;
  }
  if (!started_) {
    started_ = true;
    const Fill fill = fillChunk();
    if (fill != Fill::Data) {  // an empty file, or the first read failed
      close(fill == Fill::End);
      status = -1;
      return {};
    }
  } else if (finalPieceDone_) {
    close(true);
    status = -1;
    return {};
  }

  bool carrying = false;
  for (;;) {
    if (scanPos_ == chunkLength_) {
      // After a failure anywhere in the run (a write, above all) the rest of
      // the report is not read: the run ends at once.
      const Fill fill = errors_.failed() ? Fill::Failed : fillChunk();
      if (fill == Fill::Failed) {
        close();
        status = -1;
        return {};
      }
      if (fill == Fill::End) {
        // The text after the last line end; a DOS end-of-file mark ends it.
        if (const void* mark = std::memchr(carry_.data(), kCtrlZ, carry_.size())) {
          carry_.resize(static_cast<std::size_t>(static_cast<const char*>(mark) - carry_.data()));
        }
        finalPieceDone_ = true;
        ++linesGiven_;
        return paddedCarry();
      }
    }
    if (skipLf_) {
      skipLf_ = false;
      if (buffer_[scanPos_] == kLf) {
        ++scanPos_;
        continue;
      }
    }
    const std::size_t end = nextLineEnd();
    const char* const start = buffer_.get() + scanPos_;
    if (end == chunkLength_) {  // the line goes on in the next chunk
      if (!gather(start, end - scanPos_)) {
        status = -1;
        return {};
      }
      carrying = true;
      scanPos_ = end;
      continue;
    }
    std::string_view line(start, end - scanPos_);
    if (carrying) {
      if (!gather(line.data(), line.size())) {
        status = -1;
        return {};
      }
      line = paddedCarry();
    }
    ++linesGiven_;
    scanPos_ = end + 1;
    if (buffer_[end] == kCr) {
      if (scanPos_ < chunkLength_) {
        if (buffer_[scanPos_] == kLf) {
          ++scanPos_;
        }
      } else {
        skipLf_ = true;  // its LF, if any, opens the next chunk
      }
    }
    return line;
  }
}

bool LineReader::openReport(std::string_view fileName) { return isOpen() || open(fileName); }

bool LineReader::open(std::string_view fileName) {
  path_.assign(fileName.data(), fileName.size());
  // Without O_NONBLOCK, opening a FIFO that has no writer would wait for one.
  // The program's own descriptor (/dev/stdin) is copied, so reading goes on
  // where it stands.
  const std::optional<int> own = ownDescriptorNamed(path_);
  struct stat named {};
  const bool waitingFifo =
      !own && waitForWriter_ && ::stat(path_.c_str(), &named) == 0 && S_ISFIFO(named.st_mode);
  const int openFlags = O_RDONLY | O_NOCTTY | O_CLOEXEC | (waitingFifo ? 0 : O_NONBLOCK);
  const int fd =
      own ? files_.fcntl(*own, F_DUPFD_CLOEXEC, 0) : files_.open(path_.c_str(), openFlags, 0);
  if (fd < 0) {
    errors_.record(RunError::Action::Open, path_, errno);
    return false;
  }
  const auto refuse = [&](int errorNumber) {
    errors_.record(RunError::Action::Open, path_, errorNumber);
    files_.close(fd);
    return false;
  };
  struct stat info {};
  if (files_.fstat(fd, &info) != 0) {
    return refuse(errno);
  }
  if (S_ISDIR(info.st_mode)) {
    return refuse(EISDIR);
  }
  // A device never ends (/dev/zero, /dev/urandom) or waits on the user
  // (/dev/tty); FIFOs and pipes are read as files.
  if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode)) {
    // A terminal (standard input left at the keyboard) is told as such.
    errors_.record(RunError::Action::Open, path_,
                   ::isatty(fd) ? RunError::Reason::IsTerminal : RunError::Reason::NotRegular);
    files_.close(fd);
    return false;
  }
  // A FIFO opened without waiting stays non-blocking until its first read,
  // which alone can tell whether any process writes it. Otherwise reads block
  // as usual, so a FIFO or pipe ends only when its writer closes.
  const bool probe = !own && !waitingFifo && S_ISFIFO(info.st_mode);
  if (!probe && !makeBlocking(files_, fd)) {
    return refuse(errno);
  }
  chunkSize_ = chunkSizeFor(info);
  buffer_.reset(new (std::nothrow) char[chunkSize_ + kLinePadding]);
  ends_.reset(new (std::nothrow) std::uint64_t[markWords(chunkSize_)]);
  separators_.reset(new (std::nothrow) std::uint64_t[markWords(chunkSize_)]);
  if (!buffer_ || !ends_ || !separators_) {
    buffer_.reset();
    ends_.reset();
    separators_.reset();
    return refuse(ENOMEM);
  }
  std::memset(buffer_.get() + chunkSize_, 0, kLinePadding);
  fd_ = fd;
  chunkLength_ = 0;
  scanPos_ = 0;
  linesGiven_ = 0;
  skipLf_ = false;
  finalPieceDone_ = false;
  started_ = false;
  bytesRead_ = 0;
  probeWriter_ = probe;
  opened_ = info;
  identity_ = identityOf(info);
  return true;
}

std::size_t LineReader::chunkSizeFor(const struct stat& info) {
  // A short report is read whole in a chunk of about its size: the full
  // chunk's room (some 300 KiB with its marks) would be mapped and unmapped
  // again, a tenth of a short run's time.
  if (!S_ISREG(info.st_mode) || info.st_size < 0 ||
      static_cast<std::uint64_t>(info.st_size) >= kChunkSize) {
    return kChunkSize;
  }
  constexpr std::size_t kPage = 4096;
  return (static_cast<std::size_t>(info.st_size) / kPage + 1) * kPage;
}

bool LineReader::changedSinceOpen() {
  if (!S_ISREG(opened_.st_mode)) {
    return false;  // a FIFO's times move with every write
  }
  struct stat now {};
  if (files_.fstat(fd_, &now) == 0 &&
      (now.st_size != opened_.st_size || now.st_mtim.tv_sec != opened_.st_mtim.tv_sec ||
       now.st_mtim.tv_nsec != opened_.st_mtim.tv_nsec)) {
    return true;
  }
  // Replaced by another file under the same name (mv, an editor's save). A
  // name that is gone changed nothing that was read.
  struct stat named {};
  return ::stat(path_.c_str(), &named) == 0 && identityOf(named) != identityOf(opened_);
}

void LineReader::close(bool checkUnchanged) {
  if (fd_ >= 0) {
    if (checkUnchanged && changedSinceOpen()) {
      errors_.record(RunError::Action::Read, path_, RunError::Reason::Changed);
    }
    files_.close(fd_);  // nothing was written, so a failed close loses nothing
    fd_ = -1;
  }
  buffer_.reset();
  ends_.reset();
  separators_.reset();
  chunkLength_ = 0;
  scanPos_ = 0;
  skipLf_ = false;
  finalPieceDone_ = false;
  fastEnd_ = 0;
  started_ = false;
  probeWriter_ = false;
}

LineReader::Fill LineReader::fillChunk() {
  ssize_t got;
  do {
    got = files_.read(fd_, buffer_.get(), chunkSize_);
  } while (got < 0 && errno == EINTR);
  if (probeWriter_) {
    probeWriter_ = false;
    // Nothing at all and no writer: waiting would leave the user at a
    // screen that reads no key.
    if (got == 0) {
      errors_.record(RunError::Action::Open, path_, RunError::Reason::NoWriter);
      return Fill::Failed;
    }
    const bool writerThere = got < 0 && errno == EAGAIN;
    if (!makeBlocking(files_, fd_)) {
      errors_.record(RunError::Action::Read, path_, errno);
      return Fill::Failed;
    }
    if (writerThere) {
      return fillChunk();  // now waits for the writer's bytes as usual
    }
  }
  if (got < 0) {
    errors_.record(RunError::Action::Read, path_, errno);
    return Fill::Failed;
  }
  scanPos_ = 0;
  chunkLength_ = static_cast<std::size_t>(got);
  bytesRead_ += chunkLength_;
  markChunk(buffer_.get(), chunkLength_, separator_, ends_.get(), separators_.get());
  return chunkLength_ == 0 ? Fill::End : Fill::Data;
}

}  // namespace trevanox
