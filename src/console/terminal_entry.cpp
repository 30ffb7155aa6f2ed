/*
 * Passes a new Terminal through an unmangled C symbol as an owning pointer.
 */
#include "console/terminal_module.hpp"

extern "C" trevanox::Terminal* trevanox_open_terminal() { return new trevanox::Terminal(); }
