#include "text/package_module.hpp"

#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>

namespace trevanox {

namespace {

// Where the modules are, from the program's own directory (that of
// /proc/self/exe, the file the system runs): as installed, then as built
// (every program of the build dir sits at its top). Never a path the
// environment or the current directory could steer: the program would run
// whatever code stood there.
constexpr const char* kModuleDirs[] = {TREVANOX_INSTALLED_MODULE_DIR, TREVANOX_BUILT_MODULE_DIR};

std::string programDirectory() {
  char path[PATH_MAX];
  const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path);
  if (length <= 0 || static_cast<std::size_t>(length) >= sizeof path) {
    throw std::runtime_error(std::string("cannot find the program's own directory: ") +
                             (length < 0 ? std::strerror(errno) : "path too long"));
  }
  const std::string_view program(path, static_cast<std::size_t>(length));
  return std::string(program.substr(0, program.rfind('/') + 1));
}

}  // namespace

void* packageModuleEntry(const char* fileName, const char* symbol) {
  const std::string directory = programDirectory();
  std::string installed;
  for (const char* moduleDir : kModuleDirs) {
    const std::string path = directory + moduleDir + "/" + fileName;
    if (installed.empty()) {
      installed = path;
    }
    if (::access(path.c_str(), F_OK) != 0) {
      continue;
    }
    void* const handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
      throw std::runtime_error(std::string("cannot load ") + ::dlerror());
    }
    void* const entry = ::dlsym(handle, symbol);
    if (entry == nullptr) {
      throw std::runtime_error("cannot load " + path + ": it has no " + symbol);
    }
    return entry;
  }
  throw std::runtime_error("cannot load " + installed + ": " + std::strerror(ENOENT));
}

}  // namespace trevanox
