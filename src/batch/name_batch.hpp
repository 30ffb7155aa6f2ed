#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "batch/list_state.hpp"
#include "batch/remembered_answers.hpp"
#include "files/append_writer.hpp"

namespace trevanox {

class NameBatch;

// Where a name stands in its report, for the progress shown at its stop.
struct ReportPosition {
  std::size_t line = 0;      // 1-based; 0 when not known
  std::uint64_t offset = 0;  // bytes of the report up to the line's end
  std::uint64_t size = 0;    // the report's size; 0 when not known (a pipe)
};

// Tells where the reader stands: asked once for each name the batch keeps.
class PositionSource {
 public:
  virtual ~PositionSource() = default;
  virtual ReportPosition position() const = 0;
};

// Lets the user change, keep or drop one flagged name of the batch.
class NameCorrector {
 public:
  virtual ~NameCorrector() = default;
  virtual void correctName(NameBatch& batch, std::size_t index) = 0;
};

// Up to 1000 names at a time. When full, and once more when closed, the
// batch is flushed: in edit mode its flagged names go to the corrector, then
// every name is appended to the list file followed by the run's line end.
class NameBatch {
 public:
  static constexpr std::size_t kCapacity = 1000;

  NameBatch(ListState& list, AppendWriter& writer, NameCorrector* corrector = nullptr);

  void resetBatch() {
    count_ = 0;
    used_ = 0;
    originals_.clear();
    originalSpans_.clear();
  }
  // (`readable`: how many bytes from the name's start its reader may read;
  // the batch copies the name's own bytes only.)
  void addName(std::string_view name, std::size_t /*readable*/ = 0) {
    // Once per name of the report. Out of edit mode a batch is not
    // screened and only hands its names on in order, so an empty one passes
    // each name straight to the writer: that is what its flush would write.
    if (count_ == 0 && !list_.editMode) {
      list_.outputWritten = true;
      ++list_.namesWritten;
      writer_.appendText(list_.outputName, name, list_.lineEnd);
      return;
    }
    // Otherwise the common case, room in the block and in the batch, stays
    // inline.
    if (!storage_.empty() && name.size() <= storage_.size() - used_ && count_ + 1 < kCapacity) {
      std::memcpy(storage_.data() + used_, name.data(), name.size());
      spans_[count_++] = Span{used_, name.size(), here()};
      used_ += name.size();
      return;
    }
    addNameSlow(name);
  }
  // A name whose spelling the reader changed (its characters had no place in
  // the list's code page): in edit mode it stops for correction whatever it
  // holds, so that the user sees the new spelling. `original` is the name as
  // the report spells it, in UTF-8; in edit mode the batch keeps it, for its
  // stop and for the answer given there.
  void addChangedName(std::string_view name, std::string_view original);
  // A name none of whose characters the list's code page can spell (a lone
  // combining mark): it is no name, and counts as dropped.
  void addUnspellableName(std::string_view original);
  // An individual of a GEDCOM file that gave no surname.
  void addPersonWithoutSurname() { ++list_.personsWithoutSurname; }
  // The report's CHAR value named no known encoding.
  void unknownEncoding(std::string_view charValue) { list_.unknownEncoding.assign(charValue); }
  void flushBatch();
  void closeBatch();
  // Names kept from now on (those that correction will look at) remember
  // where the source says they stand.
  void setPositionSource(const PositionSource* source) { positions_ = source; }
  // The line the next name stands on, where it is not the line just read
  // (a GEDCOM name given at the end of its record).
  void nameLine(std::size_t line) { nameLine_ = line; }
  // True once a flush has seen a name, even if correction dropped it.
  bool anyNameFound() const { return namesFound_; }

  // The writer, while names go to it straight (see addName) and it has a
  // list open; else null.
  AppendWriter* straightWriter() {
    return count_ == 0 && !list_.editMode && writer_.isOpen() ? &writer_ : nullptr;
  }
  const std::string& lineEnd() const { return list_.lineEnd; }
  // Names a reader wrote straight to the writer, for the run's count.
  void countStraight(std::size_t names) { list_.namesWritten += names; }

  // No further name of the run stops for correction.
  void endCorrection() { list_.editMode = false; }

  // Positions are 1-based, 1 to count(). A name stays valid until the
  // batch changes.
  std::size_t count() const { return count_; }
  std::string_view name(std::size_t index) const {
    const Span& span = spans_[index - 1];
    return {storage_.data() + span.offset, span.length};
  }
  const ReportPosition& position(std::size_t index) const { return spans_[index - 1].where; }
  // Whether the reader spelled the name anew, and the name as the report
  // spells it: UTF-8 when respelled, else the name's own code page 437
  // bytes (as read, until correction changes them).
  bool respelled(std::size_t index) const { return spans_[index - 1].original != 0; }
  std::string_view original(std::size_t index) const;
  void setName(std::size_t index, std::string_view text);
  // The last name takes the removed one's place.
  void removeName(std::size_t index);

 private:
  struct Span {
    std::size_t offset = 0;
    std::size_t length = 0;
    ReportPosition where;
    // 0 for a name read as it is; else 1 + its place in originalSpans_.
    // A respelled name stops whether or not it holds a marker.
    std::uint32_t original = 0;
  };
  struct OriginalSpan {
    std::size_t offset = 0;
    std::size_t length = 0;
  };

  ReportPosition here() {
    if (positions_ == nullptr) {
      return {};
    }
    ReportPosition where = positions_->position();
    if (nameLine_ != 0) {
      where.line = nameLine_;
      nameLine_ = 0;
    }
    return where;
  }

  bool screens() const { return list_.editMode && corrector_ != nullptr; }
  void correctFlaggedNames();
  std::size_t store(std::string_view text);
  void addNameSlow(std::string_view name, std::uint32_t original = 0);
  // Gives the name at index the answer an earlier stop gave the same name:
  // false when none is remembered.
  bool answerAsBefore(std::size_t index);

  ListState& list_;
  AppendWriter& writer_;
  NameCorrector* corrector_;
  const PositionSource* positions_ = nullptr;
  std::size_t nameLine_ = 0;
  // The names of a batch lie one after another in one block, which is
  // reused from batch to batch: a long report allocates nothing after the
  // first thousand names. A name that grows in correction moves to the end.
  std::vector<char> storage_;
  std::size_t used_ = 0;
  std::vector<Span> spans_;
  std::size_t count_ = 0;
  // The originals of the batch's respelled names, one after another.
  std::string originals_;
  std::vector<OriginalSpan> originalSpans_;
  // For the whole run, across batches.
  RememberedAnswers answers_;
  bool namesFound_ = false;
};

}  // namespace trevanox
