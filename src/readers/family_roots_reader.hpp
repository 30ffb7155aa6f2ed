#pragma once

#include <string_view>

#include "files/line_reader.hpp"

namespace trevanox {

// The name a Family Roots line carries (empty when it carries none).
std::string_view familyRootsName(std::string_view line);

// A Family Roots name list: a line carries a name when it holds a comma;
// the name runs from the line's 8th character up to its first comma. Every
// name goes to batch.addName. Lines is a LineReader, or what gives lines as
// it does (the preview of flagged names counts them on the way).
template <class Lines, class Names>
void readFamilyRoots(Lines& reader, std::string_view inputName, Names& batch) {
  ReadStatus status = 0;
  do {
    const std::string_view name = familyRootsName(reader.readLine(inputName, status));
    if (!name.empty()) {
      batch.addName(name);
    }
  } while (status != -1);
}

}  // namespace trevanox
