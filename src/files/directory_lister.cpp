/*
 * Reads a directory through opendir and readdir into a vector, in the order the system gives the
 * entries; the unique_ptr closes the handle on return.
 */
#include "files/directory_lister.hpp"

#include <dirent.h>
#include <sys/stat.h>

#include <memory>

namespace trevanox {

namespace {

struct DirectoryCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};

class PosixDirectoryLister : public DirectoryLister {
 public:
  std::optional<std::vector<DirectoryEntry>> list(const std::string& path) override {
    const std::unique_ptr<DIR, DirectoryCloser> dir(::opendir(path.c_str()));
    if (!dir) {
      return std::nullopt;
    }
    std::vector<DirectoryEntry> entries;
    while (const dirent* entry = ::readdir(dir.get())) {
      // Copied at once, since the next readdir may overwrite the entry.
      const std::string name = entry->d_name;
      if (name == "." || name == "..") {
        continue;
      }
      bool directory = entry->d_type == DT_DIR;
      if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
        // Follows a link, as a shell does, to tell whether a slash is due.
        struct stat info {};
        // A dangling link makes stat fail and so counts as no directory; path "/usr" and name
        // "lib" ask about "/usr/lib".
        directory = ::stat((path + "/" + name).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
      }
      entries.push_back({name, directory});
    }
    return entries;
  }
};

}  // namespace

DirectoryLister& posixDirectoryLister() {
  static PosixDirectoryLister lister;
  return lister;
}

}  // namespace trevanox
