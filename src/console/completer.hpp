#pragma once

#include <string>
#include <string_view>

namespace trevanox {

// What Tab adds in a field: the continuation of the text before the cursor
// that is the only one possible, or nothing. Texts are the field's code page
// 437 bytes.
class Completer {
 public:
  virtual ~Completer() = default;
  virtual std::string continuation(std::string_view prefix) = 0;
};

}  // namespace trevanox
