#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "files/file_api.hpp"
#include "files/run_error.hpp"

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

  // The next line, valid until the next call. A line that lies inside one
  // chunk is not copied at all; one that crosses chunks is gathered once.
  // An empty fileName closes any open file. A file that cannot be opened or
  // read gives an empty line with status -1 and records why in the RunError.
  std::string_view readLine(std::string_view fileName, ReadStatus& status) {
    // Most calls take a whole line from the current chunk and stay inline;
    // opening, chunk ends, the final piece and failures take the long way.
    if (fd_ >= 0 && !fileName.empty() && !skipLf_ && !finalPieceDone_ && scanPos_ < chunkLength_) {
      const std::size_t end = nextLineEnd();
      if (end < chunkLength_ && (buffer_[end] == '\n' || end + 1 < chunkLength_)) {
        const std::string_view line(buffer_.get() + scanPos_, end - scanPos_);
        scanPos_ = end + 1;
        if (buffer_[end] == '\r' && buffer_[scanPos_] == '\n') {
          ++scanPos_;
        }
        return line;
      }
    }
    return readLineSlow(fileName, status);
  }

  // The same, copied into the caller's string.
  void readLine(std::string_view fileName, ReadStatus& status, std::string& line) {
    line.assign(readLine(fileName, status));
  }

  bool isOpen() const { return fd_ >= 0; }

 private:
  bool open(std::string_view fileName);
  void close();
  enum class Fill { Data, End, Failed };
  Fill fillChunk();
  std::string_view readLineSlow(std::string_view fileName, ReadStatus& status);

  // Position of the next CR or LF at or after scanPos_, or chunkLength_.
  std::size_t nextLineEnd() const {
    const std::size_t words = (chunkLength_ + 63) / 64;  // the words that cover the chunk
    std::size_t word = scanPos_ / 64;
    if (word >= words) {
      return chunkLength_;
    }
    std::uint64_t bits = lineEndBits_[word] & (~std::uint64_t{0} << (scanPos_ % 64));
    while (bits == 0) {
      if (++word == words) {
        return chunkLength_;
      }
      bits = lineEndBits_[word];
    }
    return std::min(word * 64 + static_cast<std::size_t>(std::countr_zero(bits)), chunkLength_);
  }

  RunError& errors_;
  FileApi& files_;
  int fd_ = -1;
  std::unique_ptr<char[]> buffer_;
  std::size_t chunkLength_ = 0;
  std::size_t scanPos_ = 0;
  // One bit per chunk byte, set where a CR or LF stands: the chunk is
  // scanned once, and each line end is then found by counting zero bits.
  std::array<std::uint64_t, kChunkSize / 64> lineEndBits_{};
  bool skipLf_ = false;  // the last line ended at a CR that closed a chunk
  bool finalPieceDone_ = false;
  std::string path_;
  std::string carry_;  // a line that crosses chunks, and the final piece
};

}  // namespace trevanox
