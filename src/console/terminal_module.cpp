/*
 * Looks up the module's entry on first use and gives each Terminal it makes a unique_ptr owner.
 */
#include "console/terminal_module.hpp"

#include "text/package_module.hpp"

namespace trevanox {

std::unique_ptr<Terminal> openTerminal() {
  static const auto open = reinterpret_cast<Terminal* (*)()>(
      packageModuleEntry("terminal.so", "trevanox_open_terminal"));
  return std::unique_ptr<Terminal>(open());
}

}  // namespace trevanox
