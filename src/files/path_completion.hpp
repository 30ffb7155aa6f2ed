#pragma once

#include <string>
#include <string_view>

#include "console/completer.hpp"
#include "files/directory_lister.hpp"

namespace trevanox {

// Completes the last part of a path typed in a name field as a shell does:
// the longest continuation all matching names share, with a slash after a
// directory that is the only match. Names starting with a dot match only
// when the typed part does. A name holding characters the field cannot show
// is completed up to the first of them.
class PathCompleter : public Completer {
 public:
  PathCompleter(DirectoryLister& lister, std::string home)
      : lister_(lister), home_(std::move(home)) {}

  std::string continuation(std::string_view prefix) override;

 private:
  DirectoryLister& lister_;
  std::string home_;
};

}  // namespace trevanox
