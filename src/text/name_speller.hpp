#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

#include "text/spelling_cache.hpp"
#include "text/spelling_notes.hpp"
#include "text/text_encoding.hpp"

namespace trevanox {

class ModuleSpeller;

// The readers' Cp437Speller (see cp437_spelling.hpp), made in the Unicode
// module at the first name that needs it: a report whose names are all
// ASCII or code page 437 never loads ICU.
class NameSpeller {
 public:
  explicit NameSpeller(std::size_t cacheCapacity = SpellingCache::kDefaultCapacity);
  ~NameSpeller();
  NameSpeller(const NameSpeller&) = delete;
  NameSpeller& operator=(const NameSpeller&) = delete;

  // Valid until the next call.
  SpelledName spellName(TextEncoding encoding, std::string_view text,
                        std::string_view language = {});

 private:
  std::size_t cacheCapacity_;
  std::unique_ptr<ModuleSpeller> speller_;
};

}  // namespace trevanox
