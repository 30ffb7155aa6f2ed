#pragma once

#include <algorithm>
#include <string>
#include <string_view>

#include "text/cp437_spelling.hpp"

namespace trevanox {

// Spells name into spelled and hands it to names: a name spelled another
// way stops for correction even without a marker; one that spells to
// nothing (a lone combining mark) gives no name, as an empty one does.
// `language`: the language the source says the name is in, if any.
template <class Speller, class Names>
void addSpelledName(Speller& speller, TextEncoding encoding, std::string_view name,
                    std::string& spelled, std::string& original, Names& names,
                    std::string_view language = {}) {
  original.assign(name);  // ASCII or code page 437: as it is
  const bool changed = speller.spell(encoding, name, spelled, &original, language);
  if (spelled.empty()) {
    names.addUnspellableName(original);
    return;
  }
  if (changed) {
    names.addChangedName(spelled, original);
  } else {
    names.addName(spelled, spelled.size());
  }
}

// Hands a Family Roots or PAF reader's names on in code page 437. A DOS
// report holds code page 437 bytes already, and they go on as they are. A
// report re-saved as UTF-8 (by a Linux editor) holds UTF-8, which code page
// 437 text almost never is: its names are spelled in code page 437, so that
// NAMCODE gets the byte it reads. The report is read once, as it comes, so
// its first name beyond ASCII decides: valid UTF-8, and the report is read
// as UTF-8 (a later name that is not valid UTF-8 goes on as it is); not,
// and every name goes on as it is.
template <class Names>
class ResavedReportNames {
 public:
  explicit ResavedReportNames(Names& names) : names_(names) {}

  void addName(std::string_view name, std::size_t readable = 0) {
    if (reading_ == Reading::Cp437 || isAscii(name, std::max(readable, name.size()))) {
      names_.addName(name, readable);
      return;
    }
    const bool utf8 = isValidUtf8(name);
    if (reading_ == Reading::Undecided) {
      reading_ = utf8 ? Reading::Utf8 : Reading::Cp437;
    }
    if (!utf8) {
      names_.addName(name, readable);
      return;
    }
    addSpelledName(speller_, TextEncoding::Utf8, name, spelled_, original_, names_);
  }

  // For a reader that writes names straight to the list (takeNamesStraight):
  // what the names go to, and whether they go on as they are without a
  // look (the report is read as code page 437); else only ASCII ones may.
  Names& passedTo() { return names_; }
  bool passesNamesAsTheyAre() const { return reading_ == Reading::Cp437; }

 private:
  enum class Reading { Undecided, Utf8, Cp437 };

  Names& names_;
  Reading reading_ = Reading::Undecided;
  Cp437Speller speller_;
  std::string spelled_;
  std::string original_;
};

}  // namespace trevanox
