#pragma once

#include <cstddef>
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

// A UTF-16 text, as its first bytes show it: a byte-order mark, or NUL
// bytes on one side of the pairs (the high half of ASCII characters) and
// hardly any on the other.
enum class Utf16Order { None, LittleEndian, BigEndian };

Utf16Order utf16OrderOf(std::string_view start);

// How the bytes of a Family Roots or PAF report are read.
enum class ReportText {
  Cp437,  // the DOS code page: its bytes go to the list as they are
  Utf8,   // re-saved by an editor of today
  Utf16LittleEndian,
  Utf16BigEndian,
};

// Decided from the report's first bytes (`whole`: they are all of it, so a
// character cut short at their end is no sign): UTF-16 by utf16OrderOf;
// UTF-8 when they start with its byte-order mark, or when they are valid
// UTF-8 and hold at least one character beyond ASCII; else code page 437.
ReportText reportTextOf(std::string_view start, bool whole);

}  // namespace trevanox
