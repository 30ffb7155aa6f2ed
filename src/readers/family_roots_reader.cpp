#include "readers/family_roots_reader.hpp"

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

}  // namespace trevanox
