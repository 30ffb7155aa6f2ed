#pragma once

#include <string>

#include "files/list_target.hpp"

namespace trevanox {

// The directory this program keeps state in: $XDG_STATE_HOME/trevanox
// (an absolute XDG_STATE_HOME only, as the XDG rules say), else
// ~/.local/state/trevanox; empty when neither can be known.
std::string stateDirectory(const char* xdgStateHome, const std::string& home);

inline constexpr const char* kDosboxLogName = "dosbox.log";

// DOSBox's output of one start, open for writing: a new file each time,
// mode 0600, in `directory` (made 0700, with the directories above it,
// when missing). On failure `fd` is empty and `reason` says why.
struct DosboxLog {
  OwnedDescriptor fd;
  std::string path;
  std::string reason;
};

DosboxLog openDosboxLog(const std::string& directory);

}  // namespace trevanox
