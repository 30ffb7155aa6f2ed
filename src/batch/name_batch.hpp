#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "files/append_writer.hpp"
#include "run/run_state.hpp"

namespace trevanox {

class NameBatch;

// Lets the user change, keep or drop one flagged name of the batch.
class NameCorrector {
 public:
  virtual ~NameCorrector() = default;
  virtual void correctName(NameBatch& batch, std::size_t index) = 0;
};

// Up to 1000 names at a time. When full, and once more when closed, the
// batch is flushed: screened for markers in edit mode, then every name is
// appended to the list file followed by the run's line end.
class NameBatch {
 public:
  static constexpr std::size_t kCapacity = 1000;

  NameBatch(RunState& run, AppendWriter& writer, NameCorrector* corrector = nullptr);

  void resetBatch() { count_ = 0; }
  void addName(std::string_view name);
  void flushBatch();
  void closeBatch();

  // Positions are 1-based, 1 to count().
  std::size_t count() const { return count_; }
  const std::string& name(std::size_t index) const { return names_[index - 1]; }
  void setName(std::size_t index, std::string_view text) { names_[index - 1].assign(text); }
  // The last name takes the removed one's place.
  void removeName(std::size_t index);

 private:
  void screen();

  RunState& run_;
  AppendWriter& writer_;
  NameCorrector* corrector_;
  // Slots keep their capacity between flushes, so a long report reuses
  // the same storage.
  std::vector<std::string> names_;
  std::size_t count_ = 0;
};

}  // namespace trevanox
