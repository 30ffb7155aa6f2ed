#pragma once

#include <cstddef>

#include "files/file_api.hpp"

namespace trevanox {

// Writes all of data to fd, retrying interrupted and short writes. 0, or
// the errno of the write that failed (ENOSPC for one that stored nothing
// and gave no reason: a full disk).
int writeWhole(FileApi& files, int fd, const char* data, std::size_t length);

}  // namespace trevanox
