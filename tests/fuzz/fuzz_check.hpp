#pragma once

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace trevanox::fuzz {

// A property that does not hold ends the run the way a crash does, so that
// libFuzzer keeps the input as an artifact.
[[noreturn]] inline void fail(std::string_view what) {
  std::fprintf(stderr, "property failed: %.*s\n", static_cast<int>(what.size()), what.data());
  std::abort();
}

inline void check(bool holds, std::string_view what) {
  if (!holds) {
    fail(what);
  }
}

}  // namespace trevanox::fuzz
