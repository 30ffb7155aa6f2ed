#pragma once

#include "batch/name_batch.hpp"
#include "files/line_reader.hpp"
#include "run/run_state.hpp"

namespace trevanox {

inline constexpr KeyCode kFamilyRootsKey = '1';
inline constexpr KeyCode kPafKey = '2';

// Empties the batch, runs the reader of the chosen format over the report
// and closes the batch, which writes the rest and closes the list file.
void convertReport(RunState& run, LineReader& reader, NameBatch& batch);

}  // namespace trevanox
