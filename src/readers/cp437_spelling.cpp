/*
 * Rewrites text of several encodings as code page 437 bytes. spell() passes ASCII and code page
 * 437 through; other text is decoded to Unicode, composed, and transliterated to Latin letters if
 * it holds a character that keptByte() refuses. What still has no byte after that becomes a
 * question mark. The ICU objects are made when first needed and kept in Icu for later calls.
 */
#include "readers/cp437_spelling.hpp"

#include <unicode/normalizer2.h>
#include <unicode/translit.h>
#include <unicode/ucnv.h>
#include <unicode/uniset.h>
#include <unicode/unistr.h>

#include "console/code_page.hpp"
#include "console/utf8.hpp"
#include "readers/ansel.hpp"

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
  // Only upper-half bytes count here, as ASCII was answered above; a character that maps to a
  // lower byte is refused with -1.
  return byte && *byte >= 0x80 ? *byte : -1;
}

struct ConverterCloser {
  void operator()(UConverter* converter) const { ucnv_close(converter); }
};
using Converter = std::unique_ptr<UConverter, ConverterCloser>;

}  // namespace

bool isValidUtf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80) {
      ++i;
      continue;
    }
    const int extra = utf8ContinuationCount(lead);
    // The sequence must fit in what is left: a lead byte that wants one more byte but stands last
    // has 1 <= 1 and fails. This keeps the reads below in bounds.
    if (extra < 0 || text.size() - i <= static_cast<std::size_t>(extra)) {
      return false;
    }
    for (int k = 1; k <= extra; ++k) {
      if (!isUtf8Continuation(static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]))) {
        return false;
      }
    }
    // Well-placed continuation bytes are not enough; the decoder must accept the sequence as a
    // character too.
    if (!decodeUtf8Character(text.substr(i, static_cast<std::size_t>(extra) + 1))) {
      return false;
    }
    i += static_cast<std::size_t>(extra) + 1;
  }
  return true;
}

struct Cp437Speller::Icu {
  Icu() {
    UErrorCode status = U_ZERO_ERROR;
    // ICU owns this instance, so it is held by a plain pointer and not deleted. Null means that
    // spell() goes on without composing.
    nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status)) {
      nfc = nullptr;
    }
  }

  // Made at the first character the list cannot hold: ICU's transliterators
  // cost some 4 MB of tables, which most files never need.
  icu::Transliterator* transliterator() {
    if (!latinTried) {
      // Set before the attempt, so that a failed creation is not repeated for each later text.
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
        // Each upper-half byte is turned into its character and back through keptByte(), so the
        // filter and the final output follow the same rule. Greek letters and the no-break space
        // stay in the set and are spelled anew.
        for (int byte = 0x80; byte <= 0xFF; ++byte) {
          const auto ch = static_cast<UChar32>(cp437ToUnicode(static_cast<std::uint8_t>(byte)));
          if (keptByte(ch) >= 0) {
            spelled.remove(ch);
          }
        }
        spelled.freeze();
        // The transliterator takes ownership of the filter, so it gets a heap copy rather than the
        // local set.
        latin->adoptFilter(spelled.clone());
      }
    }
    return latin.get();
  }

  UConverter* converter(TextEncoding encoding) {
    Converter& slot = encoding == TextEncoding::MacRoman ? mac : windows;
    // Each converter is opened once and reused. After a failure the slot stays empty and null is
    // returned.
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

  icu::UnicodeString decode(TextEncoding encoding, std::string_view bytes) {
    if (encoding == TextEncoding::Ansel) {
      const std::u32string text = decodeAnsel(bytes);
      // decodeAnsel() has already put each letter before its marks, the order that composing in
      // spell() needs.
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
      // Without a converter each byte becomes one U+FFFD, so the text keeps its length.
      return icu::UnicodeString(static_cast<int32_t>(bytes.size()), 0xFFFD,
                                static_cast<int32_t>(bytes.size()));
    }
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString text(bytes.data(), static_cast<int32_t>(bytes.size()), from, status);
    return text;
  }

  const icu::Normalizer2* nfc = nullptr;
  std::unique_ptr<icu::Transliterator> latin;
  bool latinTried = false;
  Converter windows;
  Converter mac;
};

// Defaulted here, where Icu is a complete type, as destroying the object behind icu_ requires.
Cp437Speller::Cp437Speller() = default;
Cp437Speller::~Cp437Speller() = default;

bool Cp437Speller::spell(TextEncoding encoding, std::string_view text, std::string& out) {
  // These bytes can go out unchanged, and no ICU object is made for them.
  if (encoding == TextEncoding::Cp437 || isAscii(text)) {
    out.assign(text);
    return false;
  }
  if (!icu_) {
    icu_ = std::make_unique<Icu>();
  }
  icu::UnicodeString unicode = icu_->decode(encoding, text);
  if (icu_->nfc != nullptr) {
    UErrorCode status = U_ZERO_ERROR;
    // Composing comes before the test below, because a bare combining mark may have no byte while
    // the composed letter has one. The ANSEL bytes E2 65 decode to e and U+0301, which compose to
    // é, byte 0x82 in code page 437.
    icu::UnicodeString composed = icu_->nfc->normalize(unicode, status);
    if (U_SUCCESS(status)) {
      unicode = composed;
    }
  }
  const auto allKept = [&unicode] {
    // Steps by whole characters, so that a surrogate pair is tested once and not as two halves.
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
