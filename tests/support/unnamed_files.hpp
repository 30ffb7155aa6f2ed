#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "support/temp_dir.hpp"

namespace trevanox::testing {

// The descriptors of a process (0: this one) that hold an unnamed file
// (O_TMPFILE) made in `directory`, as /proc/PID/fd/N paths, through which it
// can still be read.
inline std::vector<std::string> unnamedFilesIn(const std::filesystem::path& directory,
                                               pid_t process = 0) {
  const std::filesystem::path fds =
      "/proc/" + (process == 0 ? std::string("self") : std::to_string(process)) + "/fd";
  // The kernel shows an unnamed file as "#<inode> (deleted)" in its directory.
  const std::string prefix = directory.string() + "/#";
  const std::string suffix = " (deleted)";
  std::vector<std::string> found;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(fds, error)) {
    std::error_code unreadable;
    const std::string target = std::filesystem::read_symlink(entry.path(), unreadable).string();
    if (!unreadable && target.starts_with(prefix) && target.ends_with(suffix)) {
      found.push_back(entry.path().string());
    }
  }
  return found;
}

// What the one unnamed file this process holds in `directory` contains.
inline std::optional<std::string> unnamedFileContents(const std::filesystem::path& directory) {
  const std::vector<std::string> found = unnamedFilesIn(directory);
  if (found.size() != 1) {
    return std::nullopt;
  }
  return readFile(found.front());
}

}  // namespace trevanox::testing
