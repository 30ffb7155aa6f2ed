#pragma once

#include <string_view>

namespace trevanox {

// Which layout the start of a report most likely has. Unknown when the
// lines give no clear sign of one; a wrong guess must cost the user at most
// a question, so only a clear majority counts.
enum class GuessedLayout { Unknown, FamilyRoots, Paf, Gedcom };

// `start` is the report's first bytes; `whole` says that they are all of it
// (otherwise a last line without its end is left out as cut short).
GuessedLayout guessLayout(std::string_view start, bool whole);

// "a Family Roots report", "a PAF report", "a GEDCOM file"; empty for Unknown.
std::string_view guessedLayoutPhrase(GuessedLayout layout);

}  // namespace trevanox
