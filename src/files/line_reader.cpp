#include "files/line_reader.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <new>

#include "files/byte_scan.hpp"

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

std::string_view LineReader::takeLine(std::string_view fileName, ReadStatus& status) {
  carry_.clear();
  if (fileName.empty()) {
    close();
    status = -1;
    return {};
  }
  if (!isOpen()) {
    if (!open(fileName)) {
      status = -1;
      return {};
    }
    status = 0;
    if (fillChunk() != Fill::Data) {  // an empty file, or the first read failed
      close();
      status = -1;
      return {};
    }
  } else if (finalPieceDone_) {
    close();
    status = -1;
    return {};
  }

  bool carrying = false;
  for (;;) {
    if (scanPos_ == chunkLength_) {
      const Fill fill = fillChunk();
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
      carry_.append(start, end - scanPos_);
      carrying = true;
      scanPos_ = end;
      continue;
    }
    std::string_view line(start, end - scanPos_);
    if (carrying) {
      carry_.append(line);
      line = paddedCarry();
    }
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

bool LineReader::open(std::string_view fileName) {
  path_.assign(fileName.data(), fileName.size());
  // Without O_NONBLOCK, opening a FIFO that has no writer would wait for one.
  const int fd = files_.open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC, 0);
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
  // Reads block as usual, so a FIFO or pipe ends only when its writer closes.
  const int flags = files_.fcntl(fd, F_GETFL, 0);
  if (flags < 0 || files_.fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) < 0) {
    return refuse(errno);
  }
  buffer_.reset(new (std::nothrow) char[kChunkSize + kLinePadding]);
  if (!buffer_) {
    return refuse(ENOMEM);
  }
  std::memset(buffer_.get() + kChunkSize, 0, kLinePadding);
  fd_ = fd;
  chunkLength_ = 0;
  scanPos_ = 0;
  skipLf_ = false;
  finalPieceDone_ = false;
  return true;
}

void LineReader::close() {
  if (fd_ >= 0) {
    files_.close(fd_);  // nothing was written, so a failed close loses nothing
    fd_ = -1;
  }
  buffer_.reset();
  chunkLength_ = 0;
  scanPos_ = 0;
  skipLf_ = false;
  finalPieceDone_ = false;
  fastEnd_ = 0;
}

LineReader::Fill LineReader::fillChunk() {
  ssize_t got;
  do {
    got = files_.read(fd_, buffer_.get(), kChunkSize);
  } while (got < 0 && errno == EINTR);
  if (got < 0) {
    errors_.record(RunError::Action::Read, path_, errno);
    return Fill::Failed;
  }
  scanPos_ = 0;
  chunkLength_ = static_cast<std::size_t>(got);
  markLineEnds(buffer_.get(), chunkLength_, lineEndBits_.data());
  return chunkLength_ == 0 ? Fill::End : Fill::Data;
}

}  // namespace trevanox
