#include "readers/text_encoding.hpp"

#include <string>

namespace trevanox {

namespace {

// Upper case, without blanks, hyphens and underscores: "utf-8", "UTF8"
// and "IBM PC" read as "UTF8" and "IBMPC".
std::string canonical(std::string_view value) {
  std::string name;
  for (const char c : value) {
    if (c == ' ' || c == '\t' || c == '-' || c == '_') {
      continue;
    }
    name.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
  }
  return name;
}

}  // namespace

TextEncoding encodingForChar(std::string_view value) {
  const std::string name = canonical(value);
  if (name == "ANSEL") {
    return TextEncoding::Ansel;
  }
  if (name == "ANSI" || name == "IBMWINDOWS" || name == "WINDOWS" || name == "CP1252" ||
      name == "WINDOWS1252" || name == "ISO88591" || name == "LATIN1") {
    return TextEncoding::Windows1252;
  }
  if (name == "MACINTOSH" || name == "MACROMAN") {
    return TextEncoding::MacRoman;
  }
  if (name == "IBMPC" || name == "IBMDOS" || name == "MSDOS" || name == "CP437" ||
      name == "IBM437") {
    return TextEncoding::Cp437;
  }
  return TextEncoding::Utf8;  // UTF-8, UNICODE, ASCII, and what is unknown
}

}  // namespace trevanox
