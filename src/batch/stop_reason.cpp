/*
 * Builds the screen text that explains a stop, decoding the report's spelling by the encoding
 * `respelled` selects.
 */
#include "batch/stop_reason.hpp"

#include "batch/marker_table.hpp"
#include "text/code_page.hpp"
#include "text/unicode_module.hpp"

namespace trevanox {

namespace {

// Each char is widened by value, not decoded, so this holds for ASCII only: where char is signed,
// a byte above 0x7F would become a huge code.
std::u32string asciiCharacters(std::string_view text) { return {text.begin(), text.end()}; }

}  // namespace

std::u32string readCharacters(std::string_view read, bool respelled) {
  std::u32string out;
  if (!respelled) {
    for (char byte : read) {
      out += cp437ToUnicode(static_cast<std::uint8_t>(byte));
    }
    return out;
  }
  // Bytes that are no UTF-8 become U+FFFD.
  return unicodeModule().composedCharacters(read);
}

std::u32string stopReason(std::string_view name, std::string_view read, bool respelled) {
  std::u32string reason;
  for (std::size_t i = 0; i < MarkerTable::kMarkers.size(); ++i) {
    if (name.find(MarkerTable::kMarkers[i]) != std::string_view::npos) {
      reason += (reason.empty() ? U"" : U", ") + asciiCharacters(MarkerTable::kMarkerNames[i]);
    }
  }
  // With no marker found the "; " is left out; a name neither marked nor respelled gives an empty
  // reason.
  if (respelled) {
    reason += (reason.empty() ? U"" : U"; ") + std::u32string(U"spelled from ") +
              readCharacters(read, true);
  }
  return reason;
}

}  // namespace trevanox
