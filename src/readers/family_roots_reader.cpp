#include "readers/family_roots_reader.hpp"

#include <string>

namespace trevanox {

namespace {
constexpr std::size_t kSkippedColumns = 7;
}

std::string_view familyRootsName(std::string_view line) {
  const std::size_t comma = line.find(',');
  if (comma == std::string_view::npos || line.size() <= kSkippedColumns) {
    return {};
  }
  // A comma inside the skipped columns leaves the rest of the line as the name.
  if (comma < kSkippedColumns) {
    return line.substr(kSkippedColumns);
  }
  return line.substr(kSkippedColumns, comma - kSkippedColumns);
}

void readFamilyRoots(LineReader& reader, std::string_view inputName, NameBatch& batch) {
  ReadStatus status = 0;
  do {
    const std::string_view name = familyRootsName(reader.readLine(inputName, status));
    if (!name.empty()) {
      batch.addName(name);
    }
  } while (status != -1);
}

}  // namespace trevanox
