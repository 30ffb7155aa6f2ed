/*
 * Looks for NAMCODE in the directories of a colon-separated search path and reports which kind of
 * program was found, and where. An executable Linux program anywhere on the path wins over a DOS
 * one. Only when there is none are directories listed for DOS names, the current one first.
 */
#include "run/companion_search.hpp"

#include <algorithm>
#include <array>

namespace trevanox {

namespace {

// A directory ending in a slash gets no second one: "/" gives "/NAMCODE".
std::string inDirectory(const std::string& directory, std::string_view name) {
  if (!directory.empty() && directory.back() == '/') {
    return directory + std::string(name);
  }
  return directory + "/" + std::string(name);
}

// DOS names are upper case; a to z are the only letters it folds.
std::string dosUpper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') {
      c = static_cast<char>(c - 'a' + 'A');
    }
  }
  return text;
}

std::optional<CompanionProgram> findDosProgram(const std::string& directory,
                                               CompanionFiles& files) {
  // A directory that cannot be listed counts as one without the program, so the search goes on.
  auto entries = files.list(directory);
  if (!entries) {
    return std::nullopt;
  }
  // The listing's order is the file system's; sorted, the same directory
  // always gives the same program when two spellings are there.
  std::sort(entries->begin(), entries->end(),
            [](const DirectoryEntry& a, const DirectoryEntry& b) { return a.name < b.name; });
  // The names are the outer loop, so a .COM wins over an .EXE and that over a .BAT, wherever they
  // sort.
  for (const std::string_view dosName : {"NAMCODE.COM", "NAMCODE.EXE", "NAMCODE.BAT"}) {
    for (const auto& entry : *entries) {
      if (!entry.directory && dosUpper(entry.name) == dosName) {
        // The path keeps the spelling on disk, while the name is the upper-case DOS one.
        return CompanionProgram{CompanionProgram::Kind::Dos, directory,
                                inDirectory(directory, entry.name), std::string(dosName)};
      }
    }
  }
  return std::nullopt;
}

}  // namespace

std::vector<std::string> searchDirectories(std::string_view searchPath) {
  std::vector<std::string> directories;
  std::size_t start = 0;
  while (true) {
    const std::size_t colon = searchPath.find(':', start);
    const std::string_view entry = searchPath.substr(
        start, colon == std::string_view::npos ? std::string_view::npos : colon - start);
    // An empty entry means the current directory: "/a::/b" gives "/a", "." and "/b", and an empty
    // path gives ".".
    directories.emplace_back(entry.empty() ? "." : entry);
    if (colon == std::string_view::npos) {
      return directories;
    }
    start = colon + 1;
  }
}

std::optional<CompanionProgram> findCompanion(std::string_view searchPath, CompanionFiles& files) {
  const std::vector<std::string> directories = searchDirectories(searchPath);
  // NAMCODE in the last directory is taken before namcode in the first.
  for (const std::string_view name : {"NAMCODE", "namcode"}) {
    for (const auto& directory : directories) {
      const std::string path = inDirectory(directory, name);
      if (files.executable(path)) {
        return CompanionProgram{CompanionProgram::Kind::Linux, directory, path, std::string(name)};
      }
    }
  }
  if (auto here = findDosProgram(".", files)) {
    return here;
  }
  for (const auto& directory : directories) {
    if (auto found = findDosProgram(directory, files)) {
      return found;
    }
  }
  return std::nullopt;
}

}  // namespace trevanox
