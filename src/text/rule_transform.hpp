#pragma once

#include <unicode/normalizer2.h>
#include <unicode/translit.h>
#include <unicode/uniset.h>
#include <unicode/unistr.h>

#include <memory>
#include <string_view>
#include <vector>

namespace trevanox {

// One of ICU's rule-based transforms, made from the rules ICU's data holds
// for its ID without ICU's transliterator registry: building the registry
// costs some 17 ms at the first transform made by ID, as much as reading a
// 20 MB file, while the rules of one transform compile in a millisecond or
// two. Rules split by their `::` statements run as stages: a filter on the
// whole, a normalization (NFD, NFC, NFKD, NFKC), a plain break (Null) or
// another transform by its ID that can be made so.
class RuleTransform {
 public:
  // Null when ICU has no rules by that ID, or they hold another statement
  // (a case mapping, a transform that cannot be made so): then only
  // icu::Transliterator::createInstance makes it.
  static std::unique_ptr<RuleTransform> make(std::string_view id);

  void transliterate(icu::UnicodeString& text) const;

 private:
  struct Stage {
    const icu::Normalizer2* normalizer = nullptr;  // or:
    std::unique_ptr<icu::Transliterator> rules;    // or:
    std::unique_ptr<RuleTransform> nested;         // another by its ID
  };
  static std::unique_ptr<RuleTransform> make(std::string_view id, int depth);

  std::unique_ptr<icu::UnicodeSet> filter_;
  std::vector<Stage> stages_;
};

}  // namespace trevanox
