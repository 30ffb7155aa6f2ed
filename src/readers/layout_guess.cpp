#include "readers/layout_guess.hpp"

#include <string>

#include "console/trim.hpp"
#include "readers/family_roots_reader.hpp"
#include "readers/paf_reader.hpp"
#include "text/text_encoding.hpp"
#include "text/utf16_decoder.hpp"

namespace trevanox {

namespace {

constexpr std::size_t kFamilyRootsLead = 7;

bool isLetter(char c) {
  const auto byte = static_cast<unsigned char>(c);
  // Code page 437's accented letters and UTF-8's lie above 127.
  return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || byte >= 128;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A person's name as the reports print it: "SMITH, John Henry", "VAN DYKE",
// "JONES^1", "SMITH (JONES)", "O'BRIEN", "DAVIS Jr.": letters, a few words
// and the marks names carry. A word that starts with a digit (a date, a
// count), a parenthesis opened inside a word or left open, any other sign
// or a second comma is code, data or prose. An initial is a given name of
// one letter.
bool looksLikeName(std::string_view name, std::size_t maxWords, std::size_t minLetters = 2) {
  name = trimLeadingSpacesAndNuls(trimTrailingSpacesAndNuls(name));
  if (name.empty() || !(isLetter(name.front()) || name.front() == '(' || name.front() == '?')) {
    return false;
  }
  std::size_t letters = 0;
  std::size_t words = 0;
  bool comma = false;
  bool open = false;
  char previous = ' ';
  for (const char c : name) {
    if (previous == ' ' && c != ' ') {
      ++words;
    }
    if (isLetter(c)) {
      ++letters;
    } else if (isDigit(c)) {
      if (!(isLetter(previous) || isDigit(previous) || previous == '^')) {
        return false;
      }
    } else if (c == ',') {
      if (comma) {
        return false;
      }
      comma = true;
    } else if (c == '(') {
      if (open || previous != ' ') {
        return false;
      }
      open = true;
    } else if (c == ')') {
      if (!open) {
        return false;
      }
      open = false;
    } else if (std::string_view(" '-.^?/\"").find(c) == std::string_view::npos) {
      return false;
    }
    previous = c;
  }
  return !open && letters >= minLetters && words <= maxWords;
}

// A surname ("VAN DER BERG"), given names ("Anna Maria Louise").
constexpr std::size_t kSurnameWords = 4;
constexpr std::size_t kGivenNameWords = 5;

// The skipped columns of a Family Roots name line: blank, or a record
// number among blanks.
bool isRecordColumns(std::string_view lead) {
  const auto blank = [](char c) { return c == ' ' || c == '\0' || c == '\f'; };
  std::size_t i = 0;
  while (i < lead.size() && blank(lead[i])) {
    ++i;
  }
  while (i < lead.size() && isDigit(lead[i])) {
    ++i;
  }
  while (i < lead.size() && blank(lead[i])) {
    ++i;
  }
  return i == lead.size();
}

// A Family Roots name line: a record number or blanks in the seven columns
// the reader skips, then a surname that ends at the line's first comma.
bool looksFamilyRoots(std::string_view line) {
  const std::size_t comma = line.find(',');
  if (comma == std::string_view::npos || comma <= kFamilyRootsLead) {
    return false;
  }
  return isRecordColumns(line.substr(0, kFamilyRootsLead)) &&
         looksLikeName(familyRootsName(line), kSurnameWords);
}

bool isGedcomHead(std::string_view line) {
  line = trimLeadingSpacesAndNuls(line);
  constexpr std::string_view kHead = "0 HEAD";
  return line.substr(0, kHead.size()) == kHead &&
         (line.size() == kHead.size() || line[kHead.size()] == ' ' || line[kHead.size()] == '\t');
}

// The lines of the sample, as the line reader splits them, and as a source
// of lines for the PAF reader.
class SampleLines {
 public:
  SampleLines(std::string_view text, bool whole) : text_(text), whole_(whole) {}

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
      line = line.substr(0, line.find('\x1a'));
      pos_ = text_.size();
      current_ = line;
      return true;
    }
    line = text_.substr(pos_, end - pos_);
    pos_ = end + 1 + (text_[end] == '\r' && end + 1 < text_.size() && text_[end + 1] == '\n');
    current_ = line;
    return true;
  }

  std::string_view readLine(std::string_view, ReadStatus& status) {
    std::string_view line;
    if (!next(line)) {
      status = -1;
      current_ = {};
    }
    return line;
  }

  // The line given last.
  std::string_view current() const { return current_; }

 private:
  std::string_view text_;
  bool whole_;
  std::size_t pos_ = 0;
  std::string_view current_;
};

// What the names the PAF reader takes from the sample look like.
class PafEvidence {
 public:
  explicit PafEvidence(const SampleLines& lines) : lines_(lines) {}

  void addName(std::string_view name, std::size_t) {
    ++taken_;
    if (!looksLikeName(name, kSurnameWords + kGivenNameWords)) {
      return;
    }
    ++names_;
    const std::size_t comma = name.find(',');
    if (comma != std::string_view::npos && looksLikeName(name.substr(0, comma), kSurnameWords) &&
        looksLikeName(name.substr(comma + 1), kGivenNameWords, 1)) {
      ++surnameFirst_;
    }
    // The name lies in the current line; a column after it shows a list.
    const std::string_view line = lines_.current();
    const std::size_t after = static_cast<std::size_t>(name.data() - line.data()) + name.size();
    if (after <= line.size() && !trimLeadingSpacesAndNuls(line.substr(after)).empty()) {
      ++withColumn_;
    }
  }

  // Nearly every name line holds a name, most of them surname first and
  // followed by columns (a short list of names alone will do too).
  bool convincing() const {
    return surnameFirst_ > 0 && names_ * 4 >= taken_ * 3 && surnameFirst_ * 2 >= taken_ &&
           (withColumn_ * 2 >= taken_ || surnameFirst_ >= 3);
  }

 private:
  const SampleLines& lines_;
  std::size_t taken_ = 0;
  std::size_t names_ = 0;
  std::size_t surnameFirst_ = 0;
  std::size_t withColumn_ = 0;
};

// Control bytes beyond these make a file binary, not a report.
bool isBinary(std::string_view text) {
  std::size_t controls = 0;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte < 32 && c != '\t' && c != '\n' && c != '\r' && c != '\f' && c != '\x1a') ||
        byte == 127) {
      ++controls;
    }
  }
  return controls * 32 > text.size();
}

}  // namespace

GuessedLayout guessLayout(std::string_view start, bool whole) {
  // Judged on the text the bytes hold.
  std::string decoded;
  if (const Utf16Order order = utf16OrderOf(start); order != Utf16Order::None) {
    decoded = decodeUtf16(start, order, whole);
    start = decoded;
  }
  start.remove_prefix(utf8BomLength(start));
  if (isBinary(start)) {
    return GuessedLayout::Unknown;
  }

  SampleLines lines(start, whole);
  std::string_view line;
  std::size_t nonBlank = 0;
  std::size_t withComma = 0;
  std::size_t familyRoots = 0;
  while (lines.next(line)) {
    if (trimLeadingSpacesAndNuls(line).empty()) {
      continue;
    }
    if (nonBlank++ == 0 && isGedcomHead(line)) {
      return GuessedLayout::Gedcom;
    }
    if (line.find(',') != std::string_view::npos) {
      ++withComma;
      familyRoots += looksFamilyRoots(line) ? 1 : 0;
    }
  }

  // PAF first: a dash line followed by PAF's name lines is the stronger
  // sign, as name lines indented past the seven columns fit Family Roots too.
  SampleLines pafLines(start, whole);
  PafEvidence paf(pafLines);
  readPaf(pafLines, "sample", paf);
  if (paf.convincing()) {
    return GuessedLayout::Paf;
  }
  // Most lines with a comma are Family Roots name lines, and they are a fair
  // part of the text.
  if (familyRoots > 0 && familyRoots * 3 >= withComma * 2 && familyRoots * 4 >= nonBlank) {
    return GuessedLayout::FamilyRoots;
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
