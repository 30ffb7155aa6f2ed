#pragma once

namespace trevanox {

// The entry point `symbol` of one of the package's own shared modules
// (`fileName`, e.g. "unicode.so"), loaded from beside the program as it was
// installed, or else as it was built. Throws std::runtime_error, saying
// why, when it cannot be loaded. The module stays loaded for the run.
void* packageModuleEntry(const char* fileName, const char* symbol);

}  // namespace trevanox
