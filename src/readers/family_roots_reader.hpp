#pragma once

#include <string_view>

#include "batch/straight_names.hpp"
#include "files/byte_scan.hpp"
#include "files/line_reader.hpp"
#include "text/cp437_spelling.hpp"

namespace trevanox {

constexpr std::size_t kFamilyRootsSkippedColumns = 7;

// The name a Family Roots line carries (empty when it carries none), its
// first comma at `comma` (the line's length when it has none).
inline std::string_view familyRootsNameAt(std::string_view line, std::size_t comma) {
  if (line.size() <= kFamilyRootsSkippedColumns || comma == line.size()) {
    return {};
  }
  // A comma inside the skipped columns leaves the rest of the line as the name.
  // (Not substr: its bound check keeps the chunk loop from being inlined.)
  const std::size_t end = comma < kFamilyRootsSkippedColumns ? line.size() : comma;
  return {line.data() + kFamilyRootsSkippedColumns, end - kFamilyRootsSkippedColumns};
}

// The same, its comma searched; `readable` bytes from the line's start may
// be read, at least its length (see findByte).
inline std::string_view familyRootsName(std::string_view line, std::size_t readable) {
  if (line.size() <= kFamilyRootsSkippedColumns) {
    return {};
  }
  return familyRootsNameAt(line, findByte(line.data(), line.size(), readable, ','));
}

inline std::string_view familyRootsName(std::string_view line) {
  return familyRootsName(line, line.size());
}

// A Family Roots name list: a line carries a name when it holds a comma;
// the name runs from the line's 8th character up to its first comma. Every
// name goes to batch.addName. Lines is a LineReader, or what gives lines as
// it does (the preview of flagged names counts them on the way).
template <class Lines, class Names>
void readFamilyRoots(Lines& reader, std::string_view inputName, Names& batch) {
  const auto addNameOf = [&batch](std::string_view line) {
    // (An empty line may have no data at all; it is never read.)
    const std::size_t readable = line.size() + kLinePaddingOf<Lines>;
    const std::string_view name = familyRootsName(line, readable);
    if (!name.empty()) {
      batch.addName(name, readable - static_cast<std::size_t>(name.data() - line.data()));
    }
    return true;
  };
  if constexpr (requires { reader.markSeparator(Separator::Comma); }) {
    reader.markSeparator(Separator::Comma);
  }
  ReadStatus status = 0;
  do {
    // Every line of a chunk in one go where the reader can, then the one
    // that ends the chunk or the report.
    if constexpr (requires { reader.takeLines(inputName, addNameOf); }) {
      if constexpr (requires {
                      batch.passedTo();
                      reader.chunkLines(inputName);
                    }) {
        const bool asciiOnly = !batch.passesNamesAsTheyAre();
        auto nameOf = [asciiOnly](std::string_view line, const auto& lines) {
          const std::string_view name = familyRootsNameAt(line, lines.separatorIn(line, 0));
          // A name beyond ASCII may need spelling: the batch's way decides.
          if (asciiOnly && !name.empty() &&
              !isAscii(name, static_cast<std::size_t>(line.data() + line.size() - name.data()) +
                                 kLinePaddingOf<Lines>)) {
            return StraightName{false, {}};
          }
          return StraightName{true, name};
        };
        takeNamesStraight(reader, inputName, batch.passedTo(), nameOf);
      }
      reader.takeLines(inputName, addNameOf);
    }
    addNameOf(reader.readLine(inputName, status));
  } while (status != -1);
}

}  // namespace trevanox
