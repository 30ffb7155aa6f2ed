#include "text/name_speller.hpp"

#include "text/unicode_module.hpp"

namespace trevanox {

NameSpeller::NameSpeller(std::size_t cacheCapacity) : cacheCapacity_(cacheCapacity) {}
NameSpeller::~NameSpeller() = default;

SpelledName NameSpeller::spellName(TextEncoding encoding, std::string_view text,
                                   std::string_view language) {
  if (!speller_) {
    speller_ = unicodeModule().makeSpeller(cacheCapacity_);
  }
  return speller_->spellName(encoding, text, language);
}

}  // namespace trevanox
