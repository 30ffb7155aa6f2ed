#include "batch/name_batch.hpp"

#include <algorithm>
#include <cstring>

#include "batch/marker_table.hpp"
#include "console/trim.hpp"

namespace trevanox {

NameBatch::NameBatch(ListState& list, AppendWriter& writer, NameCorrector* corrector)
    : list_(list), writer_(writer), corrector_(corrector) {}

std::size_t NameBatch::store(std::string_view text) {
  if (text.size() > storage_.size() - used_) {
    storage_.resize(std::max(storage_.size() * 2, used_ + text.size()));
  }
  const std::size_t offset = used_;
  if (!text.empty()) {
    std::memcpy(storage_.data() + offset, text.data(), text.size());
  }
  used_ += text.size();
  return offset;
}

void NameBatch::addNameSlow(std::string_view name, std::uint32_t original) {
  // Made at the first name kept: a run whose names all go straight to the
  // list never needs the 1000 places (48 KiB, to be zeroed at every start).
  if (spans_.empty()) {
    spans_.resize(kCapacity);
  }
  spans_[count_] = Span{store(name), name.size(), here(), original};
  ++count_;
  if (count_ == kCapacity) {
    flushBatch();
    resetBatch();
  }
}

void NameBatch::addChangedName(std::string_view name, std::string_view original) {
  if (!list_.editMode) {
    addName(name);  // nothing stops: it goes on as any name
    return;
  }
  originalSpans_.push_back(OriginalSpan{originals_.size(), original.size()});
  originals_.append(original);
  addNameSlow(name, static_cast<std::uint32_t>(originalSpans_.size()));
}

std::string_view NameBatch::original(std::size_t index) const {
  const Span& span = spans_[index - 1];
  if (span.original == 0) {
    return name(index);
  }
  const OriginalSpan& at = originalSpans_[span.original - 1];
  return std::string_view(originals_).substr(at.offset, at.length);
}

void NameBatch::addUnspellableName(std::string_view original) {
  namesFound_ = true;
  ++list_.namesDropped;
  ++list_.unspellableCount;
  // Kept to be named, up to a bound: memory must not grow with the file.
  if (list_.unspellableNames.size() < ListState::kUnspellableNamesKept) {
    list_.unspellableNames.emplace_back(original.substr(0, ListState::kUnspellableNameBytes));
  }
}

void NameBatch::setName(std::size_t index, std::string_view text) {
  Span& span = spans_[index - 1];
  if (text.size() <= span.length) {
    std::memmove(storage_.data() + span.offset, text.data(), text.size());
  } else {
    const std::string copy(text);  // text may lie in the storage that grows
    span.offset = store(copy);
  }
  span.length = text.size();
}

void NameBatch::removeName(std::size_t index) {
  std::swap(spans_[index - 1], spans_[count_ - 1]);
  --count_;
}

bool NameBatch::answerAsBefore(std::size_t index) {
  const std::optional<std::string_view> answer = answers_.find(original(index), respelled(index));
  if (!answer) {
    return false;
  }
  if (answer->empty()) {
    removeName(index);
    ++list_.namesDropped;
    ++list_.namesDroppedAsBefore;
  } else if (*answer != trimTrailingSpacesAndNuls(name(index))) {
    setName(index, *answer);
    ++list_.namesCorrected;
    ++list_.namesCorrectedAsBefore;
  } else {
    setName(index, *answer);  // kept, its trailing blanks trimmed as at its stop
  }
  return true;
}

void NameBatch::correctFlaggedNames() {
  std::size_t i = 1;
  // After a failure no list is made, so nobody is asked to correct for it.
  while (screens() && i <= count_ && !writer_.failed()) {
    if (!respelled(i) && !MarkerTable::holdsMarker(name(i))) {
      ++i;
      continue;
    }
    // A name answered once is answered the same way wherever it comes again.
    const std::size_t before = count_;
    if (answerAsBefore(i)) {
      i += count_ == before ? 1 : 0;
      continue;
    }
    // The user may take a while; what earlier flushes handed on is in the
    // file by then, or its failure ends the correction before it is asked.
    writer_.writeOut();
    if (writer_.failed()) {
      break;
    }
    const std::string shown(name(i));
    const std::string read(original(i));
    const bool wasRespelled = respelled(i);
    corrector_->correctName(*this, i);
    // Esc ends correction: what it left is no answer for the names to come.
    const bool answered = list_.editMode;
    // A removed name's place now holds the former last name: look at it next.
    if (count_ != before) {
      ++list_.namesDropped;
      if (answered) {
        answers_.remember(read, wasRespelled, {});
      }
    } else {
      // Trailing blanks the field trims away are no change of the user's.
      list_.namesCorrected += name(i) != trimTrailingSpacesAndNuls(shown) ? 1 : 0;
      if (answered) {
        answers_.remember(read, wasRespelled, name(i));
      }
      ++i;
    }
  }
}

void NameBatch::flushBatch() {
  namesFound_ = namesFound_ || count_ != 0;
  correctFlaggedNames();
  // A batch whose every name was dropped writes nothing, so it makes no list.
  if (count_ != 0) {
    list_.outputWritten = true;
  }
  list_.namesWritten += count_;
  for (std::size_t k = 1; k <= count_; ++k) {
    writer_.appendText(list_.outputName, name(k), list_.lineEnd);
  }
}

void NameBatch::closeBatch() {
  if (count_ != 0) {
    flushBatch();
  }
  writer_.appendText("", "", "");
}

}  // namespace trevanox
