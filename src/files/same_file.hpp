#pragma once

#include <string_view>

namespace trevanox {

// True when the two names would reach the same file: the same bytes, or
// the same existing file (device and inode) reached by another name.
bool namesSameFile(std::string_view first, std::string_view second);

}  // namespace trevanox
