#include "text/cp437_spelling.hpp"

#include <unicode/normalizer2.h>
#include <unicode/translit.h>
#include <unicode/uniset.h>
#include <unicode/unistr.h>

#include "text/code_page.hpp"
#include "text/text_decoder.hpp"
#include "text/utf8.hpp"

namespace trevanox {

namespace {

constexpr char kStandIn = '?';

// The byte of a character the list may hold as itself: ASCII, and code page
// 437's upper half but for its Greek letters and the no-break space.
int keptByte(UChar32 ch) {
  if (ch < 0x80) {
    return static_cast<int>(ch);
  }
  if ((ch >= 0x0370 && ch <= 0x03FF) || ch == 0x00A0) {
    return -1;
  }
  const auto byte = unicodeToCp437(static_cast<char32_t>(ch));
  return byte && *byte >= 0x80 ? *byte : -1;
}

}  // namespace

struct Cp437Speller::Icu {
  Icu() {
    UErrorCode status = U_ZERO_ERROR;
    nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status)) {
      nfc = nullptr;
    }
  }

  // Made at the first character the list cannot hold: ICU's transliterators
  // cost some 4 MB of tables, which most files never need.
  icu::Transliterator* transliterator() {
    if (!latinTried) {
      latinTried = true;
      UErrorCode status = U_ZERO_ERROR;
      latin.reset(icu::Transliterator::createInstance(
          "Any-Latin; Latin-ASCII; NFD; [:Nonspacing Mark:] Remove; NFC", UTRANS_FORWARD, status));
      if (U_FAILURE(status)) {
        latin.reset();
      }
      if (latin) {
        // Only what the list cannot hold as itself is spelled anew, so that
        // Müller-Зыков keeps its ü.
        icu::UnicodeSet spelled(0x80, 0x10FFFF);
        for (int byte = 0x80; byte <= 0xFF; ++byte) {
          const auto ch = static_cast<UChar32>(cp437ToUnicode(static_cast<std::uint8_t>(byte)));
          if (keptByte(ch) >= 0) {
            spelled.remove(ch);
          }
        }
        spelled.freeze();
        latin->adoptFilter(spelled.clone());
      }
    }
    return latin.get();
  }

  const icu::Normalizer2* nfc = nullptr;
  std::unique_ptr<icu::Transliterator> latin;
  bool latinTried = false;
  TextDecoder decoder;
};

Cp437Speller::Cp437Speller() = default;
Cp437Speller::~Cp437Speller() = default;

bool Cp437Speller::spell(TextEncoding encoding, std::string_view text, std::string& out,
                         std::string* decoded, std::string_view /*language*/) {
  if (encoding == TextEncoding::Cp437 || isAscii(text)) {
    out.assign(text);
    return false;
  }
  if (!icu_) {
    icu_ = std::make_unique<Icu>();
  }
  icu::UnicodeString unicode = icu_->decoder.decode(encoding, text);
  if (decoded != nullptr) {
    decoded->clear();
    unicode.toUTF8String(*decoded);
  }
  if (icu_->nfc != nullptr) {
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString composed = icu_->nfc->normalize(unicode, status);
    if (U_SUCCESS(status)) {
      unicode = composed;
    }
  }
  const auto allKept = [&unicode] {
    for (int32_t i = 0; i < unicode.length(); i = unicode.moveIndex32(i, 1)) {
      if (keptByte(unicode.char32At(i)) < 0) {
        return false;
      }
    }
    return true;
  };
  const bool respelled = !allKept();
  if (respelled) {
    if (icu::Transliterator* latin = icu_->transliterator()) {
      latin->transliterate(unicode);
    }
  }
  out.clear();
  for (int32_t i = 0; i < unicode.length(); i = unicode.moveIndex32(i, 1)) {
    const int byte = keptByte(unicode.char32At(i));
    out.push_back(byte >= 0 ? static_cast<char>(byte) : kStandIn);
  }
  return respelled;
}

}  // namespace trevanox
