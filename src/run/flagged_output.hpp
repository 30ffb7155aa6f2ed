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
  static constexpr std::size_t kBufferSize = 64 * 1024;

  // `path` names fd in the record of a failure.
  FlaggedOutput(int fd, std::string_view path, FileApi& files, RunError& errors)
      : fd_(fd), path_(path), files_(files), errors_(errors), buffer_(new char[kBufferSize]) {}

  void operator()(std::size_t line, std::string_view name) {
    if (isPrintableAscii(name)) {
      addPrintable(line, name);  // the same in every locale
    } else {
      addPrintable(line, cp437ToLocaleText(name));
    }
  }

  // A name already as it is shown.
  void addPrintable(std::size_t line, std::string_view name) {
    constexpr std::size_t kNumberRoom = 24;  // a size_t's digits and ": "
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

  // Writes out what is buffered; false once a write has failed.
  bool flush() {
    const std::size_t length = fill_;
    fill_ = 0;
    return write(buffer_.get(), length);
  }

 private:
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
};

}  // namespace trevanox
