// GEDCOM files: whatever the bytes, no crash; the list is whole CR LF
// lines, each a name of code page 437 bytes without a line end; the same
// names come however the reads split the file (UTF-16 characters split
// between reads included); names only from a file that has a HEAD record;
// with correction on, every name holding a marker is shown; indented lines
// (read by the whole parse) give what the lines do; a UTF-16 file gives
// what its text in UTF-8 does; a name's spelling does not depend on what
// was spelled before it (the speller's cache changes nothing but speed).
// Input: a
// FilePlan header, one option byte (bit 0: correction on), then the file.
#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/conversion_fuzz.hpp"
#include "text/cp437_spelling.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace trevanox;
  using namespace trevanox::fuzz;
  if (size < kConversionHeaderSize) {
    return 0;
  }
  const FilePlan plan = FilePlan::decode(data);
  const bool correction = (data[FilePlan::kHeaderSize] & 1) != 0;
  const std::string_view file(reinterpret_cast<const char*>(data) + kConversionHeaderSize,
                              size - kConversionHeaderSize);

  RecordingCorrector recorder;
  const Conversion split = convertInMemory(file, plan, ReportLayout::Gedcom, recorder, correction);
  RecordingCorrector wholeRecorder;
  const Conversion whole =
      convertInMemory(file, FilePlan{}, ReportLayout::Gedcom, wholeRecorder, correction);
  check(!whole.errors.failed(), "a failure recorded when none happened");
  if (!split.failureFired) {
    check(split.list == whole.list, "the names depend on how the reads split the file");
    check(recorder.shown == wholeRecorder.shown,
          "the stops depend on how the reads split the file");
  }

  // Blanks before a level are allowed, and a line that starts with one
  // takes the reader's whole parse: every line so indented gives the same
  // names and stops as the lines told apart by their first bytes. (Not for
  // a file that starts with a byte-order mark or holds NUL bytes: UTF-16.)
  if (file.find('\0') == std::string_view::npos && !file.starts_with("\xEF") &&
      !file.starts_with("\xFE") && !file.starts_with("\xFF")) {
    std::string indented;
    for (std::string_view line : splitReportLines(file)) {
      indented.append(" ").append(line).append("\n");
    }
    RecordingCorrector indentedRecorder;
    const Conversion parsed =
        convertInMemory(indented, FilePlan{}, ReportLayout::Gedcom, indentedRecorder, correction);
    check(parsed.list == whole.list, "an indented line gives another name");
    check(indentedRecorder.shown == wholeRecorder.shown, "an indented line stops otherwise");
  }

  // A UTF-16 file gives the names of the same text in UTF-8 with a mark:
  // either way the file's bytes outrank its CHAR.
  if (const std::string seen = seenText(file);
      seen != file && !file.starts_with(kUtf8Bom) && seenAsItIs(seen)) {
    RecordingCorrector utf8Recorder;
    const Conversion utf8 = convertInMemory(std::string(kUtf8Bom) + seen, FilePlan{},
                                            ReportLayout::Gedcom, utf8Recorder, correction);
    check(utf8.list == whole.list, "a UTF-16 file gives other names than its UTF-8");
    check(utf8Recorder.shown == wholeRecorder.shown,
          "a UTF-16 file stops otherwise than its UTF-8");
  }
  // Each line as a name in each encoding, spelled in file order by a
  // speller that keeps many spellings, backwards by one that keeps two,
  // and the first few by a fresh speller each: the same bytes, the same
  // notes, the same decoded text.
  {
    struct Spelled {
      std::string out;
      std::string decoded;
      SpellingNotes notes;
      bool operator==(const Spelled&) const = default;
    };
    const std::vector<std::string_view> lines = splitReportLines(file);
    constexpr TextEncoding kEncodings[] = {TextEncoding::Utf8, TextEncoding::Ansel,
                                           TextEncoding::Windows1252, TextEncoding::MacRoman};
    const std::string_view language = correction ? "Ukrainian" : "";
    const auto spellWith = [language](Cp437Speller& speller, TextEncoding encoding,
                                      std::string_view text) {
      const SpelledName got = speller.spellName(encoding, text, language);
      return Spelled{std::string(got.spelled), std::string(got.decoded), got.notes};
    };
    Cp437Speller many;
    Cp437Speller two(2);
    std::vector<Spelled> forwards;
    for (const TextEncoding encoding : kEncodings) {
      for (const std::string_view line : lines) {
        forwards.push_back(spellWith(many, encoding, line));
      }
    }
    std::size_t at = forwards.size();
    for (auto encoding = std::rbegin(kEncodings); encoding != std::rend(kEncodings); ++encoding) {
      for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
        check(spellWith(two, *encoding, *line) == forwards[--at],
              "a name's spelling depends on the names spelled before it");
      }
    }
    for (std::size_t i = 0; i < std::min<std::size_t>(lines.size(), 4); ++i) {
      Cp437Speller fresh;
      check(spellWith(fresh, TextEncoding::Utf8, lines[i]) == forwards[i],
            "a name spelled afresh is spelled otherwise");
    }
  }

  const std::vector<std::string> names = namesOf(whole.list);
  const bool hasHead = file.find("HEAD") != std::string_view::npos ||
                       file.find(std::string_view("H\0E\0A\0D", 7)) != std::string_view::npos;
  check(names.empty() || hasHead, "names from a file without a HEAD record");
  std::size_t marked = 0;
  for (const std::string& name : names) {
    check(!name.empty(), "an empty name in the list");
    check(name.find_first_of("\r\n") == std::string::npos, "a name holds a line end");
    marked += holdsMarker(name) ? 1 : 0;
  }
  if (correction) {
    std::size_t shownMarked = 0;
    for (const std::string& name : wholeRecorder.shown) {
      shownMarked += holdsMarker(name) ? 1 : 0;
    }
    // Each name stops once in the run: where it comes again it takes the
    // answer of its stop.
    std::set<std::string> markedOnce;
    for (const std::string& name : names) {
      if (holdsMarker(name)) {
        markedOnce.insert(name);
      }
    }
    check(shownMarked >= markedOnce.size() && shownMarked <= marked,
          "a name with a marker was not shown once");
    check(wholeRecorder.shown.size() <= names.size(), "more stops than names");
  } else {
    check(wholeRecorder.shown.empty(), "a name was shown with correction off");
  }
  return 0;
}
