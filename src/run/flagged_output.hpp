#pragma once

#include <charconv>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>

#include "files/file_api.hpp"
#include "files/run_error.hpp"
#include "files/write_whole.hpp"
#include "text/code_page.hpp"

namespace trevanox {

// The preview's "LINE: NAME" lines, gathered in a buffer of their own and
// written with write(2): stdio's per-call locking and formatting cost more
// than the conversion. The names as a terminal shows them, in the locale's
// encoding, whether they go to a terminal, a file or a pipe (grep finds
// what it shows). The first failed write is recorded in the run's record,
// which ends the reading, and nothing more is written.
class FlaggedOutput {
 public:
  // As the list's blocks: 64 KiB took a long preview 1.1x the time.
  static constexpr std::size_t kBufferSize = 512 * 1024;
  // Bytes past the buffer that a fixed copy may write but never counts.
  static constexpr std::size_t kCopySlack = 32;

  // `path` names fd in the record of a failure.
  FlaggedOutput(int fd, std::string_view path, FileApi& files, RunError& errors)
      : fd_(fd),
        path_(path),
        files_(files),
        errors_(errors),
        buffer_(new char[kBufferSize + kCopySlack]) {}

  void operator()(std::size_t line, std::string_view name) {
    if (isPrintableAscii(name)) {
      addPrintable(line, name);  // the same in every locale
    } else {
      addPrintable(line, cp437ToLocaleText(name));
    }
  }

  // A name already as it is shown.
  void addPrintable(std::size_t line, std::string_view name) {
    if (name.size() + kNumberRoom + 1 > kBufferSize - fill_ && !flush()) {
      return;
    }
    if (name.size() + kNumberRoom + 1 > kBufferSize) {  // a name longer than the buffer
      put(line, {});
      if (flush()) {
        write(name.data(), name.size());
        write("\n", 1);
      }
      return;
    }
    put(line, name);
    buffer_[fill_++] = '\n';
  }

  // A printable ASCII name from the readers' chunk loop, `readable` bytes
  // from its start readable: its line's number counted on from the last
  // one where it can, a short name copied in one fixed move.
  [[gnu::always_inline]] void addStraight(std::size_t line, std::string_view name,
                                          std::size_t readable) {
    constexpr std::size_t kCopy = 32;
    if (name.size() > kCopy || readable < kCopy || kNumberRoom + kCopy + 1 > kBufferSize - fill_) {
      addPrintable(line, name);
      return;
    }
    numberText(line);
    char* at = buffer_.get() + fill_;
    // The digits and the ": " after them in one fixed move too.
    std::memcpy(at, number_ + numberStart_, kNumberRoom);
    at += kDigitsEnd - numberStart_ + 2;
    std::memcpy(at, name.data(), kCopy);
    at[name.size()] = '\n';
    fill_ = static_cast<std::size_t>(at + name.size() + 1 - buffer_.get());
  }

  // Writes out what is buffered; false once a write has failed.
  bool flush() {
    const std::size_t length = fill_;
    fill_ = 0;
    return write(buffer_.get(), length);
  }

 private:
  static constexpr std::size_t kNumberRoom = 24;  // a size_t's digits and ": "

  // number_ holds line's digits up to kDigitsEnd, then ": ": one more than
  // the last is counted on.
  [[gnu::always_inline]] void numberText(std::size_t line) {
    if (line == numberValue_ + 1 && numberStart_ > 0 && numberStart_ < kDigitsEnd) {
      std::size_t i = kDigitsEnd;
      while (i > numberStart_ && number_[i - 1] == '9') {
        number_[--i] = '0';
      }
      if (i == numberStart_) {
        number_[--numberStart_] = '1';
      } else {
        ++number_[i - 1];
      }
    } else if (line != numberValue_ || numberStart_ == kDigitsEnd) {
      char text[24];
      const std::size_t length =
          static_cast<std::size_t>(std::to_chars(text, text + 24, line).ptr - text);
      numberStart_ = kDigitsEnd - length;
      std::memcpy(number_ + numberStart_, text, length);
    }
    numberValue_ = line;
  }

  void put(std::size_t line, std::string_view name) {
    char* at = buffer_.get() + fill_;
    at = std::to_chars(at, at + 20, line).ptr;
    *at++ = ':';
    *at++ = ' ';
    std::memcpy(at, name.data(), name.size());
    fill_ = static_cast<std::size_t>(at + name.size() - buffer_.get());
  }

  bool write(const char* data, std::size_t length) {
    if (failed_) {
      return false;
    }
    if (const int error = writeWhole(files_, fd_, data, length)) {
      errors_.record(RunError::Action::Write, path_, error);
      failed_ = true;
    }
    return !failed_;
  }

  const int fd_;
  std::string_view path_;
  FileApi& files_;
  RunError& errors_;
  std::unique_ptr<char[]> buffer_;
  std::size_t fill_ = 0;
  bool failed_ = false;
  static constexpr std::size_t kDigitsEnd = 20;  // room for a size_t's digits
  // The digits of numberValue_ from numberStart_, then ": ", and room to read
  // kNumberRoom bytes from any start.
  char number_[kDigitsEnd + kNumberRoom] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0,   0,
                                            0, 0, 0, 0, 0, 0, 0, 0, 0, ':', ' '};
  std::size_t numberStart_ = kDigitsEnd;
  std::size_t numberValue_ = 0;
};

}  // namespace trevanox
