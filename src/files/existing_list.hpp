#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

#include "files/file_api.hpp"
#include "text/grouped_number.hpp"

namespace trevanox {

// The file a new list will replace, as far as can be told cheaply.
struct ExistingList {
  bool counted = false;  // the names were counted; otherwise only its size is known
  std::size_t names = 0;
  std::uint64_t bytes = 0;
  std::time_t modified = 0;
};

// Lists up to this size are read to count their names; a larger one is
// told by its size, so that no run waits on a huge or slow file.
inline constexpr std::uint64_t kCountedListMaxBytes = 4 * 1024 * 1024;

// The regular file that writing a list under `name` would replace (links
// followed, as the list is written); nothing when the name leads to no
// file yet, or to one that is written as it is (a FIFO, a device, the
// program's own standard output). A line that holds anything counts as
// a name; CR LF, CR and LF each end a line.
std::optional<ExistingList> describeExistingList(std::string_view name,
                                                 FileApi& files = posixFileApi());

// "1,204 names, 12 Dec 2026" or, uncounted, "45,312 bytes, 12 Dec 2026":
// the date it was last changed, in local time; the count grouped as
// `grouping` says.
std::string existingListText(const ExistingList& list,
                             const DigitGrouping& grouping = fixedGrouping());

}  // namespace trevanox
