/*
 * Replaces this process with NAMCODE, or explains why that failed. Control runs from
 * startCompanion through the search to exec, directly for a Linux program or by way of a DOSBox
 * command line for a DOS one. A successful exec does not come back, so each return carries a
 * failure: a shell's exit status and a one-line message.
 */
#include "run/companion_start.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "console/quote_name.hpp"
#include "run/dosbox_command.hpp"

namespace trevanox {

namespace {

// The statuses and wording a shell uses for a command it cannot run. A
// program that was found and still gives ENOENT lacks its interpreter.
CompanionStartFailure execFailure(const std::string& command, int error, bool found) {
  const std::string shown = "trevanox: " + quotedName(command) + ": ";
  if (error == ENOENT) {
    return {127, shown + (found ? "cannot execute: required file not found" : "command not found")};
  }
  return {126, shown + std::strerror(error)};
}

// Takes the arguments by value because argv holds pointers into these strings, which must stay
// alive and unchanged until exec has run. Returns exec's errno.
int execWith(ProgramLauncher& launcher, const std::string& file,
             std::vector<std::string> arguments) {
  std::vector<char*> argv;
  for (auto& argument : arguments) {
    argv.push_back(argument.data());
  }
  argv.push_back(nullptr);
  return launcher.exec(file.c_str(), argv.data(), environ);
}

CompanionStartFailure startUnderDosbox(ProgramLauncher& launcher, CompanionFiles& files,
                                       const CompanionProgram& program) {
  const auto notFound = [&program](const std::string& directory) {
    return CompanionStartFailure{
        126, "trevanox: " + program.name + ": " + directory + ": " + std::strerror(errno)};
  };
  const auto current = files.resolve(".");
  if (!current) {
    return notFound("the current directory");
  }
  const auto own = files.resolve(program.directory);
  if (!own) {
    return notFound(quotedName(program.directory));
  }
  // Both names are resolved by now, so one directory reached as "." and by its full name compares
  // equal and gets drive C: alone, not D: as well.
  const DosboxCommand command = dosboxCommand(*current, *own, program.name);
  if (!command.unmountable.empty()) {
    return {126, "trevanox: DOSBox cannot mount " + quotedName(command.unmountable) + ": " +
                     command.reason};
  }
  std::vector<std::string> arguments{std::string(kDosRunner)};
  arguments.insert(arguments.end(), command.arguments.begin(), command.arguments.end());
  const int error = execWith(launcher, std::string(kDosRunner), std::move(arguments));
  // ENOENT is answered with advice here, so execFailure below sees only other errors, such as
  // EACCES, and gives 126.
  if (error == ENOENT) {
    return {127, "trevanox: " + program.name + " is a DOS program; install dosbox to run it"};
  }
  return execFailure(std::string(kDosRunner), error, true);
}

}  // namespace

CompanionStartFailure startCompanion(ProgramLauncher& launcher, CompanionFiles& files,
                                     const char* searchPath) {
  launcher.discardTypeAhead();
  launcher.resetSignals();
  // Only a null PATH gets the default; an empty one is searched as it stands.
  const auto program =
      findCompanion(searchPath != nullptr ? searchPath : kDefaultSearchPath, files);
  if (!program) {
    // Nothing to start: exec's own search gives the reason a shell gives.
    const std::string name(kCompanionProgram);
    return execFailure(name, execWith(launcher, name, {name}), false);
  }
  if (program->kind == CompanionProgram::Kind::Dos) {
    return startUnderDosbox(launcher, files, *program);
  }
  // The path holds a slash, so exec runs the very file that was found; argv[0] is the bare name.
  return execFailure(program->name, execWith(launcher, program->path, {program->name}), true);
}

}  // namespace trevanox
