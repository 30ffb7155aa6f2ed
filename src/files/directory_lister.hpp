#pragma once

#include <optional>
#include <string>
#include <vector>

namespace trevanox {

struct DirectoryEntry {
  std::string name;        // as the file system spells it
  bool directory = false;  // a directory, or a link to one
  bool operator==(const DirectoryEntry&) const = default;
};

// Lists a directory, behind a seam so that completion is tested without
// one.
class DirectoryLister {
 public:
  virtual ~DirectoryLister() = default;
  // The entries but "." and ".."; nothing when the directory cannot be read.
  virtual std::optional<std::vector<DirectoryEntry>> list(const std::string& path) = 0;
};

// The real one; it holds no state.
DirectoryLister& posixDirectoryLister();

}  // namespace trevanox
