/*
 * Follows a name one symbolic link at a time until it stands in this process's own descriptor
 * directory under /proc, where its last part is the descriptor number. /dev/stdin, for example,
 * may link to /proc/self/fd/0, whose directory resolves to /proc/<pid>/fd, so the answer is 0. The
 * directory is compared before the link is read, since following a descriptor's own entry would
 * lead on to the file and lose the number.
 */
#include "files/own_descriptor.hpp"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <cstdlib>
#include <memory>
#include <string>

namespace trevanox {

namespace {

constexpr int kMaxLinks = 40;  // as many as the system follows

// The directory a path's last name stands in, resolved.
std::string resolvedDirectoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::string directory =
      slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  const std::unique_ptr<char, decltype(&std::free)> real(::realpath(directory.c_str(), nullptr),
                                                         &std::free);
  return real ? std::string(real.get()) : std::string();
}

std::optional<int> descriptorNumber(std::string_view digits) {
  int number = -1;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
  // "12x" stops before its end, and a number too large for int sets error, so neither passes.
  if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() ||
      number < 0) {
    return std::nullopt;
  }
  return number;
}

}  // namespace

std::optional<int> ownDescriptorNamed(std::string_view name) {
  const std::string ownDescriptors = "/proc/" + std::to_string(::getpid()) + "/fd";
  std::string path(name);
  for (int links = 0; links <= kMaxLinks && !path.empty(); ++links) {
    const std::size_t slash = path.rfind('/');
    const std::string_view last = slash == std::string::npos
                                      ? std::string_view(path)
                                      : std::string_view(path).substr(slash + 1);
    struct stat info {};
    const bool found = ::lstat(path.c_str(), &info) == 0;
    // Every entry of a descriptor directory is a symbolic link: a file that
    // is none (a report, a list) needs no resolving of its directory.
    if (found && !S_ISLNK(info.st_mode)) {
      return std::nullopt;
    }
    if (resolvedDirectoryOf(path) == ownDescriptors) {
      return descriptorNumber(last);
    }
    // Checked only after the directory, so a closed descriptor's name still gives its number.
    if (!found) {
      return std::nullopt;
    }
    std::string link(PATH_MAX, '\0');
    const ssize_t length = ::readlink(path.c_str(), link.data(), link.size());
    // readlink cuts a long target without saying so; a full buffer may hold only part of it.
    if (length <= 0 || static_cast<std::size_t>(length) >= link.size()) {
      return std::nullopt;
    }
    link.resize(static_cast<std::size_t>(length));
    // A relative target counts from the link's directory: "a/b" to "c" gives "a/c". Without a
    // slash, npos + 1 wraps to 0 and the prefix is empty.
    path = link.starts_with('/') ? link : path.substr(0, slash + 1) + link;
  }
  return std::nullopt;
}

}  // namespace trevanox
