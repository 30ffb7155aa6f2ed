#include "files/append_writer.hpp"

#include <fcntl.h>

#include <cerrno>
#include <cstring>
#include <new>

namespace trevanox {

AppendWriter::AppendWriter(RunError& errors, FileApi& files) : errors_(errors), files_(files) {}

AppendWriter::~AppendWriter() {
  try {
    if (isOpen()) {
      finish();
    }
  } catch (...) {
    // Only recording a failure can throw (out of memory); the file still goes.
    if (fd_ >= 0) {
      files_.close(fd_);
    }
  }
}

void AppendWriter::appendTextSlow(std::string_view fileName, std::string_view first,
                                  std::string_view second) {
  if (!isOpen()) {
    // A nameless call with nothing open ends a run that wrote no names.
    if (fileName.empty() || !create(fileName)) {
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
  const int fd = files_.open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    errors_.record(RunError::Action::Create, path_, errno);
    return false;
  }
  fd_ = fd;
  fillCount_ = 0;
  writeFailed_ = false;
  buffer_.reset(new (std::nothrow) char[kBufferSize + kCopySlack]);
  if (!buffer_) {
    // The file stays created and empty; its texts are dropped until the finish.
    errors_.record(RunError::Action::Create, path_, ENOMEM);
    writeFailed_ = true;
  }
  return true;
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
  if (writeFailed_) {
    return false;
  }
  while (length > 0) {
    const ssize_t written = files_.write(fd_, data, length);
    if (written < 0 && errno == EINTR) {
      continue;
    }
    if (written <= 0) {
      // A write that stores nothing and reports no error means a full disk.
      errors_.record(RunError::Action::Write, path_, written == 0 ? ENOSPC : errno);
      writeFailed_ = true;
      return false;
    }
    data += written;
    length -= static_cast<std::size_t>(written);
  }
  return true;
}

bool AppendWriter::flushBuffer() {
  if (fillCount_ == 0) {
    return !writeFailed_;
  }
  const bool written = writeAll(buffer_.get(), fillCount_);
  fillCount_ = 0;
  return written;
}

void AppendWriter::finish() {
  flushBuffer();
  const int fd = fd_;
  fd_ = -1;
  buffer_.reset();
  fillCount_ = 0;
  writeFailed_ = false;
  // The descriptor is gone even when close() fails, so it is never retried.
  if (files_.close(fd) != 0) {
    errors_.record(RunError::Action::Close, path_, errno);
  }
}

}  // namespace trevanox
