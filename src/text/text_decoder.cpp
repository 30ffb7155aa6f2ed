#include "text/text_decoder.hpp"

#include <unicode/ucnv.h>

#include <string>

#include "text/ansel.hpp"
#include "text/utf8.hpp"

namespace trevanox {

void TextDecoder::ConverterCloser::operator()(UConverter* converter) const {
  ucnv_close(converter);
}

TextDecoder::TextDecoder() = default;
TextDecoder::~TextDecoder() = default;

UConverter* TextDecoder::converter(TextEncoding encoding) {
  Converter& slot = encoding == TextEncoding::MacRoman ? mac_ : windows_;
  if (!slot) {
    UErrorCode status = U_ZERO_ERROR;
    slot.reset(
        ucnv_open(encoding == TextEncoding::MacRoman ? "macintosh" : "windows-1252", &status));
    if (U_FAILURE(status)) {
      slot.reset();
    }
  }
  return slot.get();
}

icu::UnicodeString TextDecoder::decode(TextEncoding encoding, std::string_view bytes) {
  if (encoding == TextEncoding::Ansel) {
    const std::u32string text = decodeAnsel(bytes);
    return icu::UnicodeString::fromUTF32(reinterpret_cast<const UChar32*>(text.data()),
                                         static_cast<int32_t>(text.size()));
  }
  if (encoding == TextEncoding::Utf8 && isValidUtf8(bytes)) {
    return icu::UnicodeString::fromUTF8(
        icu::StringPiece(bytes.data(), static_cast<int32_t>(bytes.size())));
  }
  // Windows-1252 also stands in for a "UTF-8" text that is not: old
  // programs wrote their code page under any name.
  UConverter* const from =
      converter(encoding == TextEncoding::MacRoman ? encoding : TextEncoding::Windows1252);
  if (from == nullptr) {
    return icu::UnicodeString(static_cast<int32_t>(bytes.size()), 0xFFFD,
                              static_cast<int32_t>(bytes.size()));
  }
  UErrorCode status = U_ZERO_ERROR;
  icu::UnicodeString text(bytes.data(), static_cast<int32_t>(bytes.size()), from, status);
  return text;
}

}  // namespace trevanox
