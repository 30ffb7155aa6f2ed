#pragma once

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

  // Fills `line` with the next line (its capacity is reused). An empty
  // fileName closes any open file. A file that cannot be opened or read
  // gives an empty line with status -1 and records why in the RunError.
  void readLine(std::string_view fileName, ReadStatus& status, std::string& line);

  bool isOpen() const { return fd_ >= 0; }

 private:
  bool open(std::string_view fileName);
  void close();
  enum class Fill { Data, End, Failed };
  Fill fillChunk();
  std::size_t nextLineEnd();

  RunError& errors_;
  FileApi& files_;
  int fd_ = -1;
  std::unique_ptr<char[]> buffer_;
  std::size_t chunkLength_ = 0;
  std::size_t scanPos_ = 0;
  // Next CR and LF at or after the position they were searched from, or
  // chunkLength_ when the chunk holds none; searched again once passed.
  std::size_t nextCr_ = 0;
  std::size_t nextLf_ = 0;
  bool skipLf_ = false;  // the last line ended at a CR that closed a chunk
  bool finalPieceDone_ = false;
  std::string path_;
};

}  // namespace trevanox
