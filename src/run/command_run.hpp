#pragma once

#include <cstdio>

#include "files/file_api.hpp"
#include "run/command_line.hpp"

namespace trevanox {

// Carries out a command line other than the interactive program's: help,
// version, a usage error, a conversion without screens (correction off) or
// the preview of flagged names. Messages go to err as "trevanox: FILE:
// reason". Returns the exit status: 0 done, 1 a file failed or the report
// gave no names, 2 a usage error.
int runCommand(const CommandLine& command, std::FILE* out, std::FILE* err,
               FileApi& files = posixFileApi());

}  // namespace trevanox
