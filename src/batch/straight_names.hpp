#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>
#include <utility>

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

// The shared loop of the readers over the lines that lie whole in the
// reader's chunk: nameOf(line, lines) gives a line's StraightName (lines
// finds the line's separator among the chunk's marks), put(name, line,
// lines) takes a name; a line that nameOf does not take, or whose name put
// refuses, ends the loop there, and the next readLine gives it.
template <class NameOf, class Put>
[[gnu::always_inline]] inline void takeChunkNames(LineReader::ChunkLines& chunkLines,
                                                  NameOf& nameOf, Put&& put) {
  // A copy whose address goes nowhere, so that its place stays in registers.
  LineReader::ChunkLines lines = chunkLines;
  std::string_view line;
  while (lines.peek(line)) {
    const StraightName got = nameOf(line, std::as_const(lines));
    if (!got.taken || (!got.name.empty() && !put(got.name, line, std::as_const(lines)))) {
      break;
    }
    lines.take();
  }
  chunkLines = lines;
}

// While the batch would only pass names on to the writer (out of
// correction, no name held, the list open), the names go straight into the
// list's block, each with its CR LF, in that loop, with the place in the
// block in locals: no per-name call into the batch and the writer, no
// reload of their state after each store.
template <class NameOf>
void takeNamesStraight(LineReader& reader, std::string_view inputName, NameBatch& batch,
                       NameOf& nameOf) {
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
  takeChunkNames(lines, nameOf,
                 [&](std::string_view name, std::string_view, const LineReader::ChunkLines&) {
                   const std::size_t n = name.size();
                   if (n + 2 > static_cast<std::size_t>(end - at)) {
                     room = writer->makeRoom(at, n + 2);
                     at = room.at;
                     end = room.end;
                     // After a failure, or for a name longer than a block: the batch's way.
                     if (at == nullptr || n + 2 > static_cast<std::size_t>(end - at)) {
                       return false;
                     }
                   }
                   // A short name in one fixed move: the line's padding may be read, and
                   // what lands past the name is overwritten next or lies in the slack.
                   static_assert(LineReader::kLinePadding >= AppendWriter::kCopySlack);
                   if (n <= AppendWriter::kCopySlack) {
                     std::memcpy(at, name.data(), AppendWriter::kCopySlack);
                   } else {
                     std::memcpy(at, name.data(), n);
                   }
                   at += n;
                   std::memcpy(at, "\r\n", 2);
                   at += 2;
                   ++written;
                   return true;
                 });
  reader.tookLines(lines);
  if (at != nullptr) {
    writer->filledTo(at);
  }
  batch.countStraight(written);
}

// Where the names go decides how they are taken straight: the batch's
// writer above, or what the names go to itself (the preview of flagged
// names).
template <class Lines, class Names, class NameOf>
void takeNamesStraight(Lines& reader, std::string_view inputName, Names& names, NameOf& nameOf) {
  if constexpr (requires { names.takeStraight(reader, inputName, nameOf); }) {
    names.takeStraight(reader, inputName, nameOf);
  }
}

}  // namespace trevanox
