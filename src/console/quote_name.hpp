#pragma once

#include <string>
#include <string_view>

namespace trevanox {

// A file name as a message shows it, quoted the way coreutils quotes one:
// as it is when the shell would read it back unchanged (roots.txt), else in
// single quotes ('my roots.txt', '' for an empty name), in double quotes
// when that alone spares escaping a single quote ("Ann's.txt"), and with
// $'\n' for a byte the locale cannot print, so that no name can run into
// the text around it or send control codes to the terminal.
std::string quotedName(std::string_view name);

// The same quoting, but always with quotes: for a word the user typed that a
// message repeats ('foo' in "unknown terminal type 'foo'").
std::string quotedWord(std::string_view word);

}  // namespace trevanox
