#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "files/line_reader.hpp"
#include "files/utf16_report.hpp"
#include "readers/gedcom_line.hpp"
#include "readers/report_spelling.hpp"
#include "text/cp437_spelling.hpp"
#include "text/text_encoding.hpp"

namespace trevanox {

namespace gedcom_detail {

// Loops, not find: names are a few bytes, too short for memchr to pay.
constexpr std::size_t findSlash(std::string_view text, std::size_t from) {
  while (from < text.size() && text[from] != '/') {
    ++from;
  }
  return from;
}

constexpr std::string_view trimBlanks(std::string_view text) {
  std::size_t start = 0;
  std::size_t end = text.size();
  while (start < end && isBlank(text[start])) {
    ++start;
  }
  while (end > start && isBlank(text[end - 1])) {
    --end;
  }
  return text.substr(start, end - start);
}

}  // namespace gedcom_detail

// The surname a GEDCOM NAME value gives: the text between its first two
// slashes (or after a lone one) without the blanks around it, else the
// SURN value when the NAME has no slash at all. Empty: no name.
constexpr std::string_view gedcomSurname(std::string_view nameValue, std::string_view surn) {
  using gedcom_detail::findSlash;
  using gedcom_detail::trimBlanks;
  const std::size_t open = findSlash(nameValue, 0);
  if (open == nameValue.size()) {
    return trimBlanks(surn);
  }
  const std::size_t close = findSlash(nameValue, open + 1);
  return trimBlanks(nameValue.substr(open + 1, close - open - 1));
}

// Reads a GEDCOM file's individuals: each NAME line of an INDI record
// (with its CONC and CONT lines, and its SURN) gives its surname, in file
// order, spelled in code page 437 from the encoding the header's CHAR (or
// a byte-order mark) names. A file that does not start with a HEAD record
// gives nothing; lines that are not GEDCOM lines, or whose level jumps
// by more than one, are passed over.
//
// Names gets addName(name, readable) for a name that is spelled as the
// file spells it and addChangedName(name) for one whose spelling had to
// change (it stops for correction whatever it holds), and, where it has
// nameLine(n), the number of the NAME line before each; where it has
// unknownEncoding(value), a CHAR value that names no known encoding.
template <class Names>
class GedcomNames {
 public:
  // `padding`: how many bytes past each line's end may be read.
  // `text`, where given, is the layer that reads the file's bytes.
  explicit GedcomNames(Names& names, std::size_t padding = 0, const Utf16ReportApi* text = nullptr)
      : names_(names), padding_(padding), text_(text) {}

  // False once the file has shown it is not GEDCOM: nothing more is read.
  //
  // A level that jumps needs no keeping of levels: every line a name is
  // taken from (a level-1 NAME, a level-2 SURN, CONC or CONT under it, a
  // level-3 CONC or CONT under that SURN) stands at most one level below
  // the GEDCOM line before it, so a line that jumps is one no name is taken
  // from, and it ends nothing.
  bool take(std::string_view text) {
    ++lineNumber_;
    // Most lines are facts of a person or a family, told by their first
    // bytes alone (without branching on each): a level of 2 to 9, or a level
    // 1 in a record that is no individual's, or one whose tag cannot be NAME.
    if (text.size() >= 3 && (started_ & !inName_)) {
      const char level = text[0];
      const bool deeper = (level >= '2') & (level <= '9');
      const char tag = text[2];
      const bool fact =
          (level == '1') & (tag != ' ') & (tag != '\t') & (tag != '@') &
          ((record_ == Record::Other) | ((record_ == Record::Individual) & (tag != 'N')));
      if ((deeper | fact) & (text[1] == ' ')) {
        return true;
      }
    }
    return takeOther(text);
  }

  // The end of the file: the last NAME is complete.
  void finish() {
    if (inName_) {
      finishName();
    }
  }

 private:
  // What take does not pass over at once.
  bool takeOther(std::string_view text) {
    if (!started_) {
      return start(text);
    }
    // Most lines are "N TAG ..." (a one-digit level, one space, a tag) or
    // "0 @X@ TAG". They are told apart by their first bytes; most need
    // nothing more. Blanks first, longer levels, what is no GEDCOM line:
    // the whole parse.
    if (text.size() >= 3 && text[0] == '0' && text[1] == ' ') {
      if (const std::optional<std::string_view> tag = recordTag(text)) {
        startRecord(*tag);
        return true;
      }
    }
    if (text.size() < 3 || text[0] < '1' || text[0] > '9' || text[1] != ' ' ||
        gedcom_detail::isBlank(text[2]) || text[2] == '@') {
      return takeLine(parseGedcomLine(text));
    }
    switch (text[0]) {
      case '1':
        if (inName_) {
          finishName();
        }
        if (record_ == Record::Individual && isTag(text, "NAME")) {
          takeName(text, text.size() > 7 ? text.substr(7) : std::string_view());
        } else if (record_ == Record::Header) {
          return takeLine(parseGedcomLine(text));
        }
        return true;
      case '2':
      case '3':
        if (!inName_) {
          return true;
        }
        if (text[0] == '3' ? child_ == Child::Surn
                           : isTag(text, "SURN") || isTag(text, "CONC") || isTag(text, "CONT")) {
          takeNamePart(parseGedcomLine(text));
        } else if (text[0] == '2') {
          child_ = Child::Other;
        }
        return true;
      default:
        // Deeper levels hold no name; what is no level at all, nothing.
        return true;
    }
  }

  enum class Record { Header, Individual, Other };
  enum class Child { Surn, Other };

  // "N TAG" followed by a blank or the line's end, N one digit.
  template <std::size_t N>
  static constexpr bool isTag(std::string_view text, const char (&tag)[N]) {
    constexpr std::size_t kLength = N - 1;
    if (text.size() < 2 + kLength) {
      return false;
    }
    for (std::size_t i = 0; i < kLength; ++i) {
      if (text[2 + i] != tag[i]) {
        return false;
      }
    }
    return text.size() == 2 + kLength || gedcom_detail::isBlank(text[2 + kLength]);
  }

  // The tag of "0 @X@ TAG ..." or "0 TAG ...", or nothing for another shape.
  static constexpr std::optional<std::string_view> recordTag(std::string_view text) {
    std::size_t start = 2;
    if (text[2] == '@') {
      std::size_t end = 3;
      while (end < text.size() && text[end] != '@') {
        ++end;
      }
      if (end + 2 >= text.size() || text[end + 1] != ' ') {
        return std::nullopt;
      }
      start = end + 2;
    }
    if (gedcom_detail::isBlank(text[start])) {
      return std::nullopt;
    }
    std::size_t end = start;
    while (end < text.size() && !gedcom_detail::isBlank(text[end])) {
      ++end;
    }
    return text.substr(start, end - start);
  }

  void startRecord(std::string_view tag) {
    if (inName_) {
      finishName();
    }
    record_ = tag == "INDI" ? Record::Individual : tag == "HEAD" ? Record::Header : Record::Other;
  }

  // A NAME value with both slashes is complete: its CONC, CONT and SURN
  // lines can change nothing, so the name goes on at once, from the line.
  void takeName(std::string_view line, std::string_view value) {
    const std::size_t open = gedcom_detail::findSlash(value, 0);
    const std::size_t close =
        open < value.size() ? gedcom_detail::findSlash(value, open + 1) : value.size();
    if (close == value.size()) {
      startName(value);
      return;
    }
    nameLine_ = lineNumber_;
    const std::string_view surname =
        gedcom_detail::trimBlanks(value.substr(open + 1, close - open - 1));
    if (!surname.empty()) {
      handOn(surname,
             static_cast<std::size_t>(line.data() + line.size() - surname.data()) + padding_);
    }
  }

  void startName(std::string_view value) {
    inName_ = true;
    nameLine_ = lineNumber_;
    value_.assign(value);
    surn_.clear();
    haveSurn_ = false;
    child_ = Child::Other;
  }

  // Any line, through the whole parse.
  bool takeLine(const GedcomLine& line) {
    if (line.level < 0) {
      return true;
    }
    if (line.level <= 1) {
      if (inName_) {
        finishName();
      }
      if (line.level == 0) {
        startRecord(line.tag);
      } else if (record_ == Record::Individual && line.tag == "NAME") {
        startName(line.value);
      } else if (record_ == Record::Header && line.tag == "CHAR" && !byteOrderMark_) {
        takeChar(line.value);
      }
      return true;
    }
    if (inName_) {
      takeNamePart(line);
    }
    return true;
  }

  // A CHAR of no known encoding is read as Windows-1252, the code page
  // most programs that wrote one meant; the names hear of it where they
  // would.
  void takeChar(std::string_view value) {
    const std::optional<TextEncoding> named = encodingForChar(value);
    encoding_ = named.value_or(TextEncoding::Windows1252);
    if constexpr (requires { names_.unknownEncoding(value); }) {
      if (!named) {
        names_.unknownEncoding(gedcom_detail::trimBlanks(value));
      }
    }
  }

  bool start(std::string_view text) {
    // The layer below may have taken a UTF-8 mark off already, or decoded
    // UTF-16: either way the file is Unicode, whatever CHAR says.
    if (lineNumber_ == 1 &&
        ((text_ != nullptr && text_->markedUnicode()) || utf8BomLength(text) != 0)) {
      byteOrderMark_ = true;
      text.remove_prefix(utf8BomLength(text));
    }
    const GedcomLine line = parseGedcomLine(text);
    if (line.level < 0 && text.find_first_not_of(" \t") == std::string_view::npos) {
      return true;  // blank lines before the header
    }
    if (line.level != 0 || line.tag != "HEAD") {
      return false;
    }
    started_ = true;
    record_ = Record::Header;
    return true;
  }

  // CONC joins a value as it stands, CONT with a line break; a name holds
  // no line break, so the break is a blank.
  static void join(std::string& value, const GedcomLine& line) {
    if (line.tag == "CONT") {
      value.push_back(' ');
    }
    value.append(line.value);
  }

  void takeNamePart(const GedcomLine& line) {
    const bool continues = line.tag == "CONC" || line.tag == "CONT";
    if (line.level == 2) {
      child_ = Child::Other;
      if (continues) {
        join(value_, line);
      } else if (line.tag == "SURN" && !haveSurn_) {
        haveSurn_ = true;
        surn_.assign(line.value);
        child_ = Child::Surn;
      }
    } else if (line.level == 3 && child_ == Child::Surn && continues) {
      join(surn_, line);
    }
  }

  void finishName() {
    inName_ = false;
    const std::string_view surname = gedcomSurname(value_, haveSurn_ ? surn_ : std::string_view());
    if (!surname.empty()) {
      handOn(surname, surname.size());
    }
  }

  // `readable`: bytes from the surname's start that may be read.
  void handOn(std::string_view surname, std::size_t readable) {
    if constexpr (requires { names_.nameLine(std::size_t{}); }) {
      names_.nameLine(nameLine_);
    }
    if (encoding_ == TextEncoding::Cp437 || isAscii(surname, readable)) {
      names_.addName(surname, readable);
      return;
    }
    addSpelledName(speller_, encoding_, surname, spelled_, original_, names_);
  }

  Names& names_;
  std::size_t padding_;
  const Utf16ReportApi* text_;
  Cp437Speller speller_;
  TextEncoding encoding_ = TextEncoding::Utf8;  // GEDCOM 7 has no CHAR: always UTF-8
  bool byteOrderMark_ = false;                  // a UTF-8 mark outranks CHAR
  bool started_ = false;
  Record record_ = Record::Other;
  std::size_t lineNumber_ = 0;
  bool inName_ = false;
  std::size_t nameLine_ = 0;
  std::string value_;  // the NAME value, its CONC and CONT joined
  std::string surn_;
  bool haveSurn_ = false;
  Child child_ = Child::Other;
  std::string spelled_;
  std::string original_;
};

template <class Lines, class Names>
void readGedcom(Lines& reader, std::string_view inputName, Names& names,
                const Utf16ReportApi* text = nullptr) {
  GedcomNames<Names> gedcom(names, kLinePaddingOf<Lines>, text);
  const auto take = [&gedcom](std::string_view line) { return gedcom.take(line); };
  ReadStatus status = 0;
  do {
    // Every line of a chunk in one go where the reader can.
    if constexpr (requires { reader.takeLines(inputName, take); }) {
      reader.takeLines(inputName, take);
    }
    if (!take(reader.readLine(inputName, status))) {
      return;
    }
  } while (status != -1);
  gedcom.finish();
}

}  // namespace trevanox
