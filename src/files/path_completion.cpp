/*
 * Splits the typed prefix at its last slash, lists that directory and narrows one common beginning
 * over the names that match, then returns only what goes beyond the typed part. An empty result
 * means there is nothing to add.
 */
#include "files/path_completion.hpp"

#include <algorithm>
#include <optional>

#include "console/file_name_encoding.hpp"
#include "files/home_directory.hpp"

namespace trevanox {

std::string PathCompleter::continuation(std::string_view prefix) {
  if (prefix == "~" && !home_.empty()) {
    return "/";  // the home directory, as bash completes it
  }
  const std::size_t slash = prefix.rfind('/');
  const std::string_view directory =
      slash == std::string_view::npos ? std::string_view() : prefix.substr(0, slash + 1);
  const std::string_view typed = prefix.substr(directory.size());

  const auto entries =
      lister_.list(directory.empty() ? "." : expandHome(fileSystemName(directory), home_));
  if (!entries) {
    return {};
  }

  std::optional<std::string> common;  // what every match shows, up to its first stand-in
  bool onlyDirectory = false;
  int matches = 0;
  for (const DirectoryEntry& entry : *entries) {
    if (entry.name.starts_with('.') && !typed.starts_with('.')) {
      continue;
    }
    const ShownName shown = showFileSystemName(entry.name);
    const std::string_view exact = std::string_view(shown.text).substr(0, shown.exactLength);
    if (!exact.starts_with(typed)) {
      continue;
    }
    ++matches;
    onlyDirectory = entry.directory && shown.exact();
    if (!common) {
      common = std::string(exact);
    } else {
      // Typed "re" with "report1" and "report2" leaves "report", so "port" is added.
      const auto [differs, ignored] =
          std::mismatch(common->begin(), common->end(), exact.begin(), exact.end());
      common->erase(differs, common->end());
    }
  }
  if (!common) {
    return {};
  }
  // Each match starts with typed, so common is never shorter than it and substr stays in range.
  std::string added = common->substr(typed.size());
  if (matches == 1 && onlyDirectory) {
    added += '/';
  }
  return added;
}

}  // namespace trevanox
