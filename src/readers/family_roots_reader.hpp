#pragma once

#include <string_view>

#include "batch/name_batch.hpp"
#include "files/line_reader.hpp"

namespace trevanox {

// A Family Roots name list: a line carries a name when it holds a comma;
// the name runs from the line's 8th character up to its first comma.
void readFamilyRoots(LineReader& reader, std::string_view inputName, NameBatch& batch);

// The name a Family Roots line carries (empty when it carries none).
std::string_view familyRootsName(std::string_view line);

}  // namespace trevanox
