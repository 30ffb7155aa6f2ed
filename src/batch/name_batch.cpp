#include "batch/name_batch.hpp"

#include <algorithm>
#include <cstring>

#include "batch/marker_table.hpp"
#include "console/trim.hpp"

namespace trevanox {

NameBatch::NameBatch(ListState& list, AppendWriter& writer, NameCorrector* corrector)
    : list_(list), writer_(writer), corrector_(corrector), spans_(kCapacity) {}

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

void NameBatch::addNameSlow(std::string_view name, bool changed) {
  spans_[count_] = Span{store(name), name.size(), here(), changed};
  ++count_;
  if (count_ == kCapacity) {
    flushBatch();
    resetBatch();
  }
}

void NameBatch::addChangedName(std::string_view name, std::string_view /*original*/) {
  if (count_ == 0 && !list_.editMode) {
    addName(name);  // nothing stops: it goes straight on
    return;
  }
  addNameSlow(name, true);
}

void NameBatch::addUnspellableName(std::string_view original) {
  namesFound_ = true;
  ++list_.namesDropped;
  list_.unspellableNames.emplace_back(original);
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

void NameBatch::correctFlaggedNames() {
  std::size_t i = 1;
  // After a failure no list is made, so nobody is asked to correct for it.
  while (screens() && i <= count_ && !writer_.failed()) {
    if (!spans_[i - 1].changed && !MarkerTable::holdsMarker(name(i))) {
      ++i;
      continue;
    }
    // The user may take a while; what earlier flushes handed on is in the
    // file by then, or its failure ends the correction before it is asked.
    writer_.writeOut();
    if (writer_.failed()) {
      break;
    }
    const std::size_t before = count_;
    const std::string shown(name(i));
    corrector_->correctName(*this, i);
    // A removed name's place now holds the former last name: look at it next.
    if (count_ != before) {
      ++list_.namesDropped;
    } else {
      // Trailing blanks the field trims away are no change of the user's.
      list_.namesCorrected += name(i) != trimTrailingSpacesAndNuls(shown) ? 1 : 0;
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
