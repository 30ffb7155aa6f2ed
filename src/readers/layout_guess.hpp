#pragma once

#include <string_view>

namespace trevanox {

// Which layout a report has, as its start shows it. Unknown unless the text
// as a whole looks like one layout's report: a wrong guess converts the
// wrong file, "cannot tell" only costs the user a choice.
enum class GuessedLayout { Unknown, FamilyRoots, Paf, Gedcom };

// `start` is the report's first bytes, in any of the encodings a report
// comes in (UTF-16 of either order is decoded first); `whole` says that they
// are all of it (otherwise a last line without its end is left out as cut
// short).
GuessedLayout guessLayout(std::string_view start, bool whole);

// "a Family Roots report", "a PAF report", "a GEDCOM file"; empty for Unknown.
std::string_view guessedLayoutPhrase(GuessedLayout layout);

}  // namespace trevanox
