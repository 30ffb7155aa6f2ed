/*
 * Starts the NAMCODE that findCompanion finds and turns what goes wrong into an exit status and a
 * message. A Linux program is handed to the launcher's exec; a DOS one goes through
 * startUnderDosbox, which checks directories and display before it runs DOSBox with its output
 * going to a log. Where exec is used, coming back at all means failure, so its result is treated
 * as an error number. The display test is also offered on its own, so that a caller can tell
 * beforehand whether DOSBox could show anything.
 */
#include "run/companion_start.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "console/quote_name.hpp"
#include "files/home_directory.hpp"
#include "run/dosbox_command.hpp"
#include "run/dosbox_log.hpp"

namespace trevanox {

namespace {

// The statuses and wording a shell uses for a command it cannot run. A
// program that was found and still gives ENOENT lacks its interpreter.
CompanionStartFailure execFailure(const std::string& command, int error, bool found) {
  const std::string shown = "trevanox: " + quotedName(command) + ": ";
  if (error == ENOENT) {
    return {127, shown + (found ? "cannot execute: required file not found" : "command not found")};
  }
  // Found but not startable, as with EACCES: 126, where both ENOENT cases above give 127.
  return {126, shown + std::strerror(error)};
}

// argv for exec: pointers into `arguments`, which must outlive it.
std::vector<char*> argumentVector(std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  for (auto& argument : arguments) {
    argv.push_back(argument.data());
  }
  // exec finds the end of the arguments by this null pointer.
  argv.push_back(nullptr);
  return argv;
}

int execWith(ProgramLauncher& launcher, const std::string& file,
             std::vector<std::string> arguments) {
  // `arguments` is this function's own copy: the pointers need writable strings that stay alive
  // and unchanged until exec has returned.
  std::vector<char*> argv = argumentVector(arguments);
  return launcher.exec(file.c_str(), argv.data(), environ);
}

CompanionStartFailure dosboxStartFailure(const CompanionProgram& program, int error) {
  // The file being started is DOSBox, not the DOS program, so ENOENT means that DOSBox is missing.
  if (error == ENOENT) {
    return {127, "trevanox: " + program.name + " is a DOS program; install dosbox to run it"};
  }
  return execFailure(std::string(kDosRunner), error, true);
}

CompanionStartFailure startUnderDosbox(ProgramLauncher& launcher, CompanionFiles& files,
                                       const CompanionProgram& program,
                                       const DosboxSetting& dosbox) {
  // The reason is taken from errno, which resolve sets on failure, so this is for use after a
  // failed resolve only.
  const auto notFound = [&program](const std::string& directory) {
    return CompanionStartFailure{
        126, "trevanox: " + program.name + ": " + directory + ": " + std::strerror(errno)};
  };
  const auto current = files.resolve(".");
  if (!current) {
    return notFound("the current directory");
  }
  // The program's directory may be "." or relative, as PATH gave it; dosboxCommand gets both
  // directories as absolute names with links resolved.
  const auto own = files.resolve(program.directory);
  if (!own) {
    return notFound(quotedName(program.directory));
  }
  const DosboxCommand command = dosboxCommand(*current, *own, program.name);
  // A non-empty `unmountable` is how dosboxCommand refuses; it is tested before the display, so
  // this reason is told first when both apply.
  if (!command.unmountable.empty()) {
    return {126, "trevanox: DOSBox cannot mount " + quotedName(command.unmountable) + ": " +
                     command.reason};
  }
  if (!dosbox.canShow) {
    // DOSBox would fail at its window, or wait with none shown.
    return {126, "trevanox: " + program.name +
                     " is a DOS program; DOSBox needs a graphical display (set SDL_VIDEODRIVER "
                     "to run it without one)"};
  }
  // argv[0] is the runner's own name; the arguments from dosboxCommand follow it.
  std::vector<std::string> arguments{std::string(kDosRunner)};
  arguments.insert(arguments.end(), command.arguments.begin(), command.arguments.end());
  // Its chatter would cover the shell's screen; it goes to a log instead.
  const DosboxLog log = openDosboxLog(dosbox.logDirectory);
  if (log.fd.get() < 0) {
    // Not worth refusing NAMCODE for: the output stays on the terminal.
    std::fprintf(stderr, "trevanox: DOSBox's output is not kept: %s\n", log.reason.c_str());
    // Without a log there is nothing to report after the run, so exec is enough here, and
    // `arguments` can be moved because this branch returns.
    const int error = execWith(launcher, std::string(kDosRunner), std::move(arguments));
    return dosboxStartFailure(program, error);
  }
  // These pointers lead into `arguments`, which must not be changed until run has returned.
  std::vector<char*> argv = argumentVector(arguments);
  const ProgramLauncher::RunEnd end =
      launcher.run(std::string(kDosRunner).c_str(), argv.data(), environ, log.fd.get());
  // Looked at first: if DOSBox never started, there is no exit status of its own to pass on.
  if (end.startError != 0) {
    return dosboxStartFailure(program, end.startError);
  }
  if (end.exitStatus != 0) {
    // DOSBox's status becomes ours: an end with 3 returns 3 and names the log to look in.
    return {end.exitStatus, "trevanox: DOSBox ended with status " + std::to_string(end.exitStatus) +
                                "; its output is in " + quotedName(log.path)};
  }
  // The one return with status 0 and no message: DOSBox ran and ended well.
  return {0, ""};
}

}  // namespace

bool dosboxCanShow(const char* display, const char* waylandDisplay, const char* videoDriver) {
  // A variable set to an empty string counts as not set: DISPLAY="" alone gives false, while a
  // non-empty SDL_VIDEODRIVER is enough without a display.
  const auto set = [](const char* value) { return value != nullptr && value[0] != '\0'; };
  return set(display) || set(waylandDisplay) || set(videoDriver);
}

bool dosboxCanShowHere() {
  return dosboxCanShow(std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY"),
                       std::getenv("SDL_VIDEODRIVER"));
}

DosboxSetting dosboxSettingHere() {
  return {dosboxCanShowHere(), stateDirectory(std::getenv("XDG_STATE_HOME"), homeDirectory())};
}

CompanionStartFailure startCompanion(ProgramLauncher& launcher, CompanionFiles& files,
                                     const char* searchPath, const DosboxSetting& dosbox) {
  // Both calls must come before the launch, since an exec that succeeds never comes back to run
  // later lines.
  launcher.discardTypeAhead();
  launcher.resetSignals();
  // Only an unset PATH gets the default; an empty one is passed on as it is.
  const auto program =
      findCompanion(searchPath != nullptr ? searchPath : kDefaultSearchPath, files);
  if (!program) {
    // Nothing to start: exec's own search gives the reason a shell gives.
    const std::string name(kCompanionProgram);
    return execFailure(name, execWith(launcher, name, {name}), false);
  }
  if (program->kind == CompanionProgram::Kind::Dos) {
    return startUnderDosbox(launcher, files, *program, dosbox);
  }
  // exec gets the path with its slash, while argv[0] and the message use the plain command name.
  return execFailure(program->name, execWith(launcher, program->path, {program->name}), true);
}

}  // namespace trevanox
