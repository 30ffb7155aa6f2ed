/*
 * Works out how a text's bytes are to be read, from a declared name or from the bytes themselves.
 * encodingForChar reduces a name to a canonical form and looks it up in a fixed table.
 * reportTextOf judges by content, from the strongest sign to the weakest: UTF-16, which
 * utf16OrderOf finds by byte order mark or by where the NULs fall, then a UTF-8 mark, then valid
 * UTF-8 beyond ASCII. Code page 437 is what remains.
 */
#include "text/text_encoding.hpp"

#include <algorithm>
#include <optional>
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
    // ASCII letters only, whatever the locale. Other characters stay, so a name with a dot or a
    // slash in it matches no row.
    name.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
  }
  return name;
}

// GEDCOM's names for encodings, as canonical() spells them, and how each
// is read. ISO-8859-1 is read as Windows-1252, its superset: programs wrote
// Latin-1 for the Windows code page.
struct CharName {
  // Must be written as canonical() would give it, in capitals without blanks, hyphens or
  // underscores, or no value can match the row.
  std::string_view name;
  TextEncoding encoding;
};

// ASCII can share UTF-8's reading because its bytes mean the same there. The Latin numbers are not
// the ISO part numbers: LATIN5 is ISO-8859-9 and LATIN10 is ISO-8859-16, so a new row needs both
// checked.
constexpr CharName kCharNames[] = {
    {"UTF8", TextEncoding::Utf8},
    {"UNICODE", TextEncoding::Utf8},
    {"ASCII", TextEncoding::Utf8},
    {"USASCII", TextEncoding::Utf8},
    {"ANSEL", TextEncoding::Ansel},
    {"IBMPC", TextEncoding::Cp437},
    {"IBMDOS", TextEncoding::Cp437},
    {"MSDOS", TextEncoding::Cp437},
    {"CP437", TextEncoding::Cp437},
    {"IBM437", TextEncoding::Cp437},
    {"ANSI", TextEncoding::Windows1252},
    {"IBMWINDOWS", TextEncoding::Windows1252},
    {"WINDOWS", TextEncoding::Windows1252},
    {"MACINTOSH", TextEncoding::MacRoman},
    {"MACROMAN", TextEncoding::MacRoman},
    {"MAC", TextEncoding::MacRoman},
    {"WINDOWS1250", TextEncoding::icu("windows-1250")},
    {"CP1250", TextEncoding::icu("windows-1250")},
    {"WINDOWS1251", TextEncoding::icu("windows-1251")},
    {"CP1251", TextEncoding::icu("windows-1251")},
    {"WINDOWS1252", TextEncoding::Windows1252},
    {"CP1252", TextEncoding::Windows1252},
    {"WINDOWS1253", TextEncoding::icu("windows-1253")},
    {"CP1253", TextEncoding::icu("windows-1253")},
    {"WINDOWS1254", TextEncoding::icu("windows-1254")},
    {"CP1254", TextEncoding::icu("windows-1254")},
    {"WINDOWS1255", TextEncoding::icu("windows-1255")},
    {"CP1255", TextEncoding::icu("windows-1255")},
    {"WINDOWS1256", TextEncoding::icu("windows-1256")},
    {"CP1256", TextEncoding::icu("windows-1256")},
    {"WINDOWS1257", TextEncoding::icu("windows-1257")},
    {"CP1257", TextEncoding::icu("windows-1257")},
    {"WINDOWS1258", TextEncoding::icu("windows-1258")},
    {"CP1258", TextEncoding::icu("windows-1258")},
    {"ISO88591", TextEncoding::Windows1252},
    {"LATIN1", TextEncoding::Windows1252},
    {"ISO88592", TextEncoding::icu("ISO-8859-2")},
    {"LATIN2", TextEncoding::icu("ISO-8859-2")},
    {"ISO88593", TextEncoding::icu("ISO-8859-3")},
    {"LATIN3", TextEncoding::icu("ISO-8859-3")},
    {"ISO88594", TextEncoding::icu("ISO-8859-4")},
    {"LATIN4", TextEncoding::icu("ISO-8859-4")},
    {"ISO88595", TextEncoding::icu("ISO-8859-5")},
    {"ISO88596", TextEncoding::icu("ISO-8859-6")},
    {"ISO88597", TextEncoding::icu("ISO-8859-7")},
    {"ISO88598", TextEncoding::icu("ISO-8859-8")},
    {"ISO88599", TextEncoding::icu("ISO-8859-9")},
    {"LATIN5", TextEncoding::icu("ISO-8859-9")},
    {"ISO885910", TextEncoding::icu("ISO-8859-10")},
    {"LATIN6", TextEncoding::icu("ISO-8859-10")},
    {"ISO885911", TextEncoding::icu("ISO-8859-11")},
    {"ISO885913", TextEncoding::icu("ISO-8859-13")},
    {"LATIN7", TextEncoding::icu("ISO-8859-13")},
    {"ISO885914", TextEncoding::icu("ISO-8859-14")},
    {"LATIN8", TextEncoding::icu("ISO-8859-14")},
    {"ISO885915", TextEncoding::icu("ISO-8859-15")},
    {"LATIN9", TextEncoding::icu("ISO-8859-15")},
    {"ISO885916", TextEncoding::Iso885916},
    {"LATIN10", TextEncoding::Iso885916},
    {"IBM850", TextEncoding::icu("ibm-850")},
    {"CP850", TextEncoding::icu("ibm-850")},
    {"IBM852", TextEncoding::icu("ibm-852")},
    {"CP852", TextEncoding::icu("ibm-852")},
    {"KOI8R", TextEncoding::icu("KOI8-R")},
    {"KOI8U", TextEncoding::icu("KOI8-U")},
};

}  // namespace

// "iso-8859-2" becomes "ISO88592" and gives ICU's ISO-8859-2 converter. An unknown name gives
// nullopt, and so does an empty or blank value, since no row has an empty name.
std::optional<TextEncoding> encodingForChar(std::string_view value) {
  const std::string name = canonical(value);
  for (const CharName& known : kCharNames) {
    if (known.name == name) {
      return known.encoding;
    }
  }
  return std::nullopt;
}

Utf16Order utf16OrderOf(std::string_view start) {
  // A byte order mark settles it before any counting.
  if (start.starts_with("\xFF\xFE")) {
    return Utf16Order::LittleEndian;
  }
  if (start.starts_with("\xFE\xFF")) {
    return Utf16Order::BigEndian;
  }
  // The first few kilobytes tell: a binary file has NULs on both sides.
  constexpr std::size_t kLooked = 4096;
  // Whole pairs only: an odd last byte is left out, which keeps 2 * i + 1 within the text. Fewer
  // than two bytes make no pair and end as None.
  const std::size_t pairs = std::min(start.size(), kLooked) / 2;
  std::size_t evenNuls = 0;
  std::size_t oddNuls = 0;
  // In UTF-16 an ASCII character has one zero byte: "A" is 41 00 in little-endian order, with the
  // NUL at the odd place, and 00 41 in big-endian.
  for (std::size_t i = 0; i < pairs; ++i) {
    evenNuls += start[2 * i] == '\0' ? 1 : 0;
    oddNuls += start[2 * i + 1] == '\0' ? 1 : 0;
  }
  // One side needs NULs in at least an eighth of the pairs and more than eight times the other
  // side's. With 100 pairs, 13 NULs against 1 pass (104 >= 100, 13 > 8), but 13 against 2 don't
  // (13 < 16). The low share admits Cyrillic, say, where spaces and digits bring NULs but letters
  // don't.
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

// whole tells whether start is the entire text or only a sample from its beginning. In an entire
// text a character cut short at the end counts as invalid UTF-8.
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
      // Goes back over continuation bytes to the one that begins the last character; back is then
      // how many of its bytes are present. A sample ending in E2 82, from the three bytes of "€",
      // stops at back 2 with two continuations due, so both bytes go. With AC there too, back is 3
      // and the character stays.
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
    // The cast matters where char is signed: bytes from 0x80 up would be negative and never pass
    // the test.
    if (static_cast<unsigned char>(c) >= 0x80) {
      beyondAscii = true;
      break;
    }
  }
  // "caf\xC3\xA9" is valid UTF-8, while "caf\x82", the same word in code page 437, is not, as 82
  // can't begin a character. Plain ASCII and empty text also end as Cp437, which reads ASCII
  // letters alike.
  return beyondAscii && isValidUtf8(start) ? ReportText::Utf8 : ReportText::Cp437;
}

}  // namespace trevanox
