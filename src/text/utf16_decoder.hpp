#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "text/text_encoding.hpp"

namespace trevanox {

class Utf16Conversion;

// UTF-16 (either byte order) to UTF-8, fed in pieces as they are read: a
// character split between two pieces waits for the rest. Unpaired
// surrogates become U+FFFD. ICU's converters do it, in the Unicode module
// (loaded by the first decoder made).
class Utf16Decoder {
 public:
  // False from ok() when ICU has no converter (it always has).
  explicit Utf16Decoder(Utf16Order order);
  ~Utf16Decoder();
  Utf16Decoder(const Utf16Decoder&) = delete;
  Utf16Decoder& operator=(const Utf16Decoder&) = delete;

  bool ok() const { return conversion_ != nullptr; }
  // Appends the UTF-8 of `raw` to out; `last` says no more bytes follow.
  void decode(std::string_view raw, bool last, std::string& out);

 private:
  std::unique_ptr<Utf16Conversion> conversion_;
};

// The whole of `bytes` as UTF-8; a character cut short at the end is left out
// unless `whole`.
std::string decodeUtf16(std::string_view bytes, Utf16Order order, bool whole);

}  // namespace trevanox
