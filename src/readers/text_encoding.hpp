#pragma once

#include <string_view>

namespace trevanox {

// How the bytes of a report's text are to be read.
enum class TextEncoding {
  Utf8,         // a text that is not valid UTF-8 is read as Windows-1252
  Ansel,        // ANSEL with GEDCOM's additions
  Windows1252,  // "ANSI"
  MacRoman,
  Cp437,  // the DOS code page: the bytes are the list's bytes already
};

// The encoding a GEDCOM header's CHAR value names (case and blanks around
// it do not count). UTF-8 and UNICODE (a UTF-16 file is decoded to UTF-8
// before it is read), ASCII, ANSEL, ANSI, and the names older programs
// wrote: IBMPC for DOS's code page, MACINTOSH. An unknown name is read as
// UTF-8, as GEDCOM 7 files (which have no CHAR) are.
TextEncoding encodingForChar(std::string_view value);

inline constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// The length of the UTF-8 byte-order mark the text starts with, or 0.
constexpr std::size_t utf8BomLength(std::string_view text) {
  return text.starts_with(kUtf8Bom) ? kUtf8Bom.size() : 0;
}

// UTF-16 as the first bytes of a GEDCOM file show it: a byte-order mark, or
// the level 0 of "0 HEAD" with a NUL beside it.
enum class Utf16Order { None, LittleEndian, BigEndian };

constexpr Utf16Order utf16OrderOf(std::string_view start) {
  if (start.starts_with("\xFF\xFE") || start.starts_with(std::string_view("0\0", 2))) {
    return Utf16Order::LittleEndian;
  }
  if (start.starts_with("\xFE\xFF") || start.starts_with(std::string_view("\0"
                                                                          "0",
                                                                          2))) {
    return Utf16Order::BigEndian;
  }
  return Utf16Order::None;
}

}  // namespace trevanox
