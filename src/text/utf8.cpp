/*
 * Walks the text character by character and stops at the first that is not strict UTF-8.
 */
#include "text/utf8.hpp"

namespace trevanox {

bool isValidUtf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80) {
      ++i;
      continue;
    }
    const int extra = utf8ContinuationCount(lead);
    // Keeps the reads below inside the text.
    if (extra < 0 || text.size() - i <= static_cast<std::size_t>(extra)) {
      return false;
    }
    for (int k = 1; k <= extra; ++k) {
      if (!isUtf8Continuation(static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]))) {
        return false;
      }
    }
    // E0 80 80 has the right byte pattern but decodes to 0, below 0x800, and is refused here.
    if (!decodeUtf8Character(text.substr(i, static_cast<std::size_t>(extra) + 1))) {
      return false;
    }
    i += static_cast<std::size_t>(extra) + 1;
  }
  return true;
}

}  // namespace trevanox
