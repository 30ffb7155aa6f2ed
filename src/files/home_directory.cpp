/*
 * Finds the user's home directory and puts it in place of a leading tilde.
 */
#include "files/home_directory.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace trevanox {

std::string homeDirectory() {
  // A HOME that is set but empty counts as unset.
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
    return home;
  }
  if (const passwd* entry = ::getpwuid(::getuid()); entry != nullptr && entry->pw_dir != nullptr) {
    return entry->pw_dir;
  }
  return {};
}

std::string expandHome(std::string_view name, std::string_view home) {
  if (home.empty() || !name.starts_with("~/")) {
    return std::string(name);
  }
  std::string expanded(home);
  if (expanded.ends_with('/')) {
    expanded.pop_back();  // "/" as home gives "/x", not "//x"
  }
  // Keeps the name's own slash: "~/x" under "/home/u" gives "/home/u/x".
  expanded += name.substr(1);
  return expanded;
}

}  // namespace trevanox
