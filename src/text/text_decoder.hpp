#pragma once

#include <unicode/unistr.h>

#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "text/text_encoding.hpp"

struct UConverter;

namespace trevanox {

// Bytes in one of the encodings a report may hold, as Unicode. An ICU
// converter is opened at the first text that needs it and kept, one for
// each converter name.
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
  // Null when ICU has no converter of that name.
  UConverter* converter(std::string_view name);

  // A report names one encoding or two: a list beats a map.
  std::vector<std::pair<std::string_view, Converter>> converters_;
};

}  // namespace trevanox
