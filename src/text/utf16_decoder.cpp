/*
 * Decodes UTF-16 through a converter from the Unicode module, either piece by piece or a buffer in
 * one call.
 */
#include "text/utf16_decoder.hpp"

#include "text/unicode_module.hpp"

namespace trevanox {

Utf16Decoder::Utf16Decoder(Utf16Order order)
    : conversion_(unicodeModule().makeUtf16Decoder(order)) {}

Utf16Decoder::~Utf16Decoder() = default;

void Utf16Decoder::decode(std::string_view raw, bool last, std::string& out) {
  if (conversion_) {
    conversion_->decode(raw, last, out);
  }
}

std::string decodeUtf16(std::string_view bytes, Utf16Order order, bool whole) {
  if (!whole) {
    // Drops an odd last byte: 7 bytes become 6, three full units.
    bytes = bytes.substr(0, bytes.size() & ~std::size_t{1});
  }
  Utf16Decoder decoder(order);
  std::string out;
  decoder.decode(bytes, whole, out);
  return out;
}

}  // namespace trevanox
