#pragma once

#include <unicode/unistr.h>

#include <memory>
#include <string_view>

#include "text/text_encoding.hpp"

struct UConverter;

namespace trevanox {

// Bytes in one of the encodings a report may hold, as Unicode. The ICU
// converters are opened at the first text that needs one and kept.
class TextDecoder {
 public:
  TextDecoder();
  ~TextDecoder();
  TextDecoder(const TextDecoder&) = delete;
  TextDecoder& operator=(const TextDecoder&) = delete;

  icu::UnicodeString decode(TextEncoding encoding, std::string_view bytes);

 private:
  struct ConverterCloser {
    void operator()(UConverter* converter) const;
  };
  using Converter = std::unique_ptr<UConverter, ConverterCloser>;
  UConverter* converter(TextEncoding encoding);

  Converter windows_;
  Converter mac_;
};

}  // namespace trevanox
