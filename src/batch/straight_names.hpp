#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

#include "batch/name_batch.hpp"
#include "files/append_writer.hpp"
#include "files/line_reader.hpp"

namespace trevanox {

// What a layout makes of one line for takeNamesStraight: a line it does
// not take ends the loop there; an empty name adds nothing.
struct StraightName {
  bool taken = true;
  std::string_view name;
};

// While the batch would only pass names on to the writer (out of
// correction, no name held, the list open), the names of the lines that
// lie whole in the reader's chunk go straight into the list's block, each
// with its CR LF, in one loop whose place in the chunk and in the block are
// locals: no per-name call into the batch and the writer, no reload of
// their state after each store. nameOf(line) gives the line's StraightName.
template <class NameOf>
void takeNamesStraight(LineReader& reader, std::string_view inputName, NameBatch& batch,
                       NameOf nameOf) {
  AppendWriter* const writer = batch.lineEnd() == "\r\n" ? batch.straightWriter() : nullptr;
  if (writer == nullptr) {
    return;
  }
  AppendWriter::Room room = writer->room();
  char* at = room.at;
  char* end = room.end;
  if (at == nullptr) {
    return;
  }
  LineReader::ChunkLines lines = reader.chunkLines(inputName);
  std::size_t written = 0;
  std::string_view line;
  while (lines.peek(line)) {
    const StraightName got = nameOf(line);
    if (!got.taken) {
      break;
    }
    const std::size_t n = got.name.size();
    if (n != 0) {
      if (n + 2 > static_cast<std::size_t>(end - at)) {
        room = writer->makeRoom(at, n + 2);
        at = room.at;
        end = room.end;
        // After a failure, or for a name longer than a block: the batch's way.
        if (at == nullptr || n + 2 > static_cast<std::size_t>(end - at)) {
          break;
        }
      }
      // A short name in one fixed move: the line's padding may be read, and
      // what lands past the name is overwritten next or lies in the slack.
      const std::size_t readable =
          static_cast<std::size_t>(line.data() + line.size() - got.name.data()) +
          LineReader::kLinePadding;
      if (n <= AppendWriter::kCopySlack && readable >= AppendWriter::kCopySlack) {
        std::memcpy(at, got.name.data(), AppendWriter::kCopySlack);
      } else {
        std::memcpy(at, got.name.data(), n);
      }
      at += n;
      std::memcpy(at, "\r\n", 2);
      at += 2;
      ++written;
    }
    lines.take();
  }
  reader.tookLines(lines);
  if (at != nullptr) {
    writer->filledTo(at);
  }
  batch.countStraight(written);
}

}  // namespace trevanox
