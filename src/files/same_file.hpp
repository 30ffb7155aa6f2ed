#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <string_view>

namespace trevanox {

// A file as the system knows it, whatever name or descriptor reached it.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};

inline FileIdentity identityOf(const struct stat& info) { return {info.st_dev, info.st_ino}; }

// True when the two names would reach the same file: the same bytes, or
// the same existing file (device and inode) reached by another name.
bool namesSameFile(std::string_view first, std::string_view second);

// True when the name leads (through symlinks, /dev/fd/N, /proc/self/fd/N)
// to the given file.
bool nameReaches(std::string_view name, const FileIdentity& file);

}  // namespace trevanox
