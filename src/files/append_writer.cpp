#include "files/append_writer.hpp"

#include <cerrno>
#include <cstring>
#include <new>

namespace trevanox {

AppendWriter::AppendWriter(RunError& errors, FileApi& files)
    : errors_(errors), files_(files), list_(errors, files) {}

AppendWriter::~AppendWriter() {
  if (isOpen()) {
    abandon();
  }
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
  if (!writeFailed_ && first.size() + second.size() > blockSize_ - fillCount_) {
    makeSpace(first.size() + second.size());
  }
  append(first);
  append(second);
}

bool AppendWriter::create(std::string_view fileName) {
  if (!list_.create(fileName)) {
    return false;
  }
  fd_ = list_.descriptor();
  fillCount_ = 0;
  writeFailed_ = false;
  blockSize_ = kFirstBlockSize;
  buffer_.reset(new (std::nothrow) char[blockSize_ + kCopySlack]);
  block_ = buffer_.get();
  regularList_ = list_.isRegular();
  blocksWritten_ = 0;
  if (!buffer_) {
    // The file stays open and empty; its texts are dropped until the finish.
    errors_.record(RunError::Action::Create, list_.name(), ENOMEM);
    writeFailed_ = true;
  }
  return true;
}

void AppendWriter::append(std::string_view text) {
  if (text.empty() || writeFailed_) {
    return;
  }
  if (text.size() > blockSize_ - fillCount_) {
    if (!makeSpace(text.size())) {
      return;
    }
    if (text.size() > blockSize_ - fillCount_) {
      writeAll(text.data(), text.size());
      return;
    }
  }
  std::memcpy(block_ + fillCount_, text.data(), text.size());
  fillCount_ += text.size();
}

AppendWriter::Room AppendWriter::makeRoom(const char* filled, std::size_t need) {
  filledTo(filled);
  if (!writeFailed_ && need > blockSize_ - fillCount_) {
    makeSpace(need);
  }
  return room();
}

bool AppendWriter::makeSpace(std::size_t need) {
  if (blockSize_ < kBufferSize && !behind_) {
    // Grown, not written: the list's writes are whole blocks as in a long
    // run, and a short list never takes the whole block's room.
    std::unique_ptr<char[]> grown(new (std::nothrow) char[kBufferSize + kCopySlack]);
    if (grown) {
      std::memcpy(grown.get(), block_, fillCount_);
      buffer_ = std::move(grown);
      block_ = buffer_.get();
      blockSize_ = kBufferSize;
      if (need <= blockSize_ - fillCount_) {
        return true;
      }
    }
  }
  return flushBuffer();
}

bool AppendWriter::writeAll(const char* data, std::size_t length) {
  // What the thread was given goes first.
  if (writeFailed_ || !drainBehind()) {
    return false;
  }
  if (const int error = writeWhole(files_, fd_, data, length)) {
    errors_.record(RunError::Action::Write, list_.name(), error);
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
    errors_.record(RunError::Action::Write, list_.name(), error);
    writeFailed_ = true;
    return false;
  }
  return true;
}

void AppendWriter::finish() {
  flushBuffer();
  drainBehind();
  behind_.reset();
  fd_ = -1;
  buffer_.reset();
  block_ = nullptr;
  fillCount_ = 0;
  writeFailed_ = false;
  list_.commit();
}

void AppendWriter::abandon() {
  if (!list_.isRegular()) {
    // A FIFO or a device: what was handed on still goes out.
    flushBuffer();
    drainBehind();
  }
  behind_.reset();
  fd_ = -1;
  buffer_.reset();
  block_ = nullptr;
  fillCount_ = 0;
  list_.abandon();
}

}  // namespace trevanox
