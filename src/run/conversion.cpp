#include "run/conversion.hpp"

#include "batch/marker_table.hpp"
#include "console/fit_text.hpp"
#include "console/text_screen.hpp"
#include "files/append_writer.hpp"
#include "files/line_reader.hpp"
#include "files/utf16_report.hpp"
#include "readers/family_roots_reader.hpp"
#include "readers/gedcom_reader.hpp"
#include "readers/paf_reader.hpp"
#include "readers/report_spelling.hpp"
#include "text/code_page.hpp"
#include "text/grouped_number.hpp"

namespace trevanox {

namespace {

// `text` reads the report's bytes and tells how they are written.
template <class Lines, class Names>
void readReport(ReportLayout layout, Lines& reader, std::string_view reportName, Names& names,
                const Utf16ReportApi& text, RunError& errors) {
  // The names go on in code page 437, whatever the report's encoding.
  ResavedReportNames<Names> spelled(names, text);
  switch (layout) {
    case ReportLayout::FamilyRoots:
      readFamilyRoots(reader, reportName, spelled);
      break;
    case ReportLayout::Paf:
      readPaf(reader, reportName, spelled);
      break;
    case ReportLayout::Gedcom:
      readGedcom(reader, reportName, names, &text, &errors);
      break;
    case ReportLayout::None:
      break;
  }
}

// Gives the report's lines as the line reader does, counting them: a reader
// asks for one line per call, so the count is the number of the line just
// given. Used where names are looked at one by one, so the plain reading
// pays nothing for the count.
class CountedLines : public PositionSource {
 public:
  static constexpr std::size_t kLinePadding = LineReader::kLinePadding;

  CountedLines(LineReader& reader, const Utf16ReportApi& text) : reader_(reader), text_(text) {}
  // A chunk's lines in one go, each counted as it is given.
  template <class Take>
  void takeLines(std::string_view fileName, Take&& take) {
    reader_.takeLines(fileName, [this, &take](std::string_view line) {
      ++count_;
      if (take(line)) {
        return true;
      }
      --count_;  // not taken: the next readLine gives it
      return false;
    });
  }
  std::string_view readLine(std::string_view fileName, ReadStatus& status) {
    ++count_;
    return reader_.readLine(fileName, status);
  }
  void markSeparator(Separator separator) { reader_.markSeparator(separator); }
  // A loop of the caller's over the chunk's lines; the lines it took count.
  using ChunkLines = LineReader::ChunkLines;
  ChunkLines chunkLines(std::string_view fileName) {
    countBefore_ = count_;
    return reader_.chunkLines(fileName);
  }
  void tookLines(const ChunkLines& lines) {
    count_ = countBefore_ + lines.taken();
    reader_.tookLines(lines);
  }
  std::size_t count() const { return count_; }
  ReportPosition position() const override {
    return {count_, text_.fileOffset(reader_.offset()), reader_.size()};
  }

 private:
  LineReader& reader_;
  const Utf16ReportApi& text_;
  std::size_t count_ = 0;
  std::size_t countBefore_ = 0;  // when the caller's loop began
};

// Takes the place of the batch: passes on the names correction would stop
// at to sink(line, name); sink.addPrintable(line, name), where the sink has
// it, takes those of printable ASCII from the readers' chunk loop.
template <class Sink>
class FlaggedNames {
 public:
  FlaggedNames(const CountedLines& lines, Sink& sink) : lines_(lines), sink_(sink) {}
  void addName(std::string_view name, std::size_t /*readable*/ = 0) {
    ++total_;
    if (MarkerTable::holdsMarker(name)) {
      sink_(line(), name);
    }
  }
  void addChangedName(std::string_view name, std::string_view /*original*/) {
    ++total_;
    sink_(line(), name);
  }
  void addUnspellableName(std::string_view /*original*/) { ++total_; }
  // The line the next name stands on, where it is not the line just read.
  void nameLine(std::size_t line) { nameLine_ = line; }
  std::size_t total() const { return total_; }

  // The names of the chunk's whole lines (see takeChunkNames): printable
  // ASCII ones here, in the loop; any other ends it, for addName.
  template <class NameOf>
  void takeStraight(CountedLines& reader, std::string_view inputName, NameOf& nameOf) {
    if constexpr (requires { sink_.addPrintable(std::size_t{}, std::string_view{}); }) {
      LineReader::ChunkLines lines = reader.chunkLines(inputName);
      const std::size_t first = reader.count() + 1;  // the number of the loop's first line
      takeChunkNames(lines, nameOf,
                     [this, first](std::string_view name, std::string_view line,
                                   const LineReader::ChunkLines& at) {
                       const std::size_t readable =
                           static_cast<std::size_t>(line.data() + line.size() - name.data()) +
                           LineReader::kLinePadding;
                       if (!MarkerTable::holdsMarker(name, readable)) {
                         ++total_;
                         return true;
                       }
                       if (!isPrintableAscii(name.data(), name.size(), readable)) {
                         return false;
                       }
                       ++total_;
                       if constexpr (requires { sink_.addStraight(first, name, readable); }) {
                         sink_.addStraight(first + at.taken(), name, readable);
                       } else {
                         sink_.addPrintable(first + at.taken(), name);
                       }
                       return true;
                     });
      reader.tookLines(lines);
    }
  }

 private:
  std::size_t line() {
    const std::size_t line = nameLine_ != 0 ? nameLine_ : lines_.count();
    nameLine_ = 0;
    return line;
  }

  const CountedLines& lines_;
  Sink& sink_;
  std::size_t total_ = 0;
  std::size_t nameLine_ = 0;
};

}  // namespace

ReportLayout layoutForKey(KeyCode formatKey) {
  if (formatKey == kFamilyRootsKey) {
    return ReportLayout::FamilyRoots;
  }
  if (formatKey == kPafKey) {
    return ReportLayout::Paf;
  }
  if (formatKey == kGedcomKey) {
    return ReportLayout::Gedcom;
  }
  return ReportLayout::None;
}

std::string_view layoutName(ReportLayout layout) {
  switch (layout) {
    case ReportLayout::FamilyRoots:
      return "Family Roots";
    case ReportLayout::Paf:
      return "PAF";
    case ReportLayout::Gedcom:
      return "GEDCOM";
    case ReportLayout::None:
      break;
  }
  return {};
}

std::optional<ReportLayout> guessedReportLayout(GuessedLayout guess) {
  switch (guess) {
    case GuessedLayout::FamilyRoots:
      return ReportLayout::FamilyRoots;
    case GuessedLayout::Paf:
      return ReportLayout::Paf;
    case GuessedLayout::Gedcom:
      return ReportLayout::Gedcom;
    case GuessedLayout::Unknown:
      break;
  }
  return std::nullopt;
}

ConversionOutcome convertReport(const ConversionRequest& request, RunError& errors, FileApi& files,
                                NameCorrector* corrector) {
  ListState list;
  list.outputName = request.listName;
  list.lineEnd = "\r\n";
  list.editMode = request.correct;
  bool namesFound = false;
  std::size_t leftoverCount = 0;
  std::string leftoverName;
  {
    Utf16ReportApi utf16(files);
    LineReader reader(errors, utf16);
    reader.waitForWriters(request.waitForWriter);
    AppendWriter writer(errors, files);
    if (request.durable) {
      writer.makeDurable();
    }
    NameBatch batch(list, writer, corrector);
    batch.resetBatch();
    // The report is opened first, so that a list name that leads to it
    // (/dev/fd/N, a symlink, a hard link) is refused before anything is made;
    // a list that cannot be made is refused before the first correction stop.
    if (request.layout != ReportLayout::None && reader.openReport(request.reportName) &&
        writer.keepOff(*reader.reportIdentity(), reader.descriptor(), request.listName) &&
        writer.prepare(request.listName)) {
      if (request.correct && corrector != nullptr) {
        // Each stop tells where it is in the report.
        CountedLines lines(reader, utf16);
        batch.setPositionSource(&lines);
        readReport(request.layout, lines, request.reportName, batch, utf16, errors);
        batch.setPositionSource(nullptr);
      } else {
        readReport(request.layout, reader, request.reportName, batch, utf16, errors);
      }
      // Closed before the list is finished: a report that changed while it
      // was read is a failure, and a failed run makes no list.
      ReadStatus closed = 0;
      reader.readLine("", closed);
    }
    batch.closeBatch();
    namesFound = batch.anyNameFound();
    leftoverCount = writer.leftoverCount();
    leftoverName = writer.leftoverName();
  }
  return {list.outputWritten,
          list.editMode,
          namesFound,
          list.namesWritten,
          list.namesCorrected,
          list.namesDropped,
          list.namesCorrectedAsBefore,
          list.namesDroppedAsBefore,
          std::move(list.unspellableNames),
          list.unspellableCount,
          list.personsWithoutSurname,
          std::move(list.unknownEncoding),
          leftoverCount,
          std::move(leftoverName)};
}

std::string summaryBeforeName(const ConversionOutcome& outcome, const DigitGrouping& grouping) {
  return groupedNumber(outcome.namesWritten, grouping) +
         (outcome.namesWritten == 1 ? " name" : " names") + " written to ";
}

namespace {

// "37 corrected, 12 of them as before"
std::string countPart(std::size_t count, std::size_t asBefore, std::string_view what,
                      const DigitGrouping& grouping) {
  std::string part = groupedNumber(count, grouping) + " " + std::string(what);
  if (asBefore != 0) {
    part += ", " + groupedNumber(asBefore, grouping) + " of them as before";
  }
  return part;
}

// "; 7 persons gave no surname" where a GEDCOM file had such persons.
std::string withoutSurnameText(const ConversionOutcome& outcome, const DigitGrouping& grouping) {
  const std::size_t n = outcome.personsWithoutSurname;
  if (n == 0) {
    return {};
  }
  return "; " + groupedNumber(n, grouping) + (n == 1 ? " person gave" : " persons gave") +
         " no surname";
}

std::string countsText(const ConversionOutcome& outcome, const DigitGrouping& grouping) {
  return countPart(outcome.namesCorrected, outcome.namesCorrectedAsBefore, "corrected", grouping) +
         ", " + countPart(outcome.namesDropped, outcome.namesDroppedAsBefore, "dropped", grouping) +
         withoutSurnameText(outcome, grouping) + ".";
}

}  // namespace

std::string summaryAfterName(const ConversionOutcome& outcome, const DigitGrouping& grouping) {
  return "; " + countsText(outcome, grouping);
}

std::string runSummary(const ConversionOutcome& outcome, std::string_view listName,
                       const DigitGrouping& grouping) {
  return summaryBeforeName(outcome, grouping) + std::string(listName) +
         summaryAfterName(outcome, grouping);
}

std::vector<std::string> summaryRows(const ConversionOutcome& outcome, std::string_view shownName,
                                     int column) {
  // A DOS screen's figures: grouped as they always were.
  const DigitGrouping grouping = fixedGrouping();
  const std::string before = summaryBeforeName(outcome, grouping);
  const std::string after = summaryAfterName(outcome, grouping);
  const std::size_t width = column >= 1 && column <= TextScreen::kColumns
                                ? static_cast<std::size_t>(TextScreen::kColumns - column + 1)
                                : 0;
  const bool asBefore = outcome.namesCorrectedAsBefore != 0 || outcome.namesDroppedAsBefore != 0;
  const bool moreToTell = asBefore || outcome.personsWithoutSurname != 0;
  if (!moreToTell || before.size() + shownName.size() + after.size() <= width) {
    return {lineWithName(before, shownName, after, column)};
  }
  std::vector<std::string> rows = {lineWithName(before, shownName, ";", column)};
  if (const std::string counts = countsText(outcome, grouping); counts.size() <= width) {
    rows.push_back(counts);
  } else {
    rows.push_back(
        countPart(outcome.namesCorrected, outcome.namesCorrectedAsBefore, "corrected", grouping) +
        ",");
    const std::string persons = withoutSurnameText(outcome, grouping);
    const std::string dropped =
        countPart(outcome.namesDropped, outcome.namesDroppedAsBefore, "dropped", grouping);
    if (dropped.size() + persons.size() + 1 <= width) {
      rows.push_back(dropped + persons + ".");
    } else {
      rows.push_back(dropped + ";");
      rows.push_back(persons.substr(2) + ".");
    }
  }
  return rows;
}

namespace {

std::string leftoverBeforeName(const ConversionOutcome& outcome, const DigitGrouping& grouping) {
  return outcome.leftoverCount > 1 ? groupedNumber(outcome.leftoverCount, grouping) + " files "
                                   : "";
}

std::string leftoverAfterName(const ConversionOutcome& outcome) {
  return outcome.leftoverCount > 1 ? " are left from earlier runs."
                                   : " is left from an earlier run.";
}

}  // namespace

std::string leftoverNotice(const ConversionOutcome& outcome, std::string_view shownName,
                           const DigitGrouping& grouping) {
  if (outcome.leftoverCount == 0) {
    return {};
  }
  return leftoverBeforeName(outcome, grouping) + std::string(shownName) +
         leftoverAfterName(outcome);
}

std::string leftoverRow(const ConversionOutcome& outcome, std::string_view shownName, int column) {
  if (outcome.leftoverCount == 0) {
    return {};
  }
  return lineWithName(leftoverBeforeName(outcome, fixedGrouping()), shownName,
                      leftoverAfterName(outcome), column);
}

namespace {

template <class Sink>
std::size_t previewWith(const ConversionRequest& request, RunError& errors, FileApi& files,
                        Sink& sink) {
  Utf16ReportApi utf16(files);
  LineReader reader(errors, utf16);
  reader.waitForWriters(request.waitForWriter);
  CountedLines lines(reader, utf16);
  FlaggedNames<Sink> names(lines, sink);
  readReport(request.layout, lines, request.reportName, names, utf16, errors);
  return names.total();
}

}  // namespace

std::size_t previewFlaggedNames(const ConversionRequest& request, RunError& errors, FileApi& files,
                                const std::function<void(std::size_t, std::string_view)>& flagged) {
  // Every name reaches the function as the report gives it.
  struct Sink {
    const std::function<void(std::size_t, std::string_view)>& give;
    void operator()(std::size_t line, std::string_view name) { give(line, name); }
    void addPrintable(std::size_t line, std::string_view name) { give(line, name); }
  } sink{flagged};
  return previewWith(request, errors, files, sink);
}

std::size_t previewFlaggedNames(const ConversionRequest& request, RunError& errors, FileApi& files,
                                FlaggedOutput& flagged) {
  return previewWith(request, errors, files, flagged);
}

}  // namespace trevanox
