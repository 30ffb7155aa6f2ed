#include "files/line_reader.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

namespace trevanox {

namespace {

constexpr char kCr = '\r';
constexpr char kLf = '\n';
constexpr char kCtrlZ = 26;

// Position of the first `wanted` in [from, length), or length.
std::size_t findByte(const char* buffer, std::size_t from, std::size_t length, char wanted) {
  const void* hit = std::memchr(buffer + from, wanted, length - from);
  return hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - buffer) : length;
}

}  // namespace

LineReader::LineReader(RunError& errors, FileApi& files) : errors_(errors), files_(files) {}

LineReader::~LineReader() { close(); }

void LineReader::readLine(std::string_view fileName, ReadStatus& status, std::string& line) {
  line.clear();
  if (fileName.empty()) {
    close();
    status = -1;
    return;
  }
  if (!isOpen()) {
    if (!open(fileName)) {
      status = -1;
      return;
    }
    status = 0;
    if (fillChunk() != Fill::Data) {  // an empty file, or the first read failed
      close();
      status = -1;
      return;
    }
  } else if (finalPieceDone_) {
    close();
    status = -1;
    return;
  }

  for (;;) {
    if (scanPos_ == chunkLength_) {
      const Fill fill = fillChunk();
      if (fill == Fill::Failed) {
        line.clear();
        close();
        status = -1;
        return;
      }
      if (fill == Fill::End) {
        // The text after the last line end; a DOS end-of-file mark ends it.
        if (const void* mark = std::memchr(line.data(), kCtrlZ, line.size())) {
          line.resize(static_cast<std::size_t>(static_cast<const char*>(mark) - line.data()));
        }
        finalPieceDone_ = true;
        return;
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
    line.append(buffer_.get() + scanPos_, end - scanPos_);
    if (end == chunkLength_) {  // the line goes on in the next chunk
      scanPos_ = end;
      continue;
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
    return;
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
  buffer_.reset(new (std::nothrow) char[kChunkSize]);
  if (!buffer_) {
    return refuse(ENOMEM);
  }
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
  nextCr_ = findByte(buffer_.get(), 0, chunkLength_, kCr);
  nextLf_ = findByte(buffer_.get(), 0, chunkLength_, kLf);
  return chunkLength_ == 0 ? Fill::End : Fill::Data;
}

std::size_t LineReader::nextLineEnd() {
  // Each byte of the chunk is searched at most once for CR and once for LF.
  if (nextCr_ < scanPos_) {
    nextCr_ = findByte(buffer_.get(), scanPos_, chunkLength_, kCr);
  }
  if (nextLf_ < scanPos_) {
    nextLf_ = findByte(buffer_.get(), scanPos_, chunkLength_, kLf);
  }
  return std::min(nextCr_, nextLf_);
}

}  // namespace trevanox
