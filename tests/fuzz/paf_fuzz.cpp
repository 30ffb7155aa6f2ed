// PAF reports: every name handed on starts its line once the leading
// blanks are gone, lines taken in order; it starts with neither a blank nor
// a dash and holds no two spaces in a row. See conversion_fuzz.hpp for the
// input.
#include <cstdint>
#include <string_view>

#include "fuzz/conversion_fuzz.hpp"

namespace {

std::size_t place(std::string_view line) {
  // Blanks are spaces and NUL bytes.
  return line.find_first_not_of(std::string_view(" \0", 2));
}

bool wellFormed(std::string_view name) {
  return name.front() != '-' && name.front() != ' ' && name.front() != '\0' &&
         name.find("  ") == std::string_view::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  trevanox::fuzz::fuzzConversion(data, size, trevanox::ReportLayout::Paf, {place, wellFormed});
  return 0;
}
