/*
 * Builds a text transform out of the rule text in ICU's data and runs it over a string in place.
 * make looks the rules up, splits them into statements and turns these, in order, into stages:
 * compiled rules, a normalizer or another RuleTransform made the same way. A forward statement it
 * can't turn into a stage makes the whole result null, not a partial transform. transliterate then
 * sends each run of characters the filter admits through the stages in the order they were added.
 */
#include "text/rule_transform.hpp"

#include <unicode/ures.h>
#include <unicode/utypes.h>

#include <string>

namespace trevanox {

namespace {

// Lets unique_ptr own ICU's handles. It isn't called for a null pointer, so a failed open needs no
// extra care.
struct BundleCloser {
  void operator()(UResourceBundle* bundle) const { ures_close(bundle); }
};
using Bundle = std::unique_ptr<UResourceBundle, BundleCloser>;

// The rules ICU's data holds for the ID, following its aliases, and
// whether they are to be read backwards (ConjoiningJamo-Latin is
// Latin-ConjoiningJamo's).
bool rulesOf(std::string_view id, icu::UnicodeString& rules, bool& reverse) {
  UErrorCode status = U_ZERO_ERROR;
  const Bundle root(ures_openDirect(U_ICUDATA_NAME "-translit", "root", &status));
  // A failed status makes later ICU calls return without work, so the loop's condition is the
  // first check needed.
  const Bundle ids(ures_getByKey(root.get(), "RuleBasedTransliteratorIDs", nullptr, &status));
  std::string key(id);
  // Four look-ups at most: each alias spends one, so a ring of aliases ends in false.
  for (int hop = 0; hop < 4 && U_SUCCESS(status); ++hop) {
    const Bundle entry(ures_getByKey(ids.get(), key.c_str(), nullptr, &status));
    if (U_FAILURE(status)) {
      return false;
    }
    int32_t length = 0;
    // An entry that holds rules has no alias, so the miss gets a status of its own and leaves the
    // loop's untouched.
    UErrorCode aliasStatus = U_ZERO_ERROR;
    const UChar* alias = ures_getStringByKey(entry.get(), "alias", &length, &aliasStatus);
    if (U_SUCCESS(aliasStatus)) {
      key.clear();
      icu::UnicodeString(alias, length).toUTF8String(key);
      continue;
    }
    // A rule file, or one only other transforms use by its ID.
    UErrorCode fileStatus = U_ZERO_ERROR;
    Bundle file(ures_getByKey(entry.get(), "file", nullptr, &fileStatus));
    if (U_FAILURE(fileStatus)) {
      // This look-up uses the shared status: with neither key the entry has no rules, and the
      // check below returns false.
      file.reset(ures_getByKey(entry.get(), "internal", nullptr, &status));
    }
    const UChar* text = ures_getStringByKey(file.get(), "resource", &length, &status);
    int32_t directionLength = 0;
    UErrorCode directionStatus = U_ZERO_ERROR;
    const UChar* direction =
        ures_getStringByKey(file.get(), "direction", &directionLength, &directionStatus);
    if (U_FAILURE(status)) {
      return false;
    }
    // An entry without a direction counts as forward.
    reverse =
        U_SUCCESS(directionStatus) && icu::UnicodeString(direction, directionLength) == u"REVERSE";
    // setTo copies the characters, so the rules don't depend on the bundles closed on return.
    rules.setTo(text, length);
    return true;
  }
  return false;
}

// Without the blanks ICU's rule parser skips (Pattern_White_Space): a
// rule may start with another space, one it spells (Latin-ASCII's EN SPACE).
void trimBlanks(icu::UnicodeString& text) {
  const auto blank = [](char16_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0x200E || c == 0x200F ||
           c == 0x2028 || c == 0x2029;
  };
  int32_t start = 0;
  while (start < text.length() && blank(text.charAt(start))) {
    ++start;
  }
  int32_t limit = text.length();
  while (limit > start && blank(text.charAt(limit - 1))) {
    --limit;
  }
  text.retainBetween(start, limit);
}

// The rules' statements, split at each `;` outside quotes, sets and
// escapes, without the blanks around them.
std::vector<icu::UnicodeString> statementsOf(const icu::UnicodeString& rules) {
  // For `a > ';' ; [;'] > b ;` only the second and fourth semicolons split, giving two statements:
  // the first is quoted and the third stands in a set.
  std::vector<icu::UnicodeString> statements;
  int32_t start = 0;
  int depth = 0;
  bool quoted = false;
  for (int32_t i = 0; i < rules.length(); ++i) {
    const char16_t c = rules.charAt(i);
    if (c == u'\\' && !quoted) {  // within quotes a backslash is itself
      // Steps over the escaped character, so `\;` doesn't split and `\'` opens no quote.
      ++i;
    } else if (c == u'\'' && depth == 0) {  // a set's quote is itself
      quoted = !quoted;
    } else if (!quoted && c == u'[') {
      ++depth;
    } else if (!quoted && c == u']' && depth > 0) {
      --depth;
    } else if (!quoted && depth == 0 && c == u';') {
      icu::UnicodeString statement(rules, start, i - start);
      trimBlanks(statement);
      if (!statement.isEmpty()) {
        statements.push_back(statement);
      }
      start = i + 1;
    }
  }
  // The last statement may lack its semicolon; after a final one only blanks are left, and nothing
  // is added.
  icu::UnicodeString last(rules, start);
  trimBlanks(last);
  if (!last.isEmpty()) {
    statements.push_back(last);
  }
  return statements;
}

// The normalizer for one of four form names, in either case, or null for another name or a
// failure. ICU owns the instances, so a stage keeps the bare pointer and must not delete it.
const icu::Normalizer2* normalizerNamed(const icu::UnicodeString& name) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* normalizer = nullptr;
  if (name.caseCompare(u"NFD", 0) == 0) {
    normalizer = icu::Normalizer2::getNFDInstance(status);
  } else if (name.caseCompare(u"NFC", 0) == 0) {
    normalizer = icu::Normalizer2::getNFCInstance(status);
  } else if (name.caseCompare(u"NFKD", 0) == 0) {
    normalizer = icu::Normalizer2::getNFKDInstance(status);
  } else if (name.caseCompare(u"NFKC", 0) == 0) {
    normalizer = icu::Normalizer2::getNFKCInstance(status);
  }
  return U_SUCCESS(status) ? normalizer : nullptr;
}

// Tells a definition such as `$v = [aeiou]` from a rule that begins with a variable, such as `$v →
// a`, by the arrow. make hands definitions to the later stages too, but puts a rule into one stage
// only.
bool isVariableDefinition(const icu::UnicodeString& statement) {
  if (!statement.startsWith(u"$")) {
    return false;
  }
  const int32_t equals = statement.indexOf(u'=');
  return equals > 0 && statement.indexOf(u'→') < 0 && statement.indexOf(u'>') < 0 &&
         statement.indexOf(u'↔') < 0 && statement.indexOf(u'←') < 0 && statement.indexOf(u'<') < 0;
}

}  // namespace

std::unique_ptr<RuleTransform> RuleTransform::make(std::string_view id) { return make(id, 0); }

// depth counts the transforms this one is nested in. Nesting stops at 3, so transforms that name
// each other end in null, not in endless recursion.
std::unique_ptr<RuleTransform> RuleTransform::make(std::string_view id, int depth) {
  icu::UnicodeString rules;
  bool reverse = false;
  if (!rulesOf(id, rules, reverse)) {
    return nullptr;
  }
  auto made = std::unique_ptr<RuleTransform>(new RuleTransform());
  if (reverse) {
    // Backwards, the statements would run in the other order: only rules
    // without them are read so.
    if (rules.indexOf(u"::") >= 0) {
      return nullptr;
    }
    UErrorCode status = U_ZERO_ERROR;
    UParseError error;
    std::unique_ptr<icu::Transliterator> compiled(icu::Transliterator::createFromRules(
        u"trevanox-reverse", rules, UTRANS_REVERSE, error, status));
    if (U_FAILURE(status) || compiled == nullptr) {
      return nullptr;
    }
    made->stages_.push_back(Stage{nullptr, std::move(compiled), nullptr});
    return made;
  }
  // Variables hold for the whole text, across the `::` statements: each
  // stage's rules get the definitions made before them.
  icu::UnicodeString variables;
  icu::UnicodeString segment;
  bool anyRule = false;
  // Compiles the rules gathered so far into one stage. With none gathered it succeeds and adds
  // nothing, so two `::` statements in a row make no empty stage; false means ICU refused the
  // rules.
  const auto flush = [&]() {
    if (segment.isEmpty()) {
      return true;
    }
    UErrorCode status = U_ZERO_ERROR;
    UParseError error;
    std::unique_ptr<icu::Transliterator> compiled(icu::Transliterator::createFromRules(
        u"trevanox-stage", variables + segment, UTRANS_FORWARD, error, status));
    if (U_FAILURE(status) || compiled == nullptr) {
      return false;
    }
    made->stages_.push_back(Stage{nullptr, std::move(compiled), nullptr});
    // Emptied, or the next stage would repeat these rules.
    segment.remove();
    return true;
  };
  for (const icu::UnicodeString& statement : statementsOf(rules)) {
    if (!statement.startsWith(u"::")) {
      if (isVariableDefinition(statement)) {
        variables.append(statement).append(u";\n");
      } else {
        segment.append(statement).append(u";\n");
        anyRule = true;
      }
      continue;
    }
    icu::UnicodeString directive(statement, 2);
    trimBlanks(directive);
    if (directive.startsWith(u"(")) {
      continue;  // the inverse's alone
    }
    if (directive.startsWith(u"[")) {
      // anyRule covers rules still waiting in the segment, which stages_ doesn't show yet.
      if (made->filter_ || anyRule || !made->stages_.empty()) {
        return nullptr;  // a filter on one stage
      }
      UErrorCode status = U_ZERO_ERROR;
      // The whole directive must be a set: `[a-z] NFD`, a filter with a transform behind it, fails
      // to parse here.
      auto filter = std::make_unique<icu::UnicodeSet>(directive, status);
      if (U_FAILURE(status)) {
        return nullptr;
      }
      filter->freeze();
      made->filter_ = std::move(filter);
      continue;
    }
    // In `NFD (NFC)` the parentheses hold the inverse's transform, so only `NFD` is kept.
    const int32_t inverse = directive.indexOf(u'(');
    icu::UnicodeString forward(directive, 0, inverse < 0 ? directive.length() : inverse);
    trimBlanks(forward);
    // Rules written before this statement must run before it, so they become a stage first. For
    // `Null` that is the whole effect: the rules after it read the finished output of those
    // before.
    if (!flush()) {
      return nullptr;
    }
    if (forward.isEmpty() || forward.caseCompare(u"Null", 0) == 0) {
      continue;
    }
    if (const icu::Normalizer2* normalizer = normalizerNamed(forward)) {
      made->stages_.push_back(Stage{normalizer, nullptr, nullptr});
      continue;
    }
    std::string nestedId;
    forward.toUTF8String(nestedId);
    std::unique_ptr<RuleTransform> nested =
        depth < 3 && !nestedId.starts_with("[") ? make(nestedId, depth + 1) : nullptr;
    if (!nested) {
      return nullptr;
    }
    made->stages_.push_back(Stage{nullptr, nullptr, std::move(nested)});
  }
  // Rules after the last `::` statement are still waiting in the segment.
  if (!flush()) {
    return nullptr;
  }
  return made;
}

// As ICU runs a transform with a filter: each run of characters in the
// filter through every stage (what a stage writes included), the others
// as they are but seen as the runs' neighbours.
void RuleTransform::transliterate(icu::UnicodeString& text) const {
  int32_t i = 0;
  while (i < text.length()) {
    if (filter_ && !filter_->contains(text.char32At(i))) {
      // Steps by code point, so a surrogate pair is tested as one character and not split.
      i = text.moveIndex32(i, 1);
      continue;
    }
    int32_t limit = i;
    while (limit < text.length() && (!filter_ || filter_->contains(text.char32At(limit)))) {
      limit = text.moveIndex32(limit, 1);
    }
    for (const Stage& stage : stages_) {
      if (stage.rules) {
        // The whole text serves as context, but only i to limit may change. ICU moves limit with
        // the run's length: if `ж` at 2 becomes `zh`, limit goes from 3 to 4, and the next stage
        // covers both letters.
        UTransPosition position{0, text.length(), i, limit};
        stage.rules->finishTransliteration(text, position);
        limit = position.limit;
        continue;
      }
      // A normalizer or a nested transform gets a copy of the run alone, without the characters
      // around it.
      icu::UnicodeString run(text, i, limit - i);
      UErrorCode status = U_ZERO_ERROR;
      if (stage.nested) {
        stage.nested->transliterate(run);
      } else {
        run = stage.normalizer->normalize(run, status);
      }
      // If normalizing fails, the run stays as the previous stage left it.
      if (U_SUCCESS(status)) {
        text.replace(i, limit - i, run);
        limit = i + run.length();
      }
    }
    // What the stages wrote is not read again. The loop moves on even when they delete the run,
    // since what then stands at limit is a character outside the filter or the end of the text.
    i = limit;
  }
}

}  // namespace trevanox
