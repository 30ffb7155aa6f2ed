#pragma once

#include <unicode/uscript.h>

#include <span>
#include <string_view>

namespace trevanox {

// How a script that code page 437 lacks is spelled in Latin letters: the
// ICU transform whose output is the spelling English-language records use.
struct RomanizationRow {
  UScriptCode script;
  std::string_view language;   // ISO 639-1 code; empty: any language
  std::string_view transform;  // an ICU transform ID
  bool guess;                  // no machine spelling is right (kanji, consonant scripts)
  bool caseless;               // the script has no capitals: each word gets one
};

std::span<const RomanizationRow> romanizationRows();

// The row for a script in a language (a code from languageCode), else the
// script's row for any language, else null.
const RomanizationRow* romanizationFor(UScriptCode script, std::string_view language);

// The ISO 639-1 code of a GEDCOM LANG value: a GEDCOM language name
// ("Ukrainian", "Serbo_Croa"; case does not count) or a language tag
// ("uk", "sr-Cyrl"). Empty when it names no language the table knows.
std::string_view languageCode(std::string_view value);

}  // namespace trevanox
