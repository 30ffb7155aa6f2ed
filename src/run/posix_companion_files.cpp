/*
 * Answers the companion search's questions from the real file system, through the directory
 * lister, stat, access and realpath.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

#include "run/companion_search.hpp"

namespace trevanox {

namespace {

class PosixCompanionFiles final : public CompanionFiles {
 public:
  std::optional<std::vector<DirectoryEntry>> list(const std::string& directory) override {
    return posixDirectoryLister().list(directory);
  }
  bool executable(const std::string& path) override {
    // As execvp decides: a directory named NAMCODE is passed over.
    struct stat info {};
    // stat follows links, so a link to a regular file passes; access judges by the real user id.
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
  }
  std::optional<std::string> resolve(const std::string& directory) override {
    char resolved[PATH_MAX];
    // A failure leaves realpath's errno for the caller's message.
    if (::realpath(directory.c_str(), resolved) == nullptr) {
      return std::nullopt;
    }
    return std::string(resolved);
  }
};

}  // namespace

CompanionFiles& posixCompanionFiles() {
  static PosixCompanionFiles files;
  return files;
}

}  // namespace trevanox
