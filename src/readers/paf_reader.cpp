#include "readers/paf_reader.hpp"

#include "batch/trim.hpp"

namespace trevanox {

std::string_view pafName(std::string_view trimmedLine) {
  return trimmedLine.substr(0, trimmedLine.find("  "));
}

bool PafReader::skipToDashLine() {
  do {
    reader_.readLine(inputName_, status_, line_);
    if (!line_.empty() && line_.front() == '-') {
      return true;
    }
  } while (status_ != -1);
  return false;
}

void PafReader::readPaf(NameBatch& batch) {
  status_ = 0;
  if (!skipToDashLine()) {
    return;
  }
  do {
    reader_.readLine(inputName_, status_, line_);
    const std::string_view trimmed = trimLeadingBlanks(line_);
    if (trimmed.empty()) {
      break;  // the end line
    }
    if (trimmed.front() == '-') {
      if (!skipToDashLine()) {
        return;
      }
    } else {
      batch.addName(pafName(trimmed));
    }
  } while (status_ != -1);
}

}  // namespace trevanox
