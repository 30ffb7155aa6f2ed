#pragma once

#include <optional>
#include <string_view>

namespace trevanox {

// The descriptor of this program that a name leads to, as /dev/stdin,
// /dev/stdout, /dev/fd/N and /proc/self/fd/N do (symlinks followed), or
// nothing. Such a file is used through a copy of the descriptor: opened
// anew by its name it would start at its beginning, and a list would
// replace the file instead of writing where the descriptor writes.
std::optional<int> ownDescriptorNamed(std::string_view name);

}  // namespace trevanox
