#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace trevanox {

// Name fields hold code page 437 bytes, as typed and shown; the file system
// spells names in the locale's encoding. These two turn one into the
// other under the locale the program set (LC_CTYPE). When the locale
// cannot spell a name (the C locale has ASCII only), UTF-8 is used, the
// encoding Linux file names have in practice.

// The file-system spelling of a name typed in a field.
std::string fileSystemName(std::string_view shown);

struct ShownName {
  std::string text;  // code page 437 bytes; a stand-in for each character it lacks
  // Bytes of `text` before the first stand-in: a name cut there turns back
  // into the same file-system bytes.
  std::size_t exactLength = 0;
  bool exact() const { return exactLength == text.size(); }
};

// What the screen shows of a file-system name. Control characters and
// characters code page 437 lacks show as the stand-in.
ShownName showFileSystemName(std::string_view name);

inline std::string shownName(std::string_view name) { return showFileSystemName(name).text; }

inline constexpr char kStandIn = '?';

}  // namespace trevanox
