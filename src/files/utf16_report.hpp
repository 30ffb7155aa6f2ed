#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "files/forwarding_file_api.hpp"
#include "text/text_encoding.hpp"

namespace trevanox {

// Reads a report as its first bytes show it is written. The first read
// reads ahead kReportTextSample bytes (or to the end) and decides from them
// (reportTextOf). A UTF-16 report (little- or big-endian, with a byte-order
// mark or told by its NULs) is read as UTF-8, so that its lines end where
// its characters do and the reader above sees one kind of text; a UTF-8
// byte-order mark is no part of the first line; any other report is read
// as it is. Everything else goes to the FileApi below.
class Utf16ReportApi : public ForwardingFileApi {
 public:
  explicit Utf16ReportApi(FileApi& files);
  ~Utf16ReportApi() override;

  // How the open report is read, once its first bytes are in; nothing
  // before, and after it is closed. A UTF-16 report is UTF-8 to the reader.
  std::optional<ReportText> reportText() const { return text_; }
  bool readAsUtf8() const { return text_.has_value() && *text_ != ReportText::Cp437; }
  // Its bytes say the report is Unicode: a byte-order mark, or UTF-16.
  bool markedUnicode() const { return marked_; }
  // Where in the file the reader stands after `given` bytes handed out: a
  // mark taken off counts, and UTF-16 is told in proportion (a progress
  // figure, not a place to seek to).
  std::uint64_t fileOffset(std::uint64_t given) const {
    if (state_ == State::Utf16) {
      return skipped_ + (decoded_ == 0 ? 0 : given * raw_ / decoded_);
    }
    return given + skipped_;
  }

  int open(const char* path, int flags, mode_t mode) override;
  ssize_t read(int fd, void* buffer, std::size_t count) override;
  int close(int fd) override;
  int fcntl(int fd, int command, int argument) override;
  // The line reader reads a report with read alone; a pread sees its bytes
  // (passed on as they are, as every other call is).

 private:
  struct Decoder;
  void restart();
  // The read-ahead and the decision; false, errno set, when a read fails.
  // Reads on into `sample` (kReportTextSample bytes, `have` of them read).
  bool start(int fd, char* sample, std::size_t have);
  ssize_t handOut(std::string_view& from, void* buffer, std::size_t count);

  // Start: nothing read yet. Ahead: the bytes read ahead are handed out
  // first, then Plain reads go straight through. Utf16: decoded reads.
  enum class State { Start, Ahead, Plain, Utf16 } state_ = State::Start;
  std::optional<ReportText> text_;
  bool marked_ = false;
  std::string ahead_;
  std::string_view unread_;    // what is left of ahead_
  std::uint64_t skipped_ = 0;  // a byte-order mark's bytes
  std::uint64_t raw_ = 0;      // UTF-16 bytes decoded so far
  std::uint64_t decoded_ = 0;  // the UTF-8 bytes they gave
  std::unique_ptr<Decoder> decoder_;
};

}  // namespace trevanox
