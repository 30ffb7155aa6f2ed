#pragma once

#include <string>
#include <string_view>

#include "files/file_api.hpp"
#include "files/run_error.hpp"

namespace trevanox {

// A report looked at before its conversion: opened as the conversion will
// open it, so that a name that leads nowhere is told at once, and its first
// bytes read without taking them, for the layout guess. A FIFO's bytes stay
// in it for the conversion, and its read end is held until release(), so
// that its writer never meets a FIFO without a reader in between (it would
// die of SIGPIPE).
class ReportStart {
 public:
  // As much as a layout guess needs.
  static constexpr std::size_t kBytes = 64 * 1024;

  explicit ReportStart(FileApi& files = posixFileApi()) : files_(files) {}
  ~ReportStart() { release(); }
  ReportStart(const ReportStart&) = delete;
  ReportStart& operator=(const ReportStart&) = delete;

  // False, with the reason in errors, when the conversion could not read the
  // report: missing, refused, a directory, a device, or a FIFO that no
  // process writes (unless waitForWriter, which waits for one as the
  // conversion then does).
  bool check(std::string_view path, RunError& errors, bool waitForWriter);

  // Up to the first 64 KiB; of a FIFO, what its writer has written so far.
  const std::string& bytes() const { return bytes_; }
  // The bytes are the whole report.
  bool whole() const { return whole_; }

  // A name that leads to the held FIFO where it stands (/dev/fd/N), for a
  // conversion that must not wait for a writer that has come and gone;
  // empty when nothing is held.
  std::string heldName() const;

  void release();

 private:
  // False when a read failed.
  bool readRegular(int fd, bool ownDescriptor);
  bool peekPipe(std::string_view path, RunError& errors, bool waitForWriter);

  FileApi& files_;
  int hold_ = -1;
  std::string bytes_;
  bool whole_ = false;
};

}  // namespace trevanox
