#pragma once

#include <algorithm>
#include <string>
#include <string_view>

#include "files/utf16_report.hpp"
#include "text/cp437_spelling.hpp"
#include "text/name_speller.hpp"

namespace trevanox {

// Spells name into spelled and hands it to names: a name spelled another
// way stops for correction even without a marker; one that spells to
// nothing (a lone combining mark) gives no name, as an empty one does.
// `language`: the language the source says the name is in, if any.
template <class Speller, class Names>
void addSpelledName(Speller& speller, TextEncoding encoding, std::string_view name, Names& names,
                    std::string_view language = {}) {
  const SpelledName spelled = speller.spellName(encoding, name, language);
  if (spelled.spelled.empty()) {
    names.addUnspellableName(spelled.decoded);
    return;
  }
  if (spelled.respelled()) {
    names.addChangedName(spelled.spelled, spelled.decoded);
  } else {
    names.addName(spelled.spelled, spelled.spelled.size());
  }
}

// Hands a Family Roots or PAF reader's names on in code page 437. A DOS
// report holds code page 437 bytes already, and they go on as they are. A
// report re-saved as UTF-8 or UTF-16 (by an editor of today) is read as
// UTF-8, which code page 437 text almost never is: its names are spelled in
// code page 437, so that NAMCODE gets the byte it reads. Which it is, the
// layer that reads the report's bytes has decided from its start before
// the first name comes; a name that is not valid UTF-8 in a UTF-8 report
// goes on as it is.
template <class Names>
class ResavedReportNames {
 public:
  ResavedReportNames(Names& names, const Utf16ReportApi& text) : names_(names), text_(text) {}

  void addName(std::string_view name, std::size_t readable = 0) {
    if (!text_.readAsUtf8() || isAscii(name, std::max(readable, name.size())) ||
        !isValidUtf8(name)) {
      names_.addName(name, readable);
      return;
    }
    addSpelledName(speller_, TextEncoding::Utf8, name, names_);
  }

  // For a reader that writes names straight to the list (takeNamesStraight):
  // what the names go to, and whether they go on as they are without a
  // look (the report is read as code page 437); else only ASCII ones may.
  Names& passedTo() { return names_; }
  bool passesNamesAsTheyAre() const { return text_.reportText() == ReportText::Cp437; }

 private:
  Names& names_;
  const Utf16ReportApi& text_;
  NameSpeller speller_;
};

}  // namespace trevanox
