// PAF reports: every name handed on starts its line once the leading
// blanks are gone, lines taken in order; it starts with neither a blank nor
// a dash and holds no two spaces in a row. See conversion_fuzz.hpp for the
// input.
#include <cstdint>
#include <string_view>

#include "fuzz/conversion_fuzz.hpp"

namespace {

bool placed(std::string_view line, std::string_view name) {
  // Blanks are spaces and NUL bytes.
  const std::size_t start = line.find_first_not_of(std::string_view(" \0", 2));
  return start != std::string_view::npos && line.substr(start).starts_with(name);
}

bool wellFormed(std::string_view name) {
  return name.front() != '-' && name.front() != ' ' && name.front() != '\0' &&
         name.find("  ") == std::string_view::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  trevanox::fuzz::fuzzConversion(data, size, trevanox::ReportLayout::Paf, {placed, wellFormed});
  return 0;
}
