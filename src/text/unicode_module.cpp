#include "text/unicode_module.hpp"

#include "text/package_module.hpp"

// A program that links the module's code in (the fuzz targets) has it
// here already; the program itself loads it.
extern "C" const trevanox::UnicodeModule* trevanox_unicode_module() __attribute__((weak));

namespace trevanox {

namespace {

const UnicodeModule* loadModule() {
  if (trevanox_unicode_module != nullptr) {
    return trevanox_unicode_module();
  }
  const auto entry = reinterpret_cast<const UnicodeModule* (*)()>(
      packageModuleEntry("unicode.so", "trevanox_unicode_module"));
  return entry();
}

}  // namespace

const UnicodeModule& unicodeModule() {
  // Made once; a failure is thrown again at the next call.
  static const UnicodeModule* const module = loadModule();
  return *module;
}

}  // namespace trevanox
