#pragma once

#include <sys/stat.h>

#include <bit>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "files/byte_scan.hpp"
#include "files/file_api.hpp"
#include "files/run_error.hpp"
#include "files/same_file.hpp"

namespace trevanox {

// The caller's status word: 0 while a report is being read, -1 once the
// reader has closed it or could not open it. The reader never reads it.
using ReadStatus = std::int16_t;

// Gives the lines of one report, one per call, reading the file in chunks
// of kChunkSize bytes (a regular file shorter than that in one chunk of
// its size rounded up to a page). CR LF, a lone CR and a lone LF each end a line; the
// text after the last line end is one more line (possibly empty), cut at a
// Ctrl-Z (26) if it holds one. The call after that closes the file and
// gives an empty line with status -1; a call after the close opens the
// file again from its start.
//
// A line longer than kLineLimit ends the run as a read failure that names
// the line (RunError::Reason::LineTooLong): no name-list report has one, and
// holding it would let a report of any size take memory of its size.
class LineReader {
 public:
  static constexpr std::size_t kChunkSize = 256 * 1024;
  static constexpr std::size_t kLineLimit = 1024 * 1024;
  static_assert(kChunkSize < kLineLimit, "a line found inside one chunk is never too long");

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
        ++linesGiven_;
        return line;
      }
    }
    return readLineSlow(fileName, status);
  }

  // Where the reader stands in its chunk, as a caller's own copy for a loop
  // over the lines that lie whole in it: held in the caller's locals, it
  // is not reloaded after every byte the loop stores. peek gives the next
  // such line, take passes it; tookLines hands the place back.
  class ChunkLines {
   public:
    // (Inlined always: the readers' chunk loop is made of these.)
    [[gnu::always_inline]] bool peek(std::string_view& line) {
      if (pos_ >= end_) {
        return false;
      }
      lineEnd_ = nextMark(ends_, pos_);
      if (!isWhole(buffer_, end_, lineEnd_)) {
        return false;
      }
      line = std::string_view(buffer_ + pos_, lineEnd_ - pos_);
      return true;
    }
    [[gnu::always_inline]] void take() {
      ++taken_;
      pos_ = nextStart(buffer_, lineEnd_);
    }

    // Where in the line peek gave last the reader's separator (see
    // markSeparator) first stands at or after `from`, or the line's length.
    [[gnu::always_inline]] std::size_t separatorIn(std::string_view line, std::size_t from) const {
      const std::size_t start = static_cast<std::size_t>(line.data() - buffer_);
      return nextMarkBefore(separators_, start + from, start + line.size()) - start;
    }
    // Lines taken since the loop began.
    std::size_t taken() const { return taken_; }

    // Takes, one after another, the lines that peek would give while
    // passes(line) is true, in locals; how many it took.
    template <class Passes>
    std::size_t takeWhile(Passes&& passes) {
      const char* const buffer = buffer_;
      const std::uint64_t* const ends = ends_;
      const std::size_t end = end_;
      std::size_t pos = pos_;
      std::size_t taken = 0;
      while (pos < end) {
        const std::size_t lineEnd = nextMark(ends, pos);
        if (!isWhole(buffer, end, lineEnd) ||
            !passes(std::string_view(buffer + pos, lineEnd - pos))) {
          break;
        }
        pos = nextStart(buffer, lineEnd);
        ++taken;
      }
      pos_ = pos;
      taken_ += taken;
      return taken;
    }

   private:
    friend class LineReader;
    // Whether the line ending at `lineEnd` is whole in the chunk: a CR that
    // closes the chunk may have its LF in the next one.
    [[gnu::always_inline]] static bool isWhole(const char* buffer, std::size_t end,
                                               std::size_t lineEnd) {
      return lineEnd + 1 < end || (lineEnd < end && buffer[lineEnd] == '\n');
    }
    // Where the line after the one ending at `lineEnd` starts. The chunk's
    // padding makes the byte after a closing LF readable; no branch on
    // which line end it is.
    [[gnu::always_inline]] static std::size_t nextStart(const char* buffer, std::size_t lineEnd) {
      return lineEnd + 1 +
             static_cast<std::size_t>((buffer[lineEnd] == '\r') & (buffer[lineEnd + 1] == '\n'));
    }

    const char* buffer_ = nullptr;
    const std::uint64_t* ends_ = nullptr;
    const std::uint64_t* separators_ = nullptr;
    std::size_t end_ = 0;
    std::size_t pos_ = 0;
    std::size_t taken_ = 0;
    std::size_t linesBefore_ = 0;  // the reader's count when the loop began
    std::size_t lineEnd_ = 0;
  };
  // No lines for an empty fileName, as readLine would close instead.
  ChunkLines chunkLines(std::string_view fileName) {
    ChunkLines lines;
    if (!fileName.empty() && scanPos_ < fastEnd_) {
      lines.buffer_ = buffer_.get();
      lines.ends_ = ends_.get();
      lines.separators_ = separators_.get();
      lines.end_ = fastEnd_;
      lines.pos_ = scanPos_;
      lines.linesBefore_ = linesGiven_;
    }
    return lines;
  }
  void tookLines(const ChunkLines& lines) {
    if (lines.buffer_ != nullptr) {
      scanPos_ = lines.pos_;
      linesGiven_ = lines.linesBefore_ + lines.taken_;
    }
  }

  // Hands take(line) the lines that readLine would give inline, one after
  // another, while they lie whole in the current chunk and take returns
  // true; a line for which it returns false is not taken, and the next
  // readLine gives it. While take looks at a line the reader stands after
  // it, as after readLine (lineNumber, offset).
  template <class Take>
  void takeLines(std::string_view fileName, Take&& take) {
    ChunkLines lines = chunkLines(fileName);
    std::string_view line;
    while (lines.peek(line)) {
      const ChunkLines before = lines;
      lines.take();
      tookLines(lines);
      if (!take(line)) {
        tookLines(before);
        break;
      }
    }
  }

  // The same, copied into the caller's string.
  void readLine(std::string_view fileName, ReadStatus& status, std::string& line) {
    line.assign(readLine(fileName, status));
  }

  bool isOpen() const { return fd_ >= 0; }

  // The separator a reader's lines are searched for (ChunkLines::separatorIn),
  // marked with the line ends as each chunk is read; set before the first
  // line is read.
  void markSeparator(Separator separator) { separator_ = separator; }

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
  // The number of the line given last (1-based; 0 before the first),
  // counted per chunk from the line ends used, not per line.
  std::size_t lineNumber() const { return linesGiven_; }

 private:
  bool open(std::string_view fileName);
  // A report read to its end, or closed by the caller, is checked: one that
  // changed while it was read (size, modification time, or its name now
  // leading to another file) is recorded as a failure.
  void close(bool checkUnchanged = false);
  bool changedSinceOpen();
  static std::size_t chunkSizeFor(const struct stat& info);
  enum class Fill { Data, End, Failed };
  Fill fillChunk();
  std::string_view readLineSlow(std::string_view fileName, ReadStatus& status);

  // Position of the next line end at or after scanPos_, or chunkLength_.
  std::size_t nextLineEnd() const { return nextMark(ends_.get(), scanPos_); }
  // Lets readLine take the inline way while the state allows it.
  void updateFastEnd() { fastEnd_ = fd_ >= 0 && !skipLf_ && !finalPieceDone_ ? chunkLength_ : 0; }
  std::string_view paddedCarry();
  // Adds a piece of the line being gathered; false, with the failure
  // recorded, once the line is longer than kLineLimit.
  bool gather(const char* piece, std::size_t length);
  std::string_view takeLine(std::string_view fileName, ReadStatus& status);

  RunError& errors_;
  FileApi& files_;
  int fd_ = -1;
  std::unique_ptr<char[]> buffer_;
  std::size_t chunkSize_ = kChunkSize;  // the room for a chunk, this report's
  std::size_t chunkLength_ = 0;
  std::size_t scanPos_ = 0;
  std::size_t linesGiven_ = 0;
  std::size_t fastEnd_ = 0;  // chunkLength_ while readLine may stay inline, else 0
  // The chunk's line ends and separators, marked in one pass when it is
  // read (markChunk), so that where a line ends does not depend on where
  // the one before it ended.
  std::unique_ptr<std::uint64_t[]> ends_;
  std::unique_ptr<std::uint64_t[]> separators_;
  Separator separator_ = Separator::None;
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
