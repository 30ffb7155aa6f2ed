#include "text/utf16_decoder.hpp"

#include <unicode/ucnv.h>

namespace trevanox {

Utf16Decoder::Utf16Decoder(Utf16Order order) {
  UErrorCode status = U_ZERO_ERROR;
  from_ = ucnv_open(order == Utf16Order::BigEndian ? "UTF-16BE" : "UTF-16LE", &status);
  to_ = ucnv_open("UTF-8", &status);
  if (U_FAILURE(status)) {
    ucnv_close(from_);
    ucnv_close(to_);
    from_ = to_ = nullptr;
  }
}

Utf16Decoder::~Utf16Decoder() {
  ucnv_close(from_);
  ucnv_close(to_);
}

void Utf16Decoder::decode(std::string_view raw, bool last, std::string& out) {
  if (!ok()) {
    return;
  }
  const char* source = raw.data();
  const char* const sourceEnd = raw.data() + raw.size();
  for (;;) {
    const std::size_t had = out.size();
    out.resize(had + raw.size() * 2 + 16);
    char* target = out.data() + had;
    char* const targetEnd = out.data() + out.size();
    UErrorCode status = U_ZERO_ERROR;
    ucnv_convertEx(to_, from_, &target, targetEnd, &source, sourceEnd, pivot_.data(), &pivotSource_,
                   &pivotTarget_, pivot_.data() + pivot_.size(), false, last, &status);
    out.resize(static_cast<std::size_t>(target - out.data()));
    if (status != U_BUFFER_OVERFLOW_ERROR) {
      return;
    }
  }
}

std::string decodeUtf16(std::string_view bytes, Utf16Order order, bool whole) {
  if (!whole) {
    bytes = bytes.substr(0, bytes.size() & ~std::size_t{1});
  }
  Utf16Decoder decoder(order);
  std::string out;
  decoder.decode(bytes, whole, out);
  return out;
}

}  // namespace trevanox
