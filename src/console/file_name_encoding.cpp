/*
 * Translates file names between code page 437 bytes and the bytes the file system uses, going
 * through a string of whole characters in both directions. Towards the file system, the locale's
 * encoding is tried first, and UTF-8 takes over for the entire name if one character fails.
 * Towards the screen, strict locale decoding, strict UTF-8 and lenient locale decoding are tried
 * in that order, and the characters are then matched to code page bytes one at a time. The C
 * library conversions follow the current LC_CTYPE, so the same name can give different results
 * after a locale change.
 */
#include "console/file_name_encoding.hpp"

#include <climits>
#include <cwchar>
#include <optional>

#include "text/code_page.hpp"
#include "text/utf8.hpp"

namespace trevanox {

namespace {

// Marks a byte the decoding could not take.
constexpr char32_t kUndecodable = 0xFFFFFFFF;

// One character the locale cannot spell fails the whole name, so no result mixes two encodings.
std::optional<std::string> encodeInLocale(const std::u32string& characters) {
  std::string out;
  std::mbstate_t state{};
  char buffer[MB_LEN_MAX];
  for (char32_t ch : characters) {
    const std::size_t n = std::wcrtomb(buffer, static_cast<wchar_t>(ch), &state);
    if (n == static_cast<std::size_t>(-1)) {
      return std::nullopt;
    }
    out.append(buffer, n);
  }
  return out;
}

std::string encodeUtf8(const std::u32string& characters) {
  std::string out;
  for (char32_t ch : characters) {
    if (ch < 0x80) {
      out += static_cast<char>(ch);
    } else if (ch < 0x800) {
      // For example é, U+00E9, gives 0xC0 | 3 = 0xC3 here and 0x80 | 0x29 = 0xA9 next.
      out += static_cast<char>(0xC0 | (ch >> 6));
      out += static_cast<char>(0x80 | (ch & 0x3F));
    } else if (ch < 0x10000) {
      out += static_cast<char>(0xE0 | (ch >> 12));
      out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (ch & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (ch >> 18));
      out += static_cast<char>(0x80 | ((ch >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (ch & 0x3F));
    }
  }
  return out;
}

// Each undecodable byte becomes kUndecodable when `lenient`; otherwise the
// first one fails the whole name.
std::optional<std::u32string> decodeInLocale(std::string_view name, bool lenient) {
  std::u32string out;
  std::mbstate_t state{};
  while (!name.empty()) {
    wchar_t ch = 0;
    const std::size_t n = std::mbrtowc(&ch, name.data(), name.size(), &state);
    if (n == static_cast<std::size_t>(-1) || n == static_cast<std::size_t>(-2)) {
      if (!lenient) {
        return std::nullopt;
      }
      out += kUndecodable;
      // Only one byte is skipped, so a good character right after a bad byte is still read.
      name.remove_prefix(1);
      // A failed mbrtowc leaves the state unusable, so decoding goes on from a fresh one.
      state = std::mbstate_t{};
      continue;
    }
    out += static_cast<char32_t>(ch);
    name.remove_prefix(n == 0 ? 1 : n);  // n is 0 only for a NUL byte
  }
  return out;
}

std::optional<std::u32string> decodeUtf8(std::string_view name) {
  std::u32string out;
  while (!name.empty()) {
    const auto lead = static_cast<unsigned char>(name[0]);
    if (lead < 0x80) {
      out += lead;
      name.remove_prefix(1);
      continue;
    }
    const int extra = utf8ContinuationCount(lead);
    if (extra < 0 || name.size() <= static_cast<std::size_t>(extra)) {
      return std::nullopt;  // no lead byte, or cut short
    }
    // The size check above keeps every index of this loop inside the name.
    for (int k = 1; k <= extra; ++k) {
      if (!isUtf8Continuation(static_cast<unsigned char>(name[static_cast<std::size_t>(k)]))) {
        return std::nullopt;
      }
    }
    const auto ch = decodeUtf8Character(name.substr(0, static_cast<std::size_t>(extra) + 1));
    if (!ch) {
      return std::nullopt;
    }
    out += *ch;
    name.remove_prefix(static_cast<std::size_t>(extra) + 1);
  }
  return out;
}

// The code page byte whose glyph is exactly this character. Control
// characters are left out: their bytes show as symbols (10 as a circle),
// and the symbol's name is not the control character's.
std::optional<std::uint8_t> exactByte(char32_t ch) {
  if (ch == kUndecodable) {
    return std::nullopt;
  }
  const auto byte = unicodeToCp437(ch);
  if (!byte || *byte == 0 || cp437ToUnicode(*byte) != ch) {
    return std::nullopt;
  }
  return byte;
}

}  // namespace

std::string fileSystemName(std::string_view shown) {
  std::u32string characters;
  characters.reserve(shown.size());
  for (char byte : shown) {
    characters += cp437ToUnicode(static_cast<std::uint8_t>(byte));
  }
  if (auto spelled = encodeInLocale(characters)) {
    return *spelled;
  }
  return encodeUtf8(characters);
}

ShownName showFileSystemName(std::string_view name) {
  auto characters = decodeInLocale(name, false);
  if (!characters) {
    characters = decodeUtf8(name);
  }
  if (!characters) {
    // The lenient pass cannot fail, so characters holds a value from here on.
    characters = decodeInLocale(name, true);
  }
  ShownName shown;
  shown.text.reserve(characters->size());
  bool exactSoFar = true;
  for (char32_t ch : *characters) {
    const auto byte = exactByte(ch);
    if (!byte) {
      exactSoFar = false;
    }
    shown.text += byte ? static_cast<char>(*byte) : kStandIn;
    if (exactSoFar) {
      shown.exactLength = shown.text.size();
    }
  }
  return shown;
}

}  // namespace trevanox
