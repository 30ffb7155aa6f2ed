#pragma once

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "batch/name_batch.hpp"
#include "files/run_error.hpp"
#include "fuzz/fuzz_check.hpp"
#include "fuzz/memory_file_api.hpp"
#include "fuzz/report_lines.hpp"
#include "run/conversion.hpp"
#include "text/text_encoding.hpp"
#include "text/utf16_decoder.hpp"
#include "text/utf8.hpp"

namespace trevanox::fuzz {

// Keeps every name it is shown, and remembers them.
class RecordingCorrector : public NameCorrector {
 public:
  void correctName(NameBatch& batch, std::size_t index) override {
    shown.emplace_back(batch.name(index));
  }
  std::vector<std::string> shown;
};

// What NAMCODE does not use, as the user is told at the edit question.
inline bool holdsMarker(std::string_view name) {
  for (std::string_view marker : {" ", "(", "?", "^", "/", "Jr", "Sr"}) {
    if (name.find(marker) != std::string_view::npos) {
      return true;
    }
  }
  return false;
}

// The layout's rules: where a name starts in its line (npos: nowhere), what
// a name can never hold, and, where a line alone tells it, whether a line
// carries a name and whether that name is of bytes beyond ASCII only (one
// that may spell to nothing in code page 437, and then give no name).
struct NameRules {
  std::size_t (*place)(std::string_view line);
  bool (*wellFormed)(std::string_view name);
  bool (*carriesName)(std::string_view line) = nullptr;
  bool (*nameBeyondAsciiOnly)(std::string_view line) = nullptr;
};

inline bool highByte(char c) { return static_cast<unsigned char>(c) >= 0x80; }

inline bool beyondAscii(std::string_view text) {
  return std::any_of(text.begin(), text.end(), highByte);
}

// The name starts at its line's place.
inline bool placed(const NameRules& rules, std::string_view line, std::string_view name) {
  const std::size_t at = rules.place(line);
  return at != std::string_view::npos && line.substr(at).starts_with(name);
}

// The name may be the line's name spelled anew from UTF-8: the line's text
// from the name's place holds a byte beyond ASCII, and the name starts with
// what comes before it but for the last character, which a mark after it
// may have changed (e and a combining acute are é).
inline bool respelledFrom(const NameRules& rules, std::string_view line, std::string_view name) {
  const std::size_t at = rules.place(line);
  if (at == std::string_view::npos) {
    return false;
  }
  const std::string_view text = line.substr(at);
  const auto first = std::find_if(text.begin(), text.end(), highByte);
  if (first == text.end()) {
    return false;
  }
  const auto kept = static_cast<std::size_t>(first - text.begin());
  return name.starts_with(text.substr(0, kept == 0 ? 0 : kept - 1));
}

// Drops, lengthens or shortens a name it is shown, or keeps it, as the
// name itself decides, so that what becomes of a name is known without
// knowing the order in which the batch shows names.
class EditingCorrector : public NameCorrector {
 public:
  enum class Action { Keep, Drop, Lengthen, Shorten };

  static Action actionFor(std::string_view name) {
    return static_cast<Action>((name.size() + static_cast<unsigned char>(name.front())) % 4);
  }

  // What the list holds in place of a name holding a marker.
  static std::optional<std::string> edited(std::string_view name) {
    switch (actionFor(name)) {
      case Action::Drop:
        return std::nullopt;
      case Action::Lengthen:
        return std::string(name) + "+x";
      case Action::Shorten:
        return std::string(name.substr(0, (name.size() + 1) / 2));
      case Action::Keep:
        break;
    }
    return std::string(name);
  }

  void correctName(NameBatch& batch, std::size_t index) override {
    const std::string_view name = batch.name(index);
    switch (actionFor(name)) {
      case Action::Drop:
        batch.removeName(index);
        break;
      case Action::Lengthen:
        batch.setName(index, std::string(name) + "+x");
        break;
      case Action::Shorten:
        // The new text lies inside the batch's own storage.
        batch.setName(index, name.substr(0, (name.size() + 1) / 2));
        break;
      case Action::Keep:
        break;
    }
  }
};

// One conversion in memory through the real reader, batch and writer.
struct Conversion {
  std::string list;
  bool listCreated = false;
  bool outputWritten = false;
  bool failureFired = false;
  RunError errors;
};

inline Conversion convertInMemory(std::string_view report, const FilePlan& plan,
                                  ReportLayout layout, NameCorrector& corrector, bool correction) {
  MemoryFileApi files(report, plan);
  Conversion out;
  const ConversionOutcome outcome =
      convertReport({"report", "list", layout, correction}, out.errors, files, &corrector);
  check(!files.anyOpen(), "a file was left open");
  out.list = files.list();
  out.listCreated = files.listCreated();
  out.outputWritten = outcome.outputWritten;
  out.failureFired = files.failureFired();
  return out;
}

// The report's text as the readers see it: UTF-16 decoded to UTF-8, a
// byte-order mark taken off.
inline std::string seenText(std::string_view report) {
  const Utf16Order order = utf16OrderOf(report.substr(0, kReportTextSample));
  std::string text =
      order == Utf16Order::None ? std::string(report) : decodeUtf16(report, order, true);
  text.erase(0, utf8BomLength(text));
  return text;
}

// The text is one that the readers see as it is.
inline bool seenAsItIs(std::string_view text) {
  return utf16OrderOf(text.substr(0, kReportTextSample)) == Utf16Order::None &&
         utf8BomLength(text) == 0;
}

// The names of a list of CR LF lines.
inline std::vector<std::string> namesOf(const std::string& list) {
  check(list.empty() || list.ends_with("\r\n"), "the list does not end in CR LF");
  std::vector<std::string> names;
  for (std::size_t start = 0; start < list.size();) {
    const std::size_t end = list.find("\r\n", start);
    names.push_back(list.substr(start, end - start));
    start = end + 2;
  }
  return names;
}

// Input: a FilePlan header, one option byte (bit 0: correction on; bit 1:
// also convert with names edited in correction), then the report.
inline constexpr std::size_t kConversionHeaderSize = FilePlan::kHeaderSize + 1;

// Converts the report, then checks what every layout must give: a list of
// whole CR LF lines, each a non-empty name placed in a line of the report,
// in the report's order, one name at most per line, none lost; with
// correction on, exactly the names holding a marker are shown, and each
// once. Converted again with names edited in correction, the list holds
// the same names with those edits made. A report with bytes beyond ASCII
// may be read as UTF-8: a name from a line holding such bytes may then be
// spelled anew in code page 437, and shown for correction without a marker,
// or give no name when it spells to nothing. A report in UTF-16, or with a
// UTF-8 byte-order mark, gives the names of the same text in UTF-8 (where
// that text is valid UTF-8, as a decoded one always is).
inline void fuzzConversion(const std::uint8_t* data, std::size_t size, ReportLayout layout,
                           const NameRules& rules) {
  if (size < kConversionHeaderSize) {
    return;
  }
  const FilePlan plan = FilePlan::decode(data);
  const bool correction = (data[FilePlan::kHeaderSize] & 1) != 0;
  const bool editing = (data[FilePlan::kHeaderSize] & 2) != 0;
  const std::string_view report(reinterpret_cast<const char*>(data) + kConversionHeaderSize,
                                size - kConversionHeaderSize);

  RecordingCorrector recorder;
  const Conversion plain = convertInMemory(report, plan, layout, recorder, correction);
  if (plain.failureFired) {
    check(plain.errors.action() == RunError::Action::Read && plain.errors.code() == EIO,
          "a failed read is not recorded as such");
  } else {
    check(!plain.errors.failed(), "a failure recorded when none happened");
  }
  check(plain.listCreated == !plain.list.empty(), "a list made without names");
  if (plain.failureFired) {
    check(plain.list.empty(), "a failed run left a list");
  } else {
    check(plain.outputWritten == !plain.list.empty(), "names written but not marked as written");
  }

  const std::vector<std::string> names = namesOf(plain.list);
  // Names stand in the lines of the text as read.
  const std::string seen = seenText(report);
  if (seen != report && !plain.failureFired && seenAsItIs(seen) && isValidUtf8(seen)) {
    RecordingCorrector utf8Recorder;
    const Conversion utf8 = convertInMemory(seen, FilePlan{}, layout, utf8Recorder, correction);
    check(utf8.list == plain.list, "a UTF-16 or marked report gives other names than its UTF-8");
    check(utf8Recorder.shown == recorder.shown,
          "a UTF-16 or marked report stops otherwise than its UTF-8");
  }
  const std::vector<std::string_view> lines = splitReportLines(seen);
  std::size_t nextLine = 0;
  std::size_t markedNames = 0;
  for (const std::string& name : names) {
    check(!name.empty(), "an empty name in the list");
    check(name.find_first_of("\r\n") == std::string::npos, "a name holds a line end");
    // The first later line it may come from, as it is or spelled anew (a
    // respelled name may also stand in a later line by chance, or hold what
    // the layout's names never do).
    const auto comesFrom = [&rules, &name](std::string_view line) {
      return (placed(rules, line, name) && rules.wellFormed(name)) ||
             respelledFrom(rules, line, name);
    };
    std::size_t at = nextLine;
    while (at < lines.size() && !comesFrom(lines[at])) {
      ++at;
    }
    if (at == lines.size()) {
      check(rules.wellFormed(name), "a name breaks the layout's rules");
    }
    check(at < lines.size(), "a name that is in no later line of the report");
    nextLine = at + 1;
    if (holdsMarker(name)) {
      ++markedNames;
    }
  }
  if (rules.carriesName != nullptr && !plain.failureFired) {
    std::size_t carried = 0;
    std::size_t mayGiveNone = 0;
    for (std::string_view line : lines) {
      carried += rules.carriesName(line) ? 1 : 0;
      mayGiveNone += rules.carriesName(line) && rules.nameBeyondAsciiOnly != nullptr &&
                             rules.nameBeyondAsciiOnly(line)
                         ? 1
                         : 0;
    }
    check(names.size() <= carried && names.size() + mayGiveNone >= carried,
          "the list lost names or gained some");
  }
  if (correction) {
    std::size_t shownMarked = 0;
    std::set<std::string> shownOnce;
    for (const std::string& name : recorder.shown) {
      check(holdsMarker(name) || beyondAscii(seen),
            "a name without a marker was shown for correction");
      shownMarked += holdsMarker(name) ? 1 : 0;
      // A name read as it is stops once in the run: where it comes again it
      // takes the answer of its stop. (A respelled one is told by its
      // original, which two names may share a spelling of.)
      check(shownOnce.insert(name).second || beyondAscii(report),
            "a name answered before stopped again");
    }
    // A batch filled before a read failed is shown; after the failure none is.
    if (!plain.failureFired) {
      std::set<std::string> markedOnce;
      for (const std::string& name : names) {
        if (holdsMarker(name)) {
          markedOnce.insert(name);
        }
      }
      check(shownMarked >= markedOnce.size() && shownMarked <= markedNames,
            "a name with a marker was not shown once");
    }
  } else {
    check(recorder.shown.empty(), "a name was shown with correction off");
  }

  if (editing) {
    EditingCorrector editor;
    const Conversion edited = convertInMemory(report, plan, layout, editor, true);
    check(edited.errors.failed() == plain.errors.failed(), "editing changed the run's outcome");
    // A drop moves the batch's last name into the gap, so only the names,
    // not their order, can be compared.
    // The names that stop with correction on are those edited.
    RecordingCorrector stops;
    if (correction) {
      stops = recorder;
    } else {
      convertInMemory(report, plan, layout, stops, true);
    }
    std::vector<std::string> stopped = stops.shown;
    const std::set<std::string> stoppedOnce(stopped.begin(), stopped.end());
    std::vector<std::string> expected;
    // Names that may have taken an earlier stop's answer or not: a plain
    // name spelled as a respelled one that stopped.
    std::vector<std::string> either;
    for (const std::string& name : names) {
      const auto stop = std::find(stopped.begin(), stopped.end(), name);
      bool editedHere = stop != stopped.end();
      if (editedHere) {
        stopped.erase(stop);
      } else if (stoppedOnce.contains(name)) {
        // Answered as at its stop, without one.
        if (beyondAscii(report) && !holdsMarker(name)) {
          either.push_back(name);
          continue;
        }
        editedHere = true;
      }
      if (!editedHere) {
        expected.push_back(name);
      } else if (auto kept = EditingCorrector::edited(name)) {
        expected.push_back(*kept);
      }
    }
    std::vector<std::string> got = namesOf(edited.list);
    std::sort(expected.begin(), expected.end());
    std::sort(got.begin(), got.end());
    std::vector<std::string> missing;
    std::vector<std::string> extra;
    std::set_difference(expected.begin(), expected.end(), got.begin(), got.end(),
                        std::back_inserter(missing));
    std::set_difference(got.begin(), got.end(), expected.begin(), expected.end(),
                        std::back_inserter(extra));
    check(missing.empty(), "names edited in correction are not written as edited");
    // What is left is the names that may go either way, each as read or as
    // edited (or gone, when the edit drops it).
    for (const std::string& name : extra) {
      const auto match = std::find_if(either.begin(), either.end(), [&name](const std::string& e) {
        return e == name || EditingCorrector::edited(e) == name;
      });
      check(match != either.end(), "names edited in correction are not written as edited");
      if (match != either.end()) {
        either.erase(match);
      }
    }
    for (const std::string& name : either) {
      check(!EditingCorrector::edited(name),
            "names edited in correction are not written as edited");
    }
  }
}

}  // namespace trevanox::fuzz
