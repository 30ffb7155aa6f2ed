#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace trevanox {

// A directory's name as DOSBox's `mount` takes it on its command line, or
// why it cannot be given there.
struct MountArgument {
  std::string text;    // empty when the directory cannot be mounted
  std::string reason;  // then: why, as the end of a sentence
};

MountArgument mountArgument(std::string_view directory);

// The longest directory name DOSBox 0.74 mounts: a longer one makes it abort.
inline constexpr std::size_t kLongestMountedDirectory = 238;

// The arguments (without argv[0]) that run a DOS program under DOSBox as the
// DOS command interpreter would: `currentDirectory` is drive C: and the
// current drive, `programDirectory` is D: when it is another directory (both
// absolute, links resolved), and the program is started by `dosName`.
// DOSBox ends when the program does.
struct DosboxCommand {
  std::vector<std::string> arguments;
  std::string unmountable;  // when set: the directory DOSBox cannot mount
  std::string reason;       // and why
};

DosboxCommand dosboxCommand(const std::string& currentDirectory,
                            const std::string& programDirectory, std::string_view dosName);

}  // namespace trevanox
