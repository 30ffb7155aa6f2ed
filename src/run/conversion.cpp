#include "run/conversion.hpp"

#include "readers/family_roots_reader.hpp"
#include "readers/paf_reader.hpp"

namespace trevanox {

void convertReport(RunState& run, LineReader& reader, NameBatch& batch) {
  batch.resetBatch();
  run.lineEnd = "\r\n";
  if (run.formatKey == kFamilyRootsKey) {
    readFamilyRoots(reader, run.inputName, batch);
  } else if (run.formatKey == kPafKey) {
    PafReader(reader, run.inputName).readPaf(batch);
  }
  batch.closeBatch();
}

}  // namespace trevanox
