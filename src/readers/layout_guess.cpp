#include "readers/layout_guess.hpp"

#include "console/trim.hpp"
#include "readers/family_roots_reader.hpp"

namespace trevanox {

namespace {

constexpr std::size_t kFamilyRootsLead = 7;

bool isLetter(char c) {
  const auto byte = static_cast<unsigned char>(c);
  // Code page 437's accented letters lie above 127.
  return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || byte >= 128;
}

bool hasLetter(std::string_view text) {
  for (char c : text) {
    if (isLetter(c)) {
      return true;
    }
  }
  return false;
}

// A Family Roots name line: a record number (no letters, no comma) in the
// seven columns the reader skips, then a name that ends at a comma.
bool looksFamilyRoots(std::string_view line) {
  if (line.size() <= kFamilyRootsLead) {
    return false;
  }
  const std::string_view lead = line.substr(0, kFamilyRootsLead);
  if (hasLetter(lead) || lead.find(',') != std::string_view::npos) {
    return false;
  }
  return hasLetter(familyRootsName(line));
}

// A PAF name line, leading blanks removed: it starts with its name (not with
// a number) and a column follows the name after two spaces.
bool looksPaf(std::string_view trimmed) {
  const auto first = static_cast<unsigned char>(trimmed.front());
  return !(first >= '0' && first <= '9') && trimmed.find("  ") != std::string_view::npos;
}

bool isGedcomHead(std::string_view line) {
  // A GEDCOM file may open with a byte order mark.
  constexpr std::string_view kBom = "\xEF\xBB\xBF";
  if (line.substr(0, kBom.size()) == kBom) {
    line.remove_prefix(kBom.size());
  }
  line = trimLeadingSpacesAndNuls(line);
  constexpr std::string_view kHead = "0 HEAD";
  return line.substr(0, kHead.size()) == kHead &&
         (line.size() == kHead.size() || line[kHead.size()] == ' ' || line[kHead.size()] == '\t');
}

// The lines of the sample, as the line reader splits them.
class Lines {
 public:
  Lines(std::string_view text, bool whole) : text_(text), whole_(whole) {}
  bool next(std::string_view& line) {
    if (pos_ >= text_.size()) {
      return false;
    }
    const std::size_t end = text_.find_first_of("\r\n", pos_);
    if (end == std::string_view::npos) {
      if (!whole_) {
        return false;  // cut short by the sample's end
      }
      line = text_.substr(pos_);
      pos_ = text_.size();
      return true;
    }
    line = text_.substr(pos_, end - pos_);
    pos_ = end + 1 + (text_[end] == '\r' && end + 1 < text_.size() && text_[end + 1] == '\n');
    return true;
  }

 private:
  std::string_view text_;
  bool whole_;
  std::size_t pos_ = 0;
};

// The winner needs at least this many times the other's lines.
constexpr std::size_t kMajority = 4;

}  // namespace

GuessedLayout guessLayout(std::string_view start, bool whole) {
  Lines lines(start, whole);
  std::string_view line;
  // Family Roots name lines anywhere; PAF name lines only where the PAF
  // reader takes them: after the lead-in's dash line, outside dash blocks,
  // up to the first blank line.
  std::size_t familyRoots = 0;
  std::size_t paf = 0;
  enum class Paf { LeadIn, Names, Block, Ended } state = Paf::LeadIn;
  bool first = true;
  while (lines.next(line)) {
    const std::string_view trimmed = trimLeadingSpacesAndNuls(line);
    if (first && !trimmed.empty()) {
      first = false;
      if (isGedcomHead(line)) {
        return GuessedLayout::Gedcom;
      }
    }
    const bool familyRootsLine = looksFamilyRoots(line);
    familyRoots += familyRootsLine ? 1 : 0;
    const bool dashInColumnOne = !line.empty() && line.front() == '-';
    switch (state) {
      case Paf::LeadIn:
      case Paf::Block:
        if (dashInColumnOne) {
          state = Paf::Names;
        }
        break;
      case Paf::Names:
        if (trimmed.empty()) {
          state = Paf::Ended;
        } else if (trimmed.front() == '-') {
          state = dashInColumnOne ? Paf::Names : Paf::Block;
        } else if (!familyRootsLine && looksPaf(trimmed)) {
          ++paf;
        }
        break;
      case Paf::Ended:
        break;
    }
  }
  if (familyRoots > 0 && familyRoots >= kMajority * paf) {
    return GuessedLayout::FamilyRoots;
  }
  if (paf > 0 && paf >= kMajority * familyRoots) {
    return GuessedLayout::Paf;
  }
  return GuessedLayout::Unknown;
}

std::string_view guessedLayoutPhrase(GuessedLayout layout) {
  switch (layout) {
    case GuessedLayout::FamilyRoots:
      return "a Family Roots report";
    case GuessedLayout::Paf:
      return "a PAF report";
    case GuessedLayout::Gedcom:
      return "a GEDCOM file";
    case GuessedLayout::Unknown:
      break;
  }
  return {};
}

}  // namespace trevanox
