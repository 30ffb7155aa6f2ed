#pragma once

#include <clocale>
#include <stdexcept>
#include <string>

namespace trevanox::testing {

// Sets the character type locale for one test and puts the old one back.
class LocaleGuard {
 public:
  explicit LocaleGuard(const char* name) : saved_(std::setlocale(LC_CTYPE, nullptr)) {
    if (std::setlocale(LC_CTYPE, name) == nullptr) {
      throw std::runtime_error(std::string("locale not available: ") + name);
    }
  }
  ~LocaleGuard() { std::setlocale(LC_CTYPE, saved_.c_str()); }
  LocaleGuard(const LocaleGuard&) = delete;
  LocaleGuard& operator=(const LocaleGuard&) = delete;

 private:
  std::string saved_;
};

}  // namespace trevanox::testing
