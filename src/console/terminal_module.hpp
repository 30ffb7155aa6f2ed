#pragma once

#include <memory>

#include "console/terminal.hpp"

namespace trevanox {

// The Terminal, made by a shared module of the package linked against
// ncursesw (terminal.so), loaded only when the screens start: the command
// line never loads curses. Throws what the Terminal's constructor throws,
// or std::runtime_error when the module cannot be loaded.
std::unique_ptr<Terminal> openTerminal();

}  // namespace trevanox

// The module's entry: a new Terminal.
extern "C" trevanox::Terminal* trevanox_open_terminal();
