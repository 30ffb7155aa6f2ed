#include "batch/name_batch.hpp"

#include "batch/marker_table.hpp"

namespace trevanox {

NameBatch::NameBatch(RunState& run, AppendWriter& writer, NameCorrector* corrector)
    : run_(run), writer_(writer), corrector_(corrector), names_(kCapacity) {}

void NameBatch::addName(std::string_view name) {
  names_[count_].assign(name);
  ++count_;
  if (count_ == kCapacity) {
    flushBatch();
    count_ = 0;
  }
}

void NameBatch::removeName(std::size_t index) {
  std::swap(names_[index - 1], names_[count_ - 1]);
  --count_;
}

void NameBatch::screen() {
  std::size_t i = 1;
  while (run_.editMode && corrector_ != nullptr && i <= count_) {
    if (!MarkerTable::firstMarker(names_[i - 1])) {
      ++i;
      continue;
    }
    // The user may take a while; what earlier flushes handed on is in the
    // file by then.
    writer_.writeOut();
    const std::size_t before = count_;
    corrector_->correctName(*this, i);
    // A removed name's place now holds the former last name: screen it next.
    if (count_ == before) {
      ++i;
    }
  }
}

void NameBatch::flushBatch() {
  screen();
  run_.outputWritten = true;
  for (std::size_t k = 0; k < count_; ++k) {
    writer_.appendText(run_.outputName, names_[k], run_.lineEnd);
  }
}

void NameBatch::closeBatch() {
  if (count_ != 0) {
    flushBatch();
  }
  writer_.appendText("", "", "");
}

}  // namespace trevanox
