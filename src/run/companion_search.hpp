#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "files/directory_lister.hpp"

namespace trevanox {

// What finding NAMCODE reads of the file system; a table in tests.
class CompanionFiles {
 public:
  virtual ~CompanionFiles() = default;
  // The entries of `directory` ("." is the current one); nothing when it
  // cannot be read.
  virtual std::optional<std::vector<DirectoryEntry>> list(const std::string& directory) = 0;
  // True when `path` is a regular file (links followed) this process may
  // execute.
  virtual bool executable(const std::string& path) = 0;
  // The directory's absolute name, links resolved; nothing when it cannot
  // be found, with errno set.
  virtual std::optional<std::string> resolve(const std::string& directory) = 0;
};

// The real file system; it holds no state.
CompanionFiles& posixCompanionFiles();

// The search list used when PATH is not set, as execvp uses it.
inline constexpr std::string_view kDefaultSearchPath = "/bin:/usr/bin";

struct CompanionProgram {
  enum class Kind { Linux, Dos };
  Kind kind = Kind::Linux;
  std::string directory;  // as PATH gave it; "." for the current directory
  std::string path;       // for exec: always with a slash, so PATH is not searched again
  std::string name;       // the command name: NAMCODE, namcode, or the DOS name (NAMCODE.EXE)
  bool operator==(const CompanionProgram&) const = default;
};

// The directories of a PATH value in order; an empty entry is the current
// directory, ".".
std::vector<std::string> searchDirectories(std::string_view searchPath);

// The NAMCODE a user means, in this order: an executable NAMCODE on PATH, an
// executable namcode on PATH, then NAMCODE.COM, .EXE or .BAT (in that order,
// letters in any case) in the current directory and then along PATH, as the
// DOS command interpreter searched. Nothing when none is there.
std::optional<CompanionProgram> findCompanion(std::string_view searchPath, CompanionFiles& files);

}  // namespace trevanox
