// Family Roots reports: every name handed on starts at the 8th character
// of one line, lines taken in order, and every line that carries a name
// gives one, but one whose name may spell to nothing. See
// conversion_fuzz.hpp for the input.
#include <algorithm>
#include <cstdint>
#include <string_view>

#include "fuzz/conversion_fuzz.hpp"

namespace {

std::size_t place(std::string_view line) { return line.size() > 7 ? 7 : std::string_view::npos; }

bool wellFormed(std::string_view) { return true; }

// A comma and something from the 8th character on, unless that character
// is the comma that would end the name at once.
bool carriesName(std::string_view line) {
  const std::size_t comma = line.find(',');
  return line.size() > 7 && comma != std::string_view::npos && comma != 7;
}

// The name of a line that carries one holds no ASCII byte.
bool nameBeyondAsciiOnly(std::string_view line) {
  const std::size_t comma = line.find(',');
  const std::string_view name = line.substr(7, comma < 7 ? std::string_view::npos : comma - 7);
  return std::all_of(name.begin(), name.end(), trevanox::fuzz::highByte);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  trevanox::fuzz::fuzzConversion(data, size, trevanox::ReportLayout::FamilyRoots,
                                 {place, wellFormed, carriesName, nameBeyondAsciiOnly});
  return 0;
}
