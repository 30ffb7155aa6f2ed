#pragma once

#include <sys/stat.h>

#include <array>
#include <bit>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "files/file_api.hpp"
#include "files/run_error.hpp"
#include "files/same_file.hpp"

namespace trevanox {

// The caller's status word: 0 while a report is being read, -1 once the
// reader has closed it or could not open it. The reader never reads it.
using ReadStatus = std::int16_t;

// Gives the lines of one report, one per call, reading the file in chunks
// of 4096 bytes. CR LF, a lone CR and a lone LF each end a line; the text
// after the last line end is one more line (possibly empty), cut at a
// Ctrl-Z (26) if it holds one. The call after that closes the file and
// gives an empty line with status -1; a call after the close opens the
// file again from its start.
class LineReader {
 public:
  static constexpr std::size_t kChunkSize = 4096;

  explicit LineReader(RunError& errors, FileApi& files = posixFileApi());
  ~LineReader();
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  // Every non-empty line handed out is followed by at least this many bytes that
  // may be read (their values mean nothing), so that a caller's search can
  // load whole vectors past the line's end.
  static constexpr std::size_t kLinePadding = 64;

  // The next line, valid until the next call. A line that lies inside one
  // chunk is not copied at all; one that crosses chunks is gathered once.
  // An empty fileName closes any open file. A file that cannot be opened or
  // read gives an empty line with status -1 and records why in the RunError.
  std::string_view readLine(std::string_view fileName, ReadStatus& status) {
    // Most calls take a whole line from the current chunk and stay inline;
    // opening, chunk ends, the final piece and failures take the long way.
    // fastEnd_ is 0 whenever the long way is due.
    if (scanPos_ < fastEnd_ && !fileName.empty()) {
      const std::size_t end = nextLineEnd();
      // A CR that closes the chunk may have its LF in the next one.
      if (end + 1 < fastEnd_ || (end < fastEnd_ && buffer_[end] == '\n')) {
        const std::string_view line(buffer_.get() + scanPos_, end - scanPos_);
        // The chunk's padding makes the byte after a closing LF readable.
        scanPos_ = end + 1 + (buffer_[end] == '\r' && buffer_[end + 1] == '\n');
        return line;
      }
    }
    return readLineSlow(fileName, status);
  }

  // Hands take(line) the lines that readLine would give inline, one after
  // another, while they lie whole in the current chunk and take returns
  // true; a line for which it returns false is not taken, and the next
  // readLine gives it. Keeps its place in locals for the whole chunk.
  template <class Take>
  void takeLines(std::string_view fileName, Take&& take) {
    if (fileName.empty()) {
      return;
    }
    const char* const buffer = buffer_.get();
    const std::size_t end = fastEnd_;
    std::size_t pos = scanPos_;
    while (pos < end) {
      const std::size_t lineEnd = lineEndAt(pos);
      if (!(lineEnd + 1 < end || (lineEnd < end && buffer[lineEnd] == '\n')) ||
          !take(std::string_view(buffer + pos, lineEnd - pos))) {
        break;
      }
      pos = lineEnd + 1 + (buffer[lineEnd] == '\r' && buffer[lineEnd + 1] == '\n');
    }
    scanPos_ = pos;
  }

  // The same, copied into the caller's string.
  void readLine(std::string_view fileName, ReadStatus& status, std::string& line) {
    line.assign(readLine(fileName, status));
  }

  bool isOpen() const { return fd_ >= 0; }

  // Opens the report ahead of the first readLine, which then reads it, so
  // that the caller can see which file it is before anything else is done.
  // False, with the failure recorded, when it cannot be opened.
  bool openReport(std::string_view fileName);
  // A FIFO named as the report: with true, opening waits for its writer, as
  // a filter on the command line does; with false (the screens, which read
  // no key while converting) one that no process writes is refused at once.
  void waitForWriters(bool wait) { waitForWriter_ = wait; }
  // Bytes of the report before the next line: how far reading has come.
  std::uint64_t offset() const { return bytesRead_ - (chunkLength_ - scanPos_); }
  // The open report's size, or 0 when it has none (a FIFO or pipe).
  std::uint64_t size() const {
    return S_ISREG(opened_.st_mode) ? static_cast<std::uint64_t>(opened_.st_size) : 0;
  }
  // The file last opened, as the system knows it; kept after the close.
  const std::optional<FileIdentity>& reportIdentity() const { return identity_; }
  int descriptor() const { return fd_; }

 private:
  bool open(std::string_view fileName);
  // A report read to its end, or closed by the caller, is checked: one that
  // changed while it was read (size, modification time, or its name now
  // leading to another file) is recorded as a failure.
  void close(bool checkUnchanged = false);
  bool changedSinceOpen();
  enum class Fill { Data, End, Failed };
  Fill fillChunk();
  std::string_view readLineSlow(std::string_view fileName, ReadStatus& status);

  // Position of the next CR or LF at or after pos (below chunkLength_), or
  // chunkLength_.
  std::size_t lineEndAt(std::size_t pos) const {
    std::size_t word = pos / 64;
    std::uint64_t bits = lineEndBits_[word] >> (pos % 64);
    if (bits != 0) {
      return pos + static_cast<std::size_t>(std::countr_zero(bits));
    }
    // The bits past the chunk's end are 0 in the words that cover it.
    const std::size_t words = (chunkLength_ + 63) / 64;
    while (++word < words) {
      if (lineEndBits_[word] != 0) {
        return word * 64 + static_cast<std::size_t>(std::countr_zero(lineEndBits_[word]));
      }
    }
    return chunkLength_;
  }
  std::size_t nextLineEnd() const { return lineEndAt(scanPos_); }
  // Lets readLine take the inline way while the state allows it.
  void updateFastEnd() { fastEnd_ = fd_ >= 0 && !skipLf_ && !finalPieceDone_ ? chunkLength_ : 0; }
  std::string_view paddedCarry();
  std::string_view takeLine(std::string_view fileName, ReadStatus& status);

  RunError& errors_;
  FileApi& files_;
  int fd_ = -1;
  std::unique_ptr<char[]> buffer_;
  std::size_t chunkLength_ = 0;
  std::size_t scanPos_ = 0;
  std::size_t fastEnd_ = 0;  // chunkLength_ while readLine may stay inline, else 0
  // One bit per chunk byte, set where a CR or LF stands: the chunk is
  // scanned once, and each line end is then found by counting zero bits.
  std::array<std::uint64_t, kChunkSize / 64> lineEndBits_{};
  bool skipLf_ = false;  // the last line ended at a CR that closed a chunk
  bool finalPieceDone_ = false;
  bool started_ = false;         // the first chunk has been read
  std::uint64_t bytesRead_ = 0;  // counted per chunk, not per line
  bool waitForWriter_ = false;
  bool probeWriter_ = false;  // a FIFO opened without waiting: its first read tells
  struct stat opened_ {};     // the report as it was when opened
  std::optional<FileIdentity> identity_;
  std::string path_;
  std::string carry_;  // a line that crosses chunks, and the final piece, padded
};

// How many bytes past each non-empty line a source of lines guarantees
// readable: the line reader's padding, or none for one that promises none.
template <class Lines>
inline constexpr std::size_t kLinePaddingOf = [] {
  if constexpr (requires { Lines::kLinePadding; }) {
    return Lines::kLinePadding;
  } else {
    return std::size_t{0};
  }
}();

}  // namespace trevanox
