#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "run/conversion.hpp"
#include "trevanox_version.hpp"

namespace trevanox {

inline constexpr std::string_view kVersionText = "trevanox " TREVANOX_VERSION;
inline constexpr std::string_view kStandardStreamName = "-";

// What the arguments ask for. Without arguments, the interactive program.
struct CommandLine {
  enum class Action { Interactive, Help, Version, Convert, Flagged, UsageError };

  Action action = Action::Interactive;
  ReportLayout layout = ReportLayout::None;  // None: guessed from the report
  bool verbose = false;                      // the run's summary on standard error
  std::string report;                        // "-": standard input
  std::string list;                          // "-": standard output
  std::string usageError;                    // why the arguments were refused
};

// GNU style: options and operands in any order, "--" ends the options, long
// options may be abbreviated and take "--format=paf" or "--format paf".
// args[0] is the program's name.
CommandLine parseCommandLine(const std::vector<std::string>& args);

// The text of --help.
std::string_view usageText();

// The text of --version, in the GNU layout: its first line is kVersionText.
std::string_view versionText();

}  // namespace trevanox
