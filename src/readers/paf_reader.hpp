#pragma once

#include <string_view>

#include "batch/straight_names.hpp"
#include "console/trim.hpp"
#include "files/byte_scan.hpp"
#include "files/line_reader.hpp"
#include "text/cp437_spelling.hpp"

namespace trevanox {

// The name of a PAF name line, leading blanks already removed. `readable`
// bytes from the line's start may be read, at least its length (see
// findTwoSpaces).
inline std::string_view pafName(std::string_view trimmedLine, std::size_t readable) {
  return trimmedLine.substr(0, findTwoSpaces(trimmedLine.data(), trimmedLine.size(), readable));
}

inline std::string_view pafName(std::string_view trimmedLine) {
  return pafName(trimmedLine, trimmedLine.size());
}

// Reads lines until one with a dash in column 1; false at the report's end.
template <class Lines>
bool skipToDashLine(Lines& reader, std::string_view inputName, ReadStatus& status) {
  do {
    const std::string_view line = reader.readLine(inputName, status);
    if (!line.empty() && line.front() == '-') {
      return true;
    }
  } while (status != -1);
  return false;
}

// A PAF name list: a lead-in up to the first line with a dash in column 1,
// dash blocks (a line starting with a dash after its leading blanks, up to
// the next line with a dash in column 1) skipped, and name lines whose name
// ends at the first two spaces in a row. The first blank line ends it. Every
// name goes to batch.addName. Lines is a LineReader, or what gives lines as
// it does.
template <class Lines, class Names>
void readPaf(Lines& reader, std::string_view inputName, Names& batch) {
  if constexpr (requires { reader.markSeparator(Separator::TwoSpaces); }) {
    reader.markSeparator(Separator::TwoSpaces);
  }
  ReadStatus status = 0;
  if (!skipToDashLine(reader, inputName, status)) {
    return;
  }
  const auto addName = [&batch](std::string_view trimmed) {
    // The line's padding lies behind its trimmed end too.
    const std::size_t readable = trimmed.size() + kLinePaddingOf<Lines>;
    batch.addName(pafName(trimmed, readable), readable);
  };
  // Takes a name line; leaves the end line and dash lines to the loop below.
  const auto takeNameLine = [&addName](std::string_view line) {
    const std::string_view trimmed = trimLeadingSpacesAndNuls(line);
    if (trimmed.empty() || trimmed.front() == '-') {
      return false;
    }
    addName(trimmed);
    return true;
  };
  do {
    // The name lines of a chunk in one go where the reader can.
    if constexpr (requires { reader.takeLines(inputName, takeNameLine); }) {
      if constexpr (requires {
                      batch.passedTo();
                      reader.chunkLines(inputName);
                    }) {
        const bool asciiOnly = !batch.passesNamesAsTheyAre();
        auto nameOf = [asciiOnly](std::string_view line, const auto& lines) {
          const std::string_view trimmed = trimLeadingSpacesAndNuls(line);
          if (trimmed.empty() || trimmed.front() == '-') {
            return StraightName{false, {}};
          }
          const std::size_t from = line.size() - trimmed.size();
          const std::string_view name(trimmed.data(), lines.separatorIn(line, from) - from);
          // A name beyond ASCII may need spelling: the batch's way decides.
          if (asciiOnly && !isAscii(name, trimmed.size() + kLinePaddingOf<Lines>)) {
            return StraightName{false, {}};
          }
          return StraightName{true, name};
        };
        takeNamesStraight(reader, inputName, batch.passedTo(), nameOf);
      }
      reader.takeLines(inputName, takeNameLine);
    }
    const std::string_view trimmed = trimLeadingSpacesAndNuls(reader.readLine(inputName, status));
    if (trimmed.empty()) {
      break;  // the end line
    }
    if (trimmed.front() == '-') {
      if (!skipToDashLine(reader, inputName, status)) {
        return;
      }
    } else {
      addName(trimmed);
    }
  } while (status != -1);
}

}  // namespace trevanox
