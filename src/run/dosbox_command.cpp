#include "run/dosbox_command.hpp"

namespace trevanox {

namespace {

// Each -c command becomes a line of DOSBox's AUTOEXEC.BAT, where % starts a
// variable: %% is one %.
std::string escapePercent(std::string_view text) {
  std::string out;
  for (char c : text) {
    out += c;
    if (c == '%') {
      out += '%';
    }
  }
  return out;
}

}  // namespace

MountArgument mountArgument(std::string_view directory) {
  // What DOSBox 0.74 takes was found by trying it: inside double quotes any
  // byte but a control character and a double quote; a double quote only
  // outside them, where a blank ends the name and <, > and | redirect.
  if (directory.size() > kLongestMountedDirectory) {
    return {"", "its name is longer than " + std::to_string(kLongestMountedDirectory) + " bytes"};
  }
  for (unsigned char c : directory) {
    if (c < 32 && c != '\t') {
      return {"", "its name holds a control character"};
    }
  }
  if (directory.find('"') == std::string_view::npos) {
    return {"\"" + escapePercent(directory) + "\"", ""};
  }
  if (directory.find_first_of(" \t<>|") != std::string_view::npos) {
    return {"", "its name holds a double quote and a blank, <, > or |"};
  }
  return {escapePercent(directory), ""};
}

DosboxCommand dosboxCommand(const std::string& currentDirectory,
                            const std::string& programDirectory, std::string_view dosName) {
  DosboxCommand command;
  // The user's settings stay DOSBox's own, but not their AUTOEXEC lines: a
  // mount or exit there would keep NAMCODE from starting.
  command.arguments = {"-noautoexec"};
  const auto mount = [&command](char drive, const std::string& directory) {
    const MountArgument argument = mountArgument(directory);
    if (argument.text.empty()) {
      command.unmountable = directory;
      command.reason = argument.reason;
      return false;
    }
    command.arguments.insert(command.arguments.end(),
                             {"-c", std::string("mount ") + drive + " " + argument.text});
    return true;
  };
  if (!mount('c', currentDirectory)) {
    return {{}, command.unmountable, command.reason};
  }
  std::string program(dosName);
  if (programDirectory != currentDirectory) {
    if (!mount('d', programDirectory)) {
      return {{}, command.unmountable, command.reason};
    }
    program = "D:\\" + program;
  }
  // A batch file started from AUTOEXEC.BAT without CALL never comes back
  // to the exit after it.
  if (dosName.ends_with(".BAT")) {
    program = "CALL " + program;
  }
  // DOSBox's -exit closes only after a program given as its file argument,
  // which would make that program's directory drive C:, so exit is the last
  // command instead.
  command.arguments.insert(command.arguments.end(), {"-c", "c:", "-c", program, "-c", "exit"});
  return command;
}

}  // namespace trevanox
