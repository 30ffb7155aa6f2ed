#include "text/cp437_spelling.hpp"

#include <unicode/normalizer2.h>
#include <unicode/translit.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/uscript.h>

#include <deque>
#include <utility>
#include <vector>

#include "text/code_page.hpp"
#include "text/han_readings.hpp"
#include "text/romanization_table.hpp"
#include "text/rule_transform.hpp"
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

bool isFormat(UChar32 ch) { return u_charType(ch) == U_FORMAT_CHAR; }
bool isSpace(UChar32 ch) { return u_charType(ch) == U_SPACE_SEPARATOR; }

// The signs romanizations write for soft and hard signs, the Ukrainian
// apostrophe and the Georgian ejectives: English-language records leave
// them out (Yuryev, Kapanadze).
bool isRomanizationSign(UChar32 ch) {
  return ch == 0x02B9 || ch == 0x02BA || ch == 0x02BC || ch == 0x02BB || ch == 0x2019 ||
         ch == 0x02BE || ch == 0x02BF;
}

// Where the blanks at an end of the text reach to, and whether they go: a
// run of spaces and format characters at the start or the end goes when
// anything in it is more than a plain space; the name's own blanks stay.
struct Ends {
  int32_t start = 0;
  int32_t limit = 0;
};

Ends trimmedEnds(const icu::UnicodeString& text) {
  const auto blankish = [](UChar32 ch) { return isSpace(ch) || isFormat(ch); };
  Ends ends{0, text.length()};
  bool odd = false;
  int32_t i = 0;
  while (i < text.length() && blankish(text.char32At(i))) {
    odd |= text.char32At(i) != ' ';
    i = text.moveIndex32(i, 1);
  }
  if (odd) {
    ends.start = i;
  }
  odd = false;
  int32_t j = text.length();
  while (j > ends.start) {
    const int32_t before = text.moveIndex32(j, -1);
    const UChar32 ch = text.char32At(before);
    if (!blankish(ch)) {
      break;
    }
    odd |= ch != ' ';
    j = before;
  }
  if (odd) {
    ends.limit = j;
  }
  return ends;
}

// The script a run of characters is romanized by: that of its first letter
// of a real script (marks and punctuation belong to the run they are in).
UScriptCode scriptOf(UChar32 ch) {
  UErrorCode status = U_ZERO_ERROR;
  const UScriptCode script = uscript_getScript(ch, &status);
  return U_FAILURE(status) ? USCRIPT_COMMON : script;
}

bool isOwnScript(UScriptCode script) {
  return script != USCRIPT_COMMON && script != USCRIPT_INHERITED && script != USCRIPT_UNKNOWN;
}

// A run of Han characters read from the table made of ICU's Han-Latin,
// syllables apart as Han-Latin puts them; false, and the run as it was,
// when a character is not in the table.
bool readHan(icu::UnicodeString& run) {
  icu::UnicodeString read;
  for (int32_t i = 0; i < run.length(); i = run.moveIndex32(i, 1)) {
    const std::string_view reading = hanReading(static_cast<char32_t>(run.char32At(i)));
    if (reading.empty()) {
      return false;
    }
    if (!read.isEmpty()) {
      read.append(static_cast<UChar>(' '));
    }
    read.append(icu::UnicodeString::fromUTF8(
        icu::StringPiece(reading.data(), static_cast<int32_t>(reading.size()))));
  }
  run = std::move(read);
  return true;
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

  // A transform by its ID, from its rules where it can be (no registry to
  // build), else from ICU's registry.
  struct Transform {
    std::unique_ptr<RuleTransform> fromRules;
    std::unique_ptr<icu::Transliterator> fromIcu;
    void apply(icu::UnicodeString& text) const {
      if (fromRules) {
        fromRules->transliterate(text);
      } else if (fromIcu) {
        fromIcu->transliterate(text);
      }
    }
  };

  // Each transform is made at the first name that needs it: most files
  // never need one.
  const Transform& transform(std::string_view id) {
    for (const auto& [madeId, made] : transforms) {
      if (madeId == id) {
        return made;
      }
    }
    Transform made;
    made.fromRules = RuleTransform::make(id);
    if (!made.fromRules) {
      UErrorCode status = U_ZERO_ERROR;
      made.fromIcu.reset(
          icu::Transliterator::createInstance(icu::UnicodeString::fromUTF8(icu::StringPiece(
                                                  id.data(), static_cast<int32_t>(id.size()))),
                                              UTRANS_FORWARD, status));
      if (U_FAILURE(status)) {
        made.fromIcu.reset();
      }
    }
    transforms.emplace_back(id, std::move(made));
    return transforms.back().second;
  }

  // A romanization in plain ASCII: Latin-ASCII, then no marks at all. Text
  // in ASCII already is left as it is (Latin-ASCII changes no ASCII), so
  // that Latin-ASCII is only made for a file that needs it.
  void toAscii(icu::UnicodeString& text) {
    bool ascii = true;
    for (int32_t i = 0; i < text.length() && ascii; ++i) {
      ascii = text.charAt(i) < 0x80;
    }
    if (ascii) {
      return;
    }
    transform("Latin-ASCII").apply(text);
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
    if (U_FAILURE(status) || nfc == nullptr) {
      return;
    }
    const icu::UnicodeString decomposed = nfd->normalize(text, status);
    icu::UnicodeString unmarked;
    for (int32_t i = 0; i < decomposed.length(); i = decomposed.moveIndex32(i, 1)) {
      const UChar32 ch = decomposed.char32At(i);
      if (u_charType(ch) != U_NON_SPACING_MARK) {
        unmarked.append(ch);
      }
    }
    icu::UnicodeString composed = nfc->normalize(unmarked, status);
    if (U_SUCCESS(status)) {
      text = std::move(composed);
    }
  }

  const icu::Normalizer2* nfc = nullptr;
  std::deque<std::pair<std::string_view, Transform>> transforms;  // stays where it is
  TextDecoder decoder;
};

Cp437Speller::Cp437Speller(std::size_t cacheCapacity) : cache_(cacheCapacity) {}
Cp437Speller::~Cp437Speller() = default;

std::string_view Cp437Speller::languageCodeOf(std::string_view language) {
  if (language.size() != lastLanguage_.size() || !sameBytes(lastLanguage_.data(), language)) {
    lastLanguage_.assign(language);
    lastCode_ = languageCode(language);
  }
  return lastCode_;
}

SpelledName Cp437Speller::spellName(TextEncoding encoding, std::string_view text,
                                    std::string_view language) {
  if (encoding == TextEncoding::Cp437 || isAscii(text)) {
    return {text, text, {}};
  }
  const std::string_view code = languageCodeOf(language);
  // What the text is read with: the encoding (its kind, and the
  // converter's name) and the language; made again only when they change.
  const std::size_t contextSize = 2 + encoding.converter.size() + code.size();
  if (key_.size() != contextSize || key_[0] != static_cast<char>(encoding.kind) ||
      !sameBytes(key_.data() + 1, encoding.converter) ||
      !sameBytes(key_.data() + 2 + encoding.converter.size(), code)) {
    key_.clear();
    key_.push_back(static_cast<char>(encoding.kind));
    key_.append(encoding.converter);
    key_.push_back('\0');
    key_.append(code);
  }
  if (const CachedSpelling* cached = cache_.find(key_, text)) {
    return {cached->spelled, cached->decoded, cached->notes};
  }

  if (!icu_) {
    icu_ = std::make_unique<Icu>();
  }
  CachedSpelling spelling;
  icu::UnicodeString read = icu_->decoder.decode(encoding, text);
  read.toUTF8String(spelling.decoded);
  if (icu_->nfc != nullptr) {
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString composed = icu_->nfc->normalize(read, status);
    if (U_SUCCESS(status)) {
      read = std::move(composed);
    }
  }

  // Invisible characters go and other spaces are plain ones, before the
  // name is looked at: a joiner inside a name is no sign of a respelling.
  SpellingNotes& notes = spelling.notes;
  const Ends ends = trimmedEnds(read);
  notes.cleaned = ends.start != 0 || ends.limit != read.length();
  icu::UnicodeString name;
  for (int32_t i = ends.start; i < ends.limit; i = read.moveIndex32(i, 1)) {
    const UChar32 ch = read.char32At(i);
    if (isFormat(ch)) {
      notes.cleaned = true;
    } else if (ch != ' ' && isSpace(ch)) {
      notes.cleaned = true;
      name.append(static_cast<UChar32>(' '));
    } else {
      name.append(ch);
    }
  }

  std::string& spelled = spelling.spelled;
  const auto putAscii = [&spelled, &notes](const icu::UnicodeString& latin) {
    for (int32_t i = 0; i < latin.length(); i = latin.moveIndex32(i, 1)) {
      const UChar32 ch = latin.char32At(i);
      if (ch < 0x80) {
        spelled.push_back(static_cast<char>(ch));
      } else {
        spelled.push_back(kStandIn);
        notes.standIn = true;
      }
    }
  };
  int32_t i = 0;
  while (i < name.length()) {
    const UChar32 ch = name.char32At(i);
    const int byte = keptByte(ch);
    if (byte >= 0) {
      spelled.push_back(static_cast<char>(byte));
      i = name.moveIndex32(i, 1);
      continue;
    }
    // A run the list cannot hold, of one script: romanized as a whole, so
    // that a transform sees each letter's neighbours (Е after a vowel is ye).
    const int32_t start = i;
    UScriptCode script = USCRIPT_COMMON;
    while (i < name.length()) {
      const UChar32 next = name.char32At(i);
      if (keptByte(next) >= 0) {
        break;
      }
      const UScriptCode nextScript = scriptOf(next);
      if (isOwnScript(nextScript)) {
        if (isOwnScript(script) && nextScript != script) {
          break;
        }
        script = nextScript;
      }
      i = name.moveIndex32(i, 1);
    }
    icu::UnicodeString run(name, start, i - start);
    const RomanizationRow* row = romanizationFor(script, code);
    const bool latin = script == USCRIPT_LATIN || !isOwnScript(script);
    if (latin) {
      notes.simplified = true;
    } else if (row == nullptr || row->guess) {
      notes.guessed = true;
    } else {
      notes.romanized = true;
    }
    const std::string_view id =
        row != nullptr ? row->transform : (latin ? std::string_view("Latin-ASCII") : "Any-Latin");
    if (script != USCRIPT_HAN || !readHan(run)) {
      icu_->transform(id).apply(run);
      // A language's own transform leaves the script's letters that
      // language lacks (Russian ы under Ukrainian): the script's usual one
      // takes what is left.
      if (!code.empty() && !latin && row != nullptr) {
        bool left = false;
        for (int32_t k = 0; k < run.length() && !left; k = run.moveIndex32(k, 1)) {
          left = scriptOf(run.char32At(k)) == script;
        }
        if (const RomanizationRow* usual = romanizationFor(script, {});
            left && usual != nullptr && usual != row) {
          icu_->transform(usual->transform).apply(run);
        }
      }
    }
    if (!latin) {
      icu::UnicodeString signless;
      for (int32_t k = 0; k < run.length(); k = run.moveIndex32(k, 1)) {
        if (!isRomanizationSign(run.char32At(k))) {
          signless.append(run.char32At(k));
        }
      }
      run = std::move(signless);
    }
    icu_->toAscii(run);
    if (!latin && (row == nullptr || row->caseless)) {
      // Each word's first letter a capital, as records write Yamada; a
      // script without a row is taken for one without capitals, as most are.
      bool wordStart = start == 0 || !u_isalpha(name.char32At(name.moveIndex32(start, -1)));
      icu::UnicodeString capitalized;
      for (int32_t k = 0; k < run.length(); k = run.moveIndex32(k, 1)) {
        const UChar32 letter = run.char32At(k);
        capitalized.append(wordStart ? u_toupper(letter) : letter);
        wordStart = letter == ' ' || letter == '-';
      }
      run = std::move(capitalized);
    }
    putAscii(run);
  }

  const CachedSpelling& kept = cache_.put(key_, text, std::move(spelling));
  return {kept.spelled, kept.decoded, kept.notes};
}

}  // namespace trevanox
