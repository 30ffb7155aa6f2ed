/*
 * Turns bytes into Unicode text by the program's own decoders, ICU's UTF-8 reader or an ICU
 * converter, as the encoding's kind decides. Converters are kept for later texts, so decoding
 * changes the object, and one decoder must not serve two threads at once.
 */
#include "text/text_decoder.hpp"

#include <unicode/ucnv.h>

#include <string>

#include "text/ansel.hpp"
#include "text/code_page.hpp"
#include "text/iso8859_16.hpp"
#include "text/utf8.hpp"

namespace trevanox {

void TextDecoder::ConverterCloser::operator()(UConverter* converter) const {
  ucnv_close(converter);
}

TextDecoder::TextDecoder() = default;
TextDecoder::~TextDecoder() = default;

UConverter* TextDecoder::converter(std::string_view name) {
  for (const auto& [known, converter] : converters_) {
    if (known == name) {
      return converter.get();
    }
  }
  UErrorCode status = U_ZERO_ERROR;
  Converter opened(ucnv_open(std::string(name).c_str(), &status));
  if (U_FAILURE(status)) {
    opened.reset();
  }
  // A name ICU lacks is kept too, so that it is asked once.
  converters_.emplace_back(name, std::move(opened));
  // The list holds a view of the name, not a copy, so the name's characters must outlive the
  // decoder.
  return converters_.back().second.get();
}

icu::UnicodeString TextDecoder::decode(TextEncoding encoding, std::string_view bytes) {
  using Kind = TextEncoding::Kind;
  if (encoding.kind == Kind::Ansel) {
    const std::u32string text = decodeAnsel(bytes);
    return icu::UnicodeString::fromUTF32(reinterpret_cast<const UChar32*>(text.data()),
                                         static_cast<int32_t>(text.size()));
  }
  if (encoding.kind == Kind::Iso885916 || encoding.kind == Kind::Cp437) {
    const auto character = encoding.kind == Kind::Cp437 ? cp437ToUnicode : iso8859_16Character;
    icu::UnicodeString text;
    for (const char byte : bytes) {
      text.append(static_cast<UChar32>(character(static_cast<std::uint8_t>(byte))));
    }
    return text;
  }
  // "Ren\xE9" marked as UTF-8 fails this test, as E9 lacks its continuation bytes, and becomes
  // "René" by Windows-1252 below.
  if (encoding.kind == Kind::Utf8 && isValidUtf8(bytes)) {
    return icu::UnicodeString::fromUTF8(
        icu::StringPiece(bytes.data(), static_cast<int32_t>(bytes.size())));
  }
  // Windows-1252 also stands in for a "UTF-8" text that is not: old
  // programs wrote their code page under any name.
  UConverter* const from = converter(
      encoding.kind == Kind::Converter ? encoding.converter : TextEncoding::Windows1252.converter);
  // Without a converter each byte becomes one U+FFFD: five bytes give five.
  if (from == nullptr) {
    return icu::UnicodeString(static_cast<int32_t>(bytes.size()), 0xFFFD,
                              static_cast<int32_t>(bytes.size()));
  }
  UErrorCode status = U_ZERO_ERROR;
  // ICU resets the converter before it converts, so nothing carries over from the text before.
  icu::UnicodeString text(bytes.data(), static_cast<int32_t>(bytes.size()), from, status);
  return text;
}

}  // namespace trevanox
