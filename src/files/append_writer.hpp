#pragma once

#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "files/file_api.hpp"
#include "files/run_error.hpp"

namespace trevanox {

// Writes the list file through a 4096-byte buffer. The first call creates
// the named file (emptying an existing one); later calls append; a call
// with an empty file name writes out the rest and closes. Texts are written
// whole, whatever their length; interrupted and short writes are retried.
// The first failure is recorded in the RunError; after a failed write
// nothing more is written to that file, but it is still closed.
class AppendWriter {
 public:
  static constexpr std::size_t kBufferSize = 4096;

  explicit AppendWriter(RunError& errors, FileApi& files = posixFileApi());
  ~AppendWriter();  // closes a file left open, writing out its buffer
  AppendWriter(const AppendWriter&) = delete;
  AppendWriter& operator=(const AppendWriter&) = delete;

  void appendText(std::string_view fileName, std::string_view first, std::string_view second) {
    // The common case, one name and its line end into an open buffer with
    // room, stays inline: it runs once per name of the report.
    if (fd_ >= 0 && !writeFailed_ && !fileName.empty() &&
        first.size() + second.size() <= kBufferSize - fillCount_) {
      copyIn(first);
      copyIn(second);
      return;
    }
    appendTextSlow(fileName, first, second);
  }

  // Writes out what is buffered without closing, so that everything handed
  // on so far is in the file (before the program waits on the user).
  void writeOut() {
    if (isOpen()) {
      flushBuffer();
    }
  }

  bool isOpen() const { return fd_ >= 0; }

 private:
  void appendTextSlow(std::string_view fileName, std::string_view first, std::string_view second);
  void copyIn(std::string_view text) {
    char* const to = buffer_.get() + fillCount_;
    if (text.size() <= 2) {  // the line end: not worth a call
      for (std::size_t i = 0; i < text.size(); ++i) {
        to[i] = text[i];
      }
    } else {
      std::memcpy(to, text.data(), text.size());
    }
    fillCount_ += text.size();
  }
  bool create(std::string_view fileName);
  void append(std::string_view text);
  bool writeAll(const char* data, std::size_t length);
  bool flushBuffer();
  void finish();

  RunError& errors_;
  FileApi& files_;
  int fd_ = -1;
  bool writeFailed_ = false;
  std::unique_ptr<char[]> buffer_;
  std::size_t fillCount_ = 0;
  std::string path_;
};

}  // namespace trevanox
