#pragma once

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

}  // namespace trevanox
