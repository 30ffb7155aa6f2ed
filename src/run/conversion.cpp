#include "run/conversion.hpp"

#include "files/append_writer.hpp"
#include "files/line_reader.hpp"
#include "readers/family_roots_reader.hpp"
#include "readers/paf_reader.hpp"

namespace trevanox {

ReportLayout layoutForKey(KeyCode formatKey) {
  if (formatKey == kFamilyRootsKey) {
    return ReportLayout::FamilyRoots;
  }
  if (formatKey == kPafKey) {
    return ReportLayout::Paf;
  }
  return ReportLayout::None;
}

ConversionOutcome convertReport(const ConversionRequest& request, RunError& errors, FileApi& files,
                                NameCorrector* corrector) {
  ListState list;
  list.outputName = request.listName;
  list.lineEnd = "\r\n";
  list.editMode = request.correct;
  {
    LineReader reader(errors, files);
    AppendWriter writer(errors, files);
    NameBatch batch(list, writer, corrector);
    batch.resetBatch();
    switch (request.layout) {
      case ReportLayout::FamilyRoots:
        readFamilyRoots(reader, request.reportName, batch);
        break;
      case ReportLayout::Paf:
        PafReader(reader, request.reportName).readPaf(batch);
        break;
      case ReportLayout::None:
        break;
    }
    batch.closeBatch();
  }
  return {list.outputWritten, list.editMode};
}

}  // namespace trevanox
