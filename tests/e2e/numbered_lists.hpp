#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "e2e/e2e_fixture.hpp"
#include "e2e/tmux_session.hpp"

namespace trevanox::e2e {

// Family Roots lines, each giving `name` and its number: NAME0000000, ...
inline std::string numberedReport(int names, const char* name = "NAME") {
  std::string out;
  char line[64];
  for (int i = 0; i < names; ++i) {
    std::snprintf(line, sizeof line, "%6d %s%07d, Given\r\n", i, name, i);
    out += line;
  }
  return out;
}

// The list such a report gives.
inline std::string numberedList(int names, const char* name = "NAME") {
  std::string out;
  char line[64];
  for (int i = 0; i < names; ++i) {
    std::snprintf(line, sizeof line, "%s%07d\r\n", name, i);
    out += line;
  }
  return out;
}

struct ScriptOutcome {
  int status = -1;
  std::string err;
};

// A shell script run in `dir`, $T standing for the binary; its status and
// what it wrote on standard error. `onlyStandardDescriptors`: the others
// closed first, as from a terminal.
inline ScriptOutcome runListScript(const std::filesystem::path& dir, const std::string& script,
                                   bool onlyStandardDescriptors = false) {
  const std::string wrapped =
      "cd " + shellQuote(dir.string()) + " && " +
      (onlyStandardDescriptors ? "exec 3>&- 4>&- 5>&- 6>&- 7>&- 8>&- 9>&- && " : "") +
      "T=" + shellQuote(binaryUnderTest()) + " && { " + script + "; } 2>err.txt; echo $? >rc.txt";
  ScriptOutcome outcome;
  // The script's own status is in rc.txt; the shell's is that of the echo.
  if (std::system(("sh -c " + shellQuote(wrapped)).c_str()) != 0) {
    return outcome;
  }
  std::ifstream(dir / "rc.txt") >> outcome.status;
  std::ifstream in(dir / "err.txt", std::ios::binary);
  outcome.err.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  std::filesystem::remove(dir / "rc.txt");
  std::filesystem::remove(dir / "err.txt");
  return outcome;
}

}  // namespace trevanox::e2e
