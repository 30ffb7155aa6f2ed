#pragma once

#include <optional>
#include <string_view>

namespace trevanox {

// Strict UTF-8, shared by the key decoder (one character at a time, as the
// bytes arrive) and the file-name spelling (whole names).

constexpr bool isUtf8Continuation(unsigned char c) { return c >= 0x80 && c <= 0xBF; }

// Bytes that follow a UTF-8 lead byte, or -1 when the byte leads no
// multi-byte character (ASCII included).
constexpr int utf8ContinuationCount(unsigned char lead) {
  if (lead >= 0xC2 && lead <= 0xDF) {
    return 1;
  }
  if (lead >= 0xE0 && lead <= 0xEF) {
    return 2;
  }
  if (lead >= 0xF0 && lead <= 0xF4) {
    return 3;
  }
  return -1;
}

// The character of a lead byte and exactly its continuation bytes, or
// nothing for overlong forms, surrogates and code points past U+10FFFF.
constexpr std::optional<char32_t> decodeUtf8Character(std::string_view bytes) {
  const auto lead = static_cast<unsigned char>(bytes[0]);
  const int extra = utf8ContinuationCount(lead);
  char32_t cp = lead & (0x3F >> extra);
  for (int i = 1; i <= extra; ++i) {
    cp = (cp << 6) | (static_cast<unsigned char>(bytes[static_cast<std::size_t>(i)]) & 0x3F);
  }
  constexpr char32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
  if (cp < kSmallest[extra] || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) {
    return std::nullopt;
  }
  return cp;
}

// True when the whole text is strict UTF-8.
bool isValidUtf8(std::string_view text);

}  // namespace trevanox
