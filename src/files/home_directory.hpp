#pragma once

#include <string>
#include <string_view>

namespace trevanox {

// The user's home directory: $HOME, else the password database's entry;
// empty when neither is known.
std::string homeDirectory();

// A name that starts with "~/" names a file under `home`, as in a shell.
// Any other name, and every name when `home` is empty, stays as it is.
std::string expandHome(std::string_view name, std::string_view home);

}  // namespace trevanox
