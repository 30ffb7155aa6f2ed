// The module's side of its boundary with the program: what the program
// asks of ICU, done with ICU.
#include <unicode/normalizer2.h>
#include <unicode/ucnv.h>
#include <unicode/unistr.h>

#include <array>

#include "text/cp437_spelling.hpp"
#include "text/unicode_module.hpp"

namespace trevanox {

namespace {

class Speller final : public ModuleSpeller {
 public:
  explicit Speller(std::size_t cacheCapacity) : speller_(cacheCapacity) {}
  SpelledName spellName(TextEncoding encoding, std::string_view text,
                        std::string_view language) override {
    return speller_.spellName(encoding, text, language);
  }

 private:
  Cp437Speller speller_;
};

// ICU's converters, from UTF-16 through their own pivot to UTF-8: a
// character split between two pieces waits in them for the rest, and an
// unpaired surrogate becomes U+FFFD.
class Utf16ToUtf8 final : public Utf16Conversion {
 public:
  explicit Utf16ToUtf8(Utf16Order order) {
    UErrorCode status = U_ZERO_ERROR;
    // ucnv_open returns null at once when status already holds a failure, so the single check
    // below covers both calls.
    from_ = ucnv_open(order == Utf16Order::BigEndian ? "UTF-16BE" : "UTF-16LE", &status);
    to_ = ucnv_open("UTF-8", &status);
    if (U_FAILURE(status)) {
      // ucnv_close ignores null, so it does not matter which open failed; the nulls then make ok()
      // false.
      ucnv_close(from_);
      ucnv_close(to_);
      from_ = to_ = nullptr;
    }
  }
  ~Utf16ToUtf8() override {
    ucnv_close(from_);
    ucnv_close(to_);
  }
  // A copy would close the same converters twice, and its pivot pointers would still point into
  // the first object's buffer.
  Utf16ToUtf8(const Utf16ToUtf8&) = delete;
  Utf16ToUtf8& operator=(const Utf16ToUtf8&) = delete;

  bool ok() const { return from_ != nullptr && to_ != nullptr; }

  void decode(std::string_view raw, bool last, std::string& out) override {
    const char* source = raw.data();
    const char* const sourceEnd = raw.data() + raw.size();
    for (;;) {
      const std::size_t had = out.size();
      // One UTF-16 unit gives at most 3 bytes of UTF-8: 100 raw bytes are 50 units, need up to 150
      // bytes and get 216. If the room still runs out, the loop adds more.
      out.resize(had + raw.size() * 2 + 16);
      // Taken afresh on each pass, since resize may move the string.
      char* target = out.data() + had;
      char* const targetEnd = out.data() + out.size();
      UErrorCode status = U_ZERO_ERROR;
      // Without a reset (false) the converters and pivot keep their state between calls; source
      // moves on too, so another pass resumes where the full target stopped this one.
      ucnv_convertEx(to_, from_, &target, targetEnd, &source, sourceEnd, pivot_.data(),
                     &pivotSource_, &pivotTarget_, pivot_.data() + pivot_.size(), false, last,
                     &status);
      out.resize(static_cast<std::size_t>(target - out.data()));
      if (status != U_BUFFER_OVERFLOW_ERROR) {
        return;
      }
    }
  }

 private:
  UConverter* from_ = nullptr;
  UConverter* to_ = nullptr;
  std::array<char16_t, 1024> pivot_{};
  // Text read but not yet written lies between these two; equal, they mean an empty pivot.
  char16_t* pivotSource_ = pivot_.data();
  char16_t* pivotTarget_ = pivot_.data();
};

class Module final : public UnicodeModule {
 public:
  std::unique_ptr<ModuleSpeller> makeSpeller(std::size_t cacheCapacity) const override {
    return std::make_unique<Speller>(cacheCapacity);
  }

  std::unique_ptr<Utf16Conversion> makeUtf16Decoder(Utf16Order order) const override {
    auto decoder = std::make_unique<Utf16ToUtf8>(order);
    if (!decoder->ok()) {
      return nullptr;
    }
    return decoder;
  }

  std::u32string composedCharacters(std::string_view utf8) const override {
    icu::UnicodeString text = icu::UnicodeString::fromUTF8(
        icu::StringPiece(utf8.data(), static_cast<std::int32_t>(utf8.size())));
    UErrorCode status = U_ZERO_ERROR;
    // ICU owns this shared instance. If getting it or normalizing fails, the text goes on
    // uncomposed.
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_SUCCESS(status)) {
      icu::UnicodeString composed = nfc->normalize(text, status);
      if (U_SUCCESS(status)) {
        text = std::move(composed);
      }
    }
    std::u32string out;
    // Positions count UTF-16 units: a character past U+FFFF takes two, and moveIndex32 steps over
    // both.
    for (std::int32_t at = 0; at < text.length(); at = text.moveIndex32(at, 1)) {
      out += static_cast<char32_t>(text.char32At(at));
    }
    return out;
  }
};

}  // namespace

}  // namespace trevanox

extern "C" __attribute__((visibility("default"))) const trevanox::UnicodeModule*
trevanox_unicode_module() {
  // Module holds no state, so one static object can serve all callers, who must not delete it.
  static const trevanox::Module module;
  return &module;
}
