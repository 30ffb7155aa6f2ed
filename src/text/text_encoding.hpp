#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace trevanox {

// How the bytes of a report's text are to be read: one of the kinds this
// program decodes itself, or any single-byte code page through the ICU
// converter of that name.
struct TextEncoding {
  enum class Kind : std::uint8_t {
    Utf8,       // a text that is not valid UTF-8 is read as Windows-1252
    Ansel,      // ANSEL with GEDCOM's additions
    Cp437,      // the DOS code page: the bytes are the list's bytes already
    Iso885916,  // Latin-10, which ICU's data lacks
    Converter,  // the ICU converter `converter` names
  };
  Kind kind = Kind::Utf8;
  // The ICU converter's name for Kind::Converter: a literal, never freed.
  std::string_view converter;

  static const TextEncoding Utf8;
  static const TextEncoding Ansel;
  static const TextEncoding Cp437;
  static const TextEncoding Windows1252;  // "ANSI"
  static const TextEncoding MacRoman;
  static const TextEncoding Iso885916;

  static constexpr TextEncoding icu(std::string_view converterName) {
    return {Kind::Converter, converterName};
  }
  friend constexpr bool operator==(const TextEncoding&, const TextEncoding&) = default;
};

inline constexpr TextEncoding TextEncoding::Utf8{TextEncoding::Kind::Utf8, {}};
inline constexpr TextEncoding TextEncoding::Ansel{TextEncoding::Kind::Ansel, {}};
inline constexpr TextEncoding TextEncoding::Cp437{TextEncoding::Kind::Cp437, {}};
inline constexpr TextEncoding TextEncoding::Iso885916{TextEncoding::Kind::Iso885916, {}};
inline constexpr TextEncoding TextEncoding::Windows1252 = TextEncoding::icu("windows-1252");
inline constexpr TextEncoding TextEncoding::MacRoman = TextEncoding::icu("macintosh");

// The encoding a GEDCOM header's CHAR value names, letter case, blanks,
// hyphens and underscores not counting ("utf-8", "UTF8", "IBM PC"): UTF-8
// and UNICODE (a UTF-16 file is decoded to UTF-8 before it is read), ASCII,
// ANSEL, ANSI, the Windows, ISO 8859, DOS, KOI8 and Macintosh code pages,
// and the names older programs wrote for them. Nothing for a name of no
// known encoding.
std::optional<TextEncoding> encodingForChar(std::string_view value);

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

// How the bytes of a report are read.
enum class ReportText {
  Cp437,  // the DOS code page (or ASCII): its bytes go to the list as they are
  Utf8,   // re-saved by an editor of today
  Utf16LittleEndian,
  Utf16BigEndian,
};

// How much of a report's start decides how it is read.
inline constexpr std::size_t kReportTextSample = 64 * 1024;

// Decided from the report's first bytes (`whole`: they are all of it, so a
// character cut short at their end is no sign): UTF-16 by utf16OrderOf;
// UTF-8 when they start with its byte-order mark, or when they are valid
// UTF-8 and hold at least one character beyond ASCII; else code page 437.
ReportText reportTextOf(std::string_view start, bool whole);

}  // namespace trevanox
