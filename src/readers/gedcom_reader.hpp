#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "files/byte_scan.hpp"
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

// gedcomSurname of a value whose first slash is at `open` and second at
// `close` (each the value's size where there is none).
constexpr std::string_view gedcomSurnameAt(std::string_view nameValue, std::size_t open,
                                           std::size_t close, std::string_view surn) {
  using gedcom_detail::trimBlanks;
  if (open == nameValue.size()) {
    return trimBlanks(surn);
  }
  const std::string_view between =
      trimBlanks(std::string_view(nameValue.data() + open + 1, close - open - 1));
  return between.empty() ? trimBlanks(surn) : between;
}

// The surname a GEDCOM NAME value gives: the text between its first two
// slashes (or after a lone one) without the blanks around it, else (no
// slash, or nothing between them) the SURN value. Empty: no name.
constexpr std::string_view gedcomSurname(std::string_view nameValue, std::string_view surn) {
  using gedcom_detail::findSlash;
  const std::size_t open = findSlash(nameValue, 0);
  const std::size_t close = open == nameValue.size() ? open : findSlash(nameValue, open + 1);
  return gedcomSurnameAt(nameValue, open, close, surn);
}

namespace gedcom_detail {

// True when the text may hold an @@: it holds an @. `readable` bytes from
// its start may be read, at least its length. Once for every name: two
// 16-byte loads where there is room, as in isAscii.
inline bool mayHoldDoubleAt(std::string_view text, std::size_t readable) {
#if defined(__SSE2__)
  if (text.size() <= 32 && readable >= 32) {
    const __m128i at = _mm_set1_epi8('@');
    const char* const p = text.data();
    const auto low = static_cast<std::uint32_t>(_mm_movemask_epi8(
        _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), at)));
    const auto high = static_cast<std::uint32_t>(_mm_movemask_epi8(
        _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16)), at)));
    const std::size_t n = text.size();
    const std::uint32_t own = n == 32 ? ~std::uint32_t{0} : (std::uint32_t{1} << n) - 1;
    return ((low | high << 16) & own) != 0;
  }
#endif
  return text.find('@') != std::string_view::npos;
}

inline bool holdsDoubleAt(std::string_view text) {
  // First whether it holds an @ at all, eight bytes at a time (a byte is
  // an @ where it XOR @ is zero), the last eight in a load that may overlap
  // the one before: most names hold none.
  constexpr std::uint64_t kOnes = 0x0101010101010101ull;
  const auto holdsAt = [](const char* at) {
    std::uint64_t word = 0;
    std::memcpy(&word, at, 8);
    word ^= kOnes * '@';
    return ((word - kOnes) & ~word & (kOnes << 7)) != 0;
  };
  const std::size_t n = text.size();
  bool any = false;
  if (n >= 8) {
    for (std::size_t i = 0; i + 8 < n; i += 8) {
      any |= holdsAt(text.data() + i);
    }
    any |= holdsAt(text.data() + n - 8);
  } else {
    for (const char c : text) {
      any |= c == '@';
    }
  }
  if (!any) {
    return false;
  }
  for (std::size_t i = 1; i < text.size(); ++i) {
    if (text[i] == '@' && text[i - 1] == '@') {
      return true;
    }
  }
  return false;
}

// The first two slashes of a NAME value (each the value's size where there
// is none): for most names one 32-byte load finds both, where `readable`
// bytes from its start may be read.
inline void findSlashes(std::string_view value, std::size_t readable, std::size_t& open,
                        std::size_t& close) {
#if defined(__SSE2__)
  if (!value.empty() && value.size() <= 32 && readable >= 32) {
    const std::size_t n = value.size();
    const std::uint32_t own = n == 32 ? ~std::uint32_t{0} : (std::uint32_t{1} << n) - 1;
    const std::uint32_t slashes =
        byte_scan_detail::matches32(value.data(), _mm_set1_epi8('/')) & own;
    const std::uint32_t second = slashes & (slashes - 1);
    open = slashes == 0 ? n : static_cast<std::size_t>(std::countr_zero(slashes));
    close = second == 0 ? n : static_cast<std::size_t>(std::countr_zero(second));
    return;
  }
#endif
  open = findByte(value.data(), value.size(), readable, '/');
  close = open < value.size() ? open + 1 +
                                    findByte(value.data() + open + 1, value.size() - open - 1,
                                             readable - open - 1, '/')
                              : value.size();
}

// GEDCOM writes an @ in a value as @@: made one @ in text from `start`
// on. Gives the text's new size.
inline std::size_t collapseDoubleAts(std::string& text, std::size_t start = 0) {
  std::size_t to = start;
  for (std::size_t from = start; from < text.size(); ++from, ++to) {
    text[to] = text[from];
    if (text[from] == '@' && from + 1 < text.size() && text[from + 1] == '@') {
      ++from;
    }
  }
  text.resize(to);
  return to;
}

// The next of `items` kept for reuse past `count`: their strings keep
// their room from one name to the next.
template <class Item>
Item& nextItem(std::vector<Item>& items, std::size_t& count) {
  if (count == items.size()) {
    items.emplace_back();
  }
  return items[count++];
}

}  // namespace gedcom_detail

// Reads a GEDCOM file's individuals: each NAME line of an INDI record
// (with its CONC and CONT lines, and its SURN) gives its surname, in file
// order, spelled in code page 437 from the encoding the header's CHAR (or
// a byte-order mark) names, and each _MARNM under it (MyHeritage's married
// surname) one more. Where the surname needs a machine spelling, the
// NAME's own romanization (ROMN in GEDCOM 5.5.1, TRAN in 7) is taken
// instead, the first one that code page 437 holds as it is. A file that
// does not start with a HEAD record gives nothing; lines that are not
// GEDCOM lines, or whose level jumps by more than one, are passed over.
//
// Names gets addName(name, readable) for a name that is spelled as the
// file spells it and addChangedName(name) for one whose spelling had to
// change (it stops for correction whatever it holds), and, where it has
// nameLine(n), the number of the NAME (or _MARNM) line before each; where
// it has unknownEncoding(value), a CHAR value that names no known encoding.
//
// A name that needs the speller goes with the language of its individual
// (an INDI's 1 LANG) or else of the file (HEAD's 1 LANG); as the INDI's
// LANG may follow its NAMEs, such a name waits for the end of its record,
// and the record's names after it wait with it, so that the list keeps the
// file's order. A NAME whose surname stands between its slashes and needs
// no spelling goes on from its line; any other at the line that ends it.
template <class Names, class Speller = NameSpeller>
class GedcomNames {
 public:
  // `padding`: how many bytes past each line's end may be read; `text`,
  // where given, is the layer that reads the file's bytes; `spellerArgs`:
  // what the speller is made with.
  template <class... SpellerArgs>
  explicit GedcomNames(Names& names, std::size_t padding = 0, const Utf16ReportApi* text = nullptr,
                       SpellerArgs&&... spellerArgs)
      : names_(names),
        padding_(padding),
        text_(text),
        speller_(std::forward<SpellerArgs>(spellerArgs)...) {}

  // False once the file has shown it is not GEDCOM: nothing more is read.
  //
  // A level that jumps needs no keeping of levels: every line a name is
  // taken from (a level-1 NAME or LANG; a level-2 SURN, ROMN, TRAN, _MARNM,
  // CONC or CONT under the NAME; a level-3 CONC, CONT or SURN under one of
  // those; a level-4 CONC or CONT under a romanization's SURN) stands at
  // most one level below the GEDCOM line before it, so a line that jumps is
  // one no name is taken from, and it ends nothing.
  bool take(std::string_view text) {
    ++lineNumber_;
    if (quick_) {
      const unsigned passed = passedOver(text, passes_);
      if (passed != 0) {
        inName_ = inName_ & (passed != kFact);
        return true;
      }
    }
    return takeOther(text) && tooLongAt_ == 0;
  }

  // take for a line that passOver stopped at: it is read whatever its
  // first bytes.
  bool takeStopped(std::string_view text) {
    ++lineNumber_;
    return takeOther(text) && tooLongAt_ == 0;
  }

  // The line of a NAME whose value grew past kValueLimit (reading ended
  // there), or 0.
  static constexpr std::size_t kValueLimit = LineReader::kLineLimit;
  std::size_t tooLongAt() const { return tooLongAt_; }

  // Passes over, as take would, the run of lines at `lines` that take
  // passes over by their first bytes, without handing out any: the state
  // that decides stays in registers and nothing is stored per line. Lines
  // has peek(line) and take(), or takeWhile, as the line reader's ChunkLines.
  template <class Lines>
  void passOver(Lines& lines) {
    if (!quick_) {
      return;
    }
    const std::uint8_t* const tagPasses = passes_;
    std::size_t count = 0;
    bool fact = false;
    const auto passes = [&fact, tagPasses](std::string_view text) {
      const unsigned passed = passedOver(text, tagPasses);
      fact = fact | (passed == kFact);
      return passed != 0;
    };
    if constexpr (requires { lines.takeWhile(passes); }) {
      count = lines.takeWhile(passes);
    } else {
      std::string_view text;
      while (lines.peek(text) && passes(text)) {
        lines.take();
        ++count;
      }
    }
    lineNumber_ += count;
    inName_ = inName_ & !fact;
  }

  // The end of the file: the last NAME is complete, and its record.
  void finish() {
    if (inName_) {
      finishName();
    }
    handOnWaiting();
    endPerson();
  }

 private:
  // What take does not pass over at once.
  bool takeOther(std::string_view text) {
    if (!started_) {
      const bool gedcom = start(text);
      setQuick();
      return gedcom;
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
          takeName(text, text.size() > 7 ? std::string_view(text.data() + 7, text.size() - 7)
                                         : std::string_view());
        } else if (record_ == Record::Header || isTag(text, "LANG")) {
          return takeLine(parseGedcomLine(text));
        }
        return true;
      case '2':
        // Of a NAME's lines only SURN, CONC, CONT, ROMN, TRAN and _MARNM
        // give anything (GIVN, NPFX, SPFX, TYPE, _AKA, ... do not).
        if (inName_) {
          const char tag = text[2];
          if (tag == 'S' || tag == 'C' || tag == 'R' || tag == 'T' || tag == '_') {
            takeNamePart(parseShortGedcomLine(text));
          } else {
            child_ = Child::Other;
          }
        }
        return true;
      case '3':
      case '4':
        if (inName_ && child_ != Child::Other) {
          takeNamePart(parseShortGedcomLine(text));
        }
        return true;
      default:
        // Deeper levels hold no name; what is no level at all, nothing.
        return true;
    }
  }

  enum class Record { Header, Individual, Other };

  // Most lines are facts of a person or a family, told by their first
  // bytes alone: a level of 2 to 9, or a level 1 in a record that is no
  // individual's, or one whose tag cannot be NAME or LANG; but not while a
  // NAME may still give something (then quick_ is false), nor a level-2 _
  // tag under a NAME that has gone on (a _MARNM may follow it). A level-1
  // fact ends such a NAME. Two table look-ups, by the level's byte and the
  // tag's first: kDeeper, kFact, or 0 for a line that is read.
  static constexpr unsigned kDeeper = 1;
  static constexpr unsigned kFact = 2;
  using PassTable = std::array<std::uint8_t, 256>;
  static constexpr PassTable kLevelPasses = [] {
    PassTable table{};
    table['1'] = kFact;
    for (char level = '2'; level <= '9'; ++level) {
      table[static_cast<unsigned char>(level)] = kDeeper;
    }
    return table;
  }();
  // By the record and the tag watched ('\0' or '_'), as tagPassesIndex.
  static constexpr std::array<PassTable, 6> kTagPasses = [] {
    std::array<PassTable, 6> tables{};
    for (std::size_t index = 0; index < tables.size(); ++index) {
      const Record record = static_cast<Record>(index / 2);
      const unsigned char watched = index % 2 == 0 ? '\0' : '_';
      for (unsigned tag = 0; tag < 256; ++tag) {
        const bool fact =
            tag != ' ' && tag != '\t' && tag != '@' &&
            (record == Record::Other || (record == Record::Individual && tag != 'N' && tag != 'L'));
        tables[index][tag] =
            static_cast<std::uint8_t>((tag != watched ? kDeeper : 0) | (fact ? kFact : 0));
      }
    }
    return tables;
  }();
  static std::size_t tagPassesIndex(Record record, char watched) {
    return static_cast<std::size_t>(record) * 2 + (watched == '_' ? 1 : 0);
  }
  static unsigned passedOver(std::string_view text, const std::uint8_t* tagPasses) {
    if (text.size() < 3 || text[1] != ' ') {
      return 0;
    }
    return kLevelPasses[static_cast<unsigned char>(text[0])] &
           tagPasses[static_cast<unsigned char>(text[2])];
  }

  // The NAME's level-2 line being read, and a romanization's level-3 one.
  enum class Child { Surn, Romanized, Married, Other };
  enum class Grandchild { Surn, Other };

  // A ROMN or TRAN of the NAME: its value and its own SURN.
  struct Romanization {
    std::string value;
    std::string surn;
    bool haveSurn = false;
  };
  // A _MARNM of the NAME.
  struct MarriedName {
    std::string value;
    std::size_t line = 0;
  };
  // Bytes of waitingText_.
  struct Piece {
    std::size_t at = 0;
    std::size_t size = 0;
  };
  // A name that waits for its record's end, as the file spells it (an @@
  // made one @), with its romanizations' surnames (waitingRomanized_ from
  // firstRomanized). Its bytes are in one buffer for the record's names,
  // which keeps its room from one record to the next.
  struct Waiting {
    Piece surname;
    std::size_t line = 0;
    std::size_t firstRomanized = 0;
    std::size_t romanizedCount = 0;
  };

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

  // A comparison of a few bytes, inline, as string_view's == may not be.
  template <std::size_t N>
  static constexpr bool isWord(std::string_view text, const char (&word)[N]) {
    if (text.size() != N - 1) {
      return false;
    }
    for (std::size_t i = 0; i + 1 < N; ++i) {
      if (text[i] != word[i]) {
        return false;
      }
    }
    return true;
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
    return std::string_view(text.data() + start, end - start);
  }

  void startRecord(std::string_view tag) {
    if (inName_) {
      finishName();
    }
    handOnWaiting();
    endPerson();
    personLanguage_.clear();
    setRecord(isWord(tag, "INDI")   ? Record::Individual
              : isWord(tag, "HEAD") ? Record::Header
                                    : Record::Other);
    watch('\0');
  }

  // An individual that gave no surname (given names only, `//`) is told,
  // where the names take it, for the run's summary.
  void endPerson() {
    if (record_ == Record::Individual && !personGaveName_) {
      if constexpr (requires { names_.addPersonWithoutSurname(); }) {
        names_.addPersonWithoutSurname();
      }
    }
    personGaveName_ = false;
  }

  // A NAME whose surname stands between its slashes and goes on as it is
  // spelled goes on at once, from the line (no later line changes it, and
  // its married names follow it); only its _MARNM lines are still read.
  void takeName(std::string_view line, std::string_view value) {
    std::size_t open = 0;
    std::size_t close = 0;
    gedcom_detail::findSlashes(value, value.size() + padding_, open, close);
    if (close < value.size() && waiting_.empty()) {
      const std::string_view surname =
          gedcom_detail::trimBlanks(std::string_view(value.data() + open + 1, close - open - 1));
      const std::size_t readable =
          static_cast<std::size_t>(line.data() + line.size() - surname.data()) + padding_;
      if (!surname.empty() && (encoding_ == TextEncoding::Cp437 || isAscii(surname, readable)) &&
          !(gedcom_detail::mayHoldDoubleAt(surname, readable) &&
            gedcom_detail::holdsDoubleAt(surname))) {
        openName();
        handedOn_ = true;
        watch('_');
        setQuick();
        personGaveName_ = true;
        handOnAsItIs(surname, nameLine_, readable);
        return;
      }
    }
    startName(value);
    // CONC and CONT only add to the value: two slashes found stay its first.
    if (close < value.size()) {
      slashesKnown_ = true;
      slashOpen_ = open;
      slashClose_ = close;
    }
  }

  // The name waits for its sub-records: a later SURN, ROMN, TRAN or _MARNM
  // may change what it gives.
  void startName(std::string_view value) {
    openName();
    value_.assign(value);
    slashesKnown_ = false;
    surn_.clear();
    haveSurn_ = false;
  }

  void setRecord(Record record) {
    record_ = record;
    passes_ = kTagPasses[tagPassesIndex(record_, watchedTag_)].data();
  }

  void watch(char tag) {
    watchedTag_ = tag;
    passes_ = kTagPasses[tagPassesIndex(record_, watchedTag_)].data();
  }

  // Whether take may pass lines over by their first bytes: outside a NAME,
  // or in one that has gone on and had no _MARNM yet.
  void setQuick() {
    const bool outsideName = !inName_;
    quick_ = started_ & (outsideName | (handedOn_ & (marriedCount_ == 0)));
  }

  void openName() {
    inName_ = true;
    handedOn_ = false;
    quick_ = false;
    nameLine_ = lineNumber_;
    romanizationCount_ = 0;
    marriedCount_ = 0;
    heldBytes_ = 0;
    child_ = Child::Other;
  }

  // Any line, through the whole parse.
  bool takeLine(const GedcomLine& line) {
    if (line.level < 0) {
      return true;
    }
    if (line.level == 1 && isWord(line.tag, "LANG")) {
      takeLanguage(line.value);
    }
    if (line.level <= 1) {
      if (inName_) {
        finishName();
      }
      if (line.level == 0) {
        startRecord(line.tag);
      } else if (record_ == Record::Individual && isWord(line.tag, "NAME")) {
        startName(line.value);
      } else if (record_ == Record::Header && isWord(line.tag, "CHAR") && !byteOrderMark_) {
        takeChar(line.value);
      }
      return true;
    }
    if (inName_) {
      takeNamePart(line);
    }
    return true;
  }

  // The header's LANG is the file's; an individual's, its own. Other
  // records' (a submitter's) say nothing of names.
  void takeLanguage(std::string_view value) {
    if (record_ == Record::Header) {
      fileLanguage_.assign(gedcom_detail::trimBlanks(value));
    } else if (record_ == Record::Individual) {
      personLanguage_.assign(gedcom_detail::trimBlanks(value));
    }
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
    if (line.level != 0 || !isWord(line.tag, "HEAD")) {
      return false;
    }
    started_ = true;
    setRecord(Record::Header);
    return true;
  }

  // CONC joins a value as it stands, CONT with a line break; a name holds
  // no line break, so the break is a blank.
  // What one NAME holds with its romanizations and married names, bounded
  // as its value is: false, reading to end, once past it.
  bool holdMore(std::size_t bytes) {
    heldBytes_ += bytes;
    if (heldBytes_ >= kValueLimit && tooLongAt_ == 0) {
      tooLongAt_ = nameLine_;
    }
    return tooLongAt_ == 0;
  }

  // A name no longer than a line may be: a NAME with endless CONC lines
  // would otherwise take memory of the file's size. Past it, reading ends.
  void join(std::string& value, const GedcomLine& line) {
    if (value.size() + line.value.size() >= kValueLimit) {
      if (tooLongAt_ == 0) {
        tooLongAt_ = nameLine_;
      }
      return;
    }
    if (isWord(line.tag, "CONT")) {
      value.push_back(' ');
    }
    value.append(line.value);
  }

  void takeNamePart(const GedcomLine& line) {
    const bool continues = isWord(line.tag, "CONC") || isWord(line.tag, "CONT");
    if (line.level == 2) {
      child_ = Child::Other;
      if (continues) {
        join(value_, line);
      } else if (isWord(line.tag, "SURN")) {
        if (!haveSurn_) {
          haveSurn_ = true;
          surn_.assign(line.value);
          child_ = Child::Surn;
        }
      } else if ((isWord(line.tag, "ROMN") || isWord(line.tag, "TRAN") ||
                  isWord(line.tag, "_MARNM")) &&
                 !holdMore(line.value.size() + sizeof(std::string))) {
        child_ = Child::Other;
      } else if (isWord(line.tag, "ROMN") || isWord(line.tag, "TRAN")) {
        Romanization& romanized = gedcom_detail::nextItem(romanizations_, romanizationCount_);
        romanized.value.assign(line.value);
        romanized.surn.clear();
        romanized.haveSurn = false;
        child_ = Child::Romanized;
      } else if (isWord(line.tag, "_MARNM")) {
        MarriedName& married = gedcom_detail::nextItem(married_, marriedCount_);
        setQuick();
        married.value.assign(line.value);
        married.line = lineNumber_;
        child_ = Child::Married;
      }
    } else if (line.level == 3) {
      grandchild_ = Grandchild::Other;
      if (child_ == Child::Surn && continues) {
        join(surn_, line);
      } else if (child_ == Child::Married && continues) {
        join(married_[marriedCount_ - 1].value, line);
      } else if (child_ == Child::Romanized) {
        Romanization& romanized = romanizations_[romanizationCount_ - 1];
        if (continues) {
          join(romanized.value, line);
        } else if (isWord(line.tag, "SURN") && !romanized.haveSurn) {
          romanized.haveSurn = true;
          romanized.surn.assign(line.value);
          grandchild_ = Grandchild::Surn;
        }
      }
    } else if (line.level == 4 && child_ == Child::Romanized && grandchild_ == Grandchild::Surn &&
               continues) {
      join(romanizations_[romanizationCount_ - 1].surn, line);
    }
  }

  // The NAME's own surname, then its married ones, in file order.
  void finishName() {
    inName_ = false;
    child_ = Child::Other;
    setQuick();
    const std::string_view surn = haveSurn_ ? surn_ : std::string_view();
    const std::string_view surname = handedOn_ ? std::string_view()
                                     : slashesKnown_
                                         ? gedcomSurnameAt(value_, slashOpen_, slashClose_, surn)
                                         : gedcomSurname(value_, surn);
    if (!surname.empty()) {
      give(surname, nameLine_, true);
    }
    for (std::size_t i = 0; i < marriedCount_; ++i) {
      const std::string_view married = gedcomSurname(married_[i].value, married_[i].value);
      if (!married.empty()) {
        give(married, married_[i].line, false);
      }
    }
  }

  // Hands the name on now, where it needs no speller and none waits before
  // it; else it waits for its record's end.
  void give(std::string_view surname, std::size_t line, bool withRomanizations) {
    personGaveName_ = true;
    if (gedcom_detail::holdsDoubleAt(surname)) {
      unescaped_.assign(surname);
      gedcom_detail::collapseDoubleAts(unescaped_);
      surname = unescaped_;
    }
    if (waiting_.empty() && spellsAsItIs(surname)) {
      handOn(surname, line, {});
      return;
    }
    // A record whose waiting names grow past the bound hands them on with
    // the language known so far, so that memory does not grow with it. Each
    // entry counts its own room too: a record of a million one-letter names
    // is bounded as one long name is.
    std::size_t entryBytes = sizeof(Waiting) + surname.size();
    for (std::size_t i = 0; withRomanizations && i < romanizationCount_; ++i) {
      entryBytes += sizeof(Piece) + romanizations_[i].value.size();
    }
    waitingBytes_ += entryBytes;
    if (waitingBytes_ >= kValueLimit) {
      handOnWaiting();
      waitingBytes_ = entryBytes;
    }
    Waiting waiting{keep(surname), line, waitingRomanized_.size(), 0};
    for (std::size_t i = 0; withRomanizations && i < romanizationCount_; ++i) {
      const Romanization& romanized = romanizations_[i];
      const std::string_view its =
          gedcomSurname(romanized.value, romanized.haveSurn ? romanized.surn : std::string_view());
      if (!its.empty()) {
        Piece kept = keep(its);
        kept.size = gedcom_detail::collapseDoubleAts(waitingText_, kept.at) - kept.at;
        waitingRomanized_.push_back(kept);
        ++waiting.romanizedCount;
      }
    }
    waiting_.push_back(waiting);
  }

  Piece keep(std::string_view text) {
    const Piece piece{waitingText_.size(), text.size()};
    waitingText_.append(text);
    return piece;
  }
  std::string_view textOf(Piece piece) const {
    return std::string_view(waitingText_.data() + piece.at, piece.size);
  }

  void handOnWaiting() {
    for (const Waiting& waiting : waiting_) {
      handOn(textOf(waiting.surname), waiting.line,
             std::span<const Piece>(waitingRomanized_.data() + waiting.firstRomanized,
                                    waiting.romanizedCount));
    }
    waiting_.clear();
    waitingRomanized_.clear();
    waitingText_.clear();
    waitingBytes_ = 0;
  }

  bool spellsAsItIs(std::string_view surname) const {
    return encoding_ == TextEncoding::Cp437 || isAscii(surname);
  }

  // A name known to go on as the file spells it.
  void handOnAsItIs(std::string_view surname, std::size_t line, std::size_t readable) {
    if constexpr (requires { names_.nameLine(std::size_t{}); }) {
      names_.nameLine(line);
    }
    names_.addName(surname, std::max(readable, surname.size()));
  }

  // A name that would be spelled anew takes the first romanization that
  // code page 437 holds as it is, and goes on as the file spells that.
  // `readable`: bytes from the surname's start that may be read.
  void handOn(std::string_view surname, std::size_t line, std::span<const Piece> romanized,
              std::size_t readable = 0) {
    if constexpr (requires { names_.nameLine(std::size_t{}); }) {
      names_.nameLine(line);
    }
    readable = std::max(readable, surname.size());
    if (encoding_ == TextEncoding::Cp437 || isAscii(surname, readable)) {
      names_.addName(surname, readable);
      return;
    }
    const std::string_view language = personLanguage_.empty() ? fileLanguage_ : personLanguage_;
    if (!romanized.empty() && speller_.spellName(encoding_, surname, language).respelled()) {
      for (const Piece its : romanized) {
        const SpelledName spelled = speller_.spellName(encoding_, textOf(its), language);
        if (!spelled.respelled()) {
          names_.addName(spelled.spelled, spelled.spelled.size());
          return;
        }
      }
    }
    addSpelledName(speller_, encoding_, surname, names_, language);
  }

  Names& names_;
  std::size_t padding_;
  std::size_t tooLongAt_ = 0;
  const Utf16ReportApi* text_;
  Speller speller_;
  TextEncoding encoding_ = TextEncoding::Utf8;  // GEDCOM 7 has no CHAR: always UTF-8
  bool byteOrderMark_ = false;                  // a UTF-8 mark outranks CHAR
  bool started_ = false;
  Record record_ = Record::Other;
  bool quick_ = false;
  char watchedTag_ = '\0';  // '_' while a NAME that has gone on may have a _MARNM
  // What passedOver passes in record_ with watchedTag_.
  const std::uint8_t* passes_ = kTagPasses[tagPassesIndex(Record::Other, '\0')].data();
  std::size_t lineNumber_ = 0;
  std::string fileLanguage_;
  std::string personLanguage_;
  // The NAME being read.
  bool inName_ = false;
  bool handedOn_ = false;  // its own name went on from its line
  std::size_t nameLine_ = 0;
  std::string value_;          // the NAME value, its CONC and CONT joined
  bool slashesKnown_ = false;  // its first two slashes, where the NAME line held them
  std::size_t slashOpen_ = 0;
  std::size_t slashClose_ = 0;
  std::string surn_;
  bool haveSurn_ = false;
  std::vector<Romanization> romanizations_;
  std::size_t romanizationCount_ = 0;
  std::vector<MarriedName> married_;
  std::size_t marriedCount_ = 0;
  bool personGaveName_ = false;
  std::size_t heldBytes_ = 0;     // a NAME's romanizations' and married names' bytes
  std::size_t waitingBytes_ = 0;  // the waiting names' bytes
  Child child_ = Child::Other;
  Grandchild grandchild_ = Grandchild::Other;
  // Names waiting for the record's end, and their bytes.
  std::vector<Waiting> waiting_;
  std::vector<Piece> waitingRomanized_;
  std::string waitingText_;
  std::string unescaped_;
};

template <class Lines, class Names>
void readGedcom(Lines& reader, std::string_view inputName, Names& names,
                const Utf16ReportApi* text = nullptr, RunError* errors = nullptr) {
  GedcomNames<Names> gedcom(names, kLinePaddingOf<Lines>, text);
  // A name past the bound ends the run as a line past it does.
  const auto tooLong = [&] {
    if (gedcom.tooLongAt() != 0 && errors != nullptr) {
      errors->recordLongName(inputName, gedcom.tooLongAt(), gedcom.kValueLimit);
    }
  };
  ReadStatus status = 0;
  do {
    // Every line of a chunk in one go where the reader can, the runs that
    // give nothing without handing them out one by one. While take looks
    // at a line the reader stands after it, as after readLine.
    if constexpr (requires { reader.chunkLines(inputName); }) {
      typename Lines::ChunkLines lines = reader.chunkLines(inputName);
      std::string_view line;
      for (;;) {
        gedcom.passOver(lines);
        if (!lines.peek(line)) {
          break;
        }
        const typename Lines::ChunkLines before = lines;
        lines.take();
        reader.tookLines(lines);
        if (!gedcom.takeStopped(line)) {
          lines = before;  // not taken: the next readLine gives it
          break;
        }
      }
      reader.tookLines(lines);
    }
    if (!gedcom.take(reader.readLine(inputName, status))) {
      tooLong();
      return;
    }
  } while (status != -1);
  gedcom.finish();
}

}  // namespace trevanox
