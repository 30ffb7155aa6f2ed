#include "text/text_encoding.hpp"

#include <algorithm>
#include <string>

#include "text/utf8.hpp"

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

Utf16Order utf16OrderOf(std::string_view start) {
  if (start.starts_with("\xFF\xFE")) {
    return Utf16Order::LittleEndian;
  }
  if (start.starts_with("\xFE\xFF")) {
    return Utf16Order::BigEndian;
  }
  // The first few kilobytes tell: a binary file has NULs on both sides.
  constexpr std::size_t kLooked = 4096;
  const std::size_t pairs = std::min(start.size(), kLooked) / 2;
  std::size_t evenNuls = 0;
  std::size_t oddNuls = 0;
  for (std::size_t i = 0; i < pairs; ++i) {
    evenNuls += start[2 * i] == '\0' ? 1 : 0;
    oddNuls += start[2 * i + 1] == '\0' ? 1 : 0;
  }
  const auto oneSided = [pairs](std::size_t nuls, std::size_t others) {
    return nuls > 0 && nuls * 8 >= pairs && nuls > 8 * others;
  };
  if (oneSided(oddNuls, evenNuls)) {
    return Utf16Order::LittleEndian;
  }
  if (oneSided(evenNuls, oddNuls)) {
    return Utf16Order::BigEndian;
  }
  return Utf16Order::None;
}

ReportText reportTextOf(std::string_view start, bool whole) {
  switch (utf16OrderOf(start)) {
    case Utf16Order::LittleEndian:
      return ReportText::Utf16LittleEndian;
    case Utf16Order::BigEndian:
      return ReportText::Utf16BigEndian;
    case Utf16Order::None:
      break;
  }
  if (utf8BomLength(start) != 0) {
    return ReportText::Utf8;
  }
  if (!whole) {
    // A character the sample's end cut in two is no fault of the text.
    for (std::size_t back = 1; back <= 4 && back <= start.size(); ++back) {
      const auto byte = static_cast<unsigned char>(start[start.size() - back]);
      if (!isUtf8Continuation(byte)) {
        if (utf8ContinuationCount(byte) >= static_cast<int>(back)) {
          start.remove_suffix(back);
        }
        break;
      }
    }
  }
  bool beyondAscii = false;
  for (const char c : start) {
    if (static_cast<unsigned char>(c) >= 0x80) {
      beyondAscii = true;
      break;
    }
  }
  return beyondAscii && isValidUtf8(start) ? ReportText::Utf8 : ReportText::Cp437;
}

}  // namespace trevanox
