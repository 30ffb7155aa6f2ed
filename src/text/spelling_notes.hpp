#pragma once

#include <string_view>

namespace trevanox {

// Why a name's code page 437 spelling differs from what was read.
struct SpellingNotes {
  bool romanized = false;   // a script code page 437 lacks, by its table's transform
  bool guessed = false;     // ... one no machine spelling gets right (Han, Hebrew, Arabic)
  bool simplified = false;  // a Latin letter code page 437 lacks, without its mark (ł is l)
  bool standIn = false;     // a character with no Latin spelling at all, as "?"
  bool cleaned = false;     // invisible characters gone, odd spaces plain: no respelling

  // A spelling the user may want to see at a stop: more than cleaning.
  bool respelled() const { return romanized || guessed || simplified || standIn; }
  friend bool operator==(const SpellingNotes&, const SpellingNotes&) = default;
};

// A name as the speller spelled it: views into the speller's own memory
// (or into the text given), valid until its next call. The readers hand
// them on as they are, so a name is copied only where it is kept.
struct SpelledName {
  std::string_view spelled;  // code page 437 bytes
  std::string_view
      decoded;  // as read, in UTF-8; the text itself where it is ASCII or code page 437
  SpellingNotes notes;

  bool respelled() const { return notes.respelled(); }
};

}  // namespace trevanox
