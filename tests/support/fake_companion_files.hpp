#pragma once

#include <cerrno>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "run/companion_search.hpp"

namespace trevanox::testing {

// A file system as a table: each directory's entries, marked "*" when
// executable and "/" when a directory ("NAMCODE*", "NAMCODE.EXE/").
// Directories not in the table cannot be read.
class FakeCompanionFiles : public CompanionFiles {
 public:
  std::map<std::string, std::vector<std::string>> directories;
  // What resolve gives; a directory not here cannot be found (ENOENT).
  std::map<std::string, std::string> resolved;

  std::optional<std::vector<DirectoryEntry>> list(const std::string& directory) override {
    const auto found = directories.find(directory);
    if (found == directories.end()) {
      return std::nullopt;
    }
    std::vector<DirectoryEntry> entries;
    for (const auto& spelled : found->second) {
      entries.push_back({bare(spelled), spelled.ends_with('/')});
    }
    return entries;
  }

  bool executable(const std::string& path) override {
    const std::size_t slash = path.rfind('/');
    const std::string directory = slash == 0 ? "/" : path.substr(0, slash);
    const auto found = directories.find(directory);
    if (found == directories.end()) {
      return false;
    }
    for (const auto& spelled : found->second) {
      if (spelled.ends_with('*') && bare(spelled) == path.substr(slash + 1)) {
        return true;
      }
    }
    return false;
  }

  std::optional<std::string> resolve(const std::string& directory) override {
    const auto found = resolved.find(directory);
    if (found == resolved.end()) {
      errno = ENOENT;
      return std::nullopt;
    }
    return found->second;
  }

 private:
  static std::string bare(const std::string& spelled) {
    return spelled.ends_with('*') || spelled.ends_with('/') ? spelled.substr(0, spelled.size() - 1)
                                                            : spelled;
  }
};

}  // namespace trevanox::testing
