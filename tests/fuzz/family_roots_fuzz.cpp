// Family Roots reports: every name handed on starts at the 8th character
// of one line, lines taken in order, and every line that carries a name
// gives one. See conversion_fuzz.hpp for the input.
#include <cstdint>
#include <string_view>

#include "fuzz/conversion_fuzz.hpp"

namespace {

bool placed(std::string_view line, std::string_view name) {
  return line.size() > 7 && line.substr(7).starts_with(name);
}

bool wellFormed(std::string_view) { return true; }

// A comma and something from the 8th character on, unless that character
// is the comma that would end the name at once.
bool carriesName(std::string_view line) {
  const std::size_t comma = line.find(',');
  return line.size() > 7 && comma != std::string_view::npos && comma != 7;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  trevanox::fuzz::fuzzConversion(data, size, trevanox::ReportLayout::FamilyRoots,
                                 {placed, wellFormed, carriesName});
  return 0;
}
