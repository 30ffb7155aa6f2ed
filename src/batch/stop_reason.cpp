#include "batch/stop_reason.hpp"

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include "batch/marker_table.hpp"
#include "text/code_page.hpp"

namespace trevanox {

namespace {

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
  icu::UnicodeString text = icu::UnicodeString::fromUTF8(
      icu::StringPiece(read.data(), static_cast<std::int32_t>(read.size())));
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
  if (U_SUCCESS(status)) {
    icu::UnicodeString composed = nfc->normalize(text, status);
    if (U_SUCCESS(status)) {
      text = std::move(composed);
    }
  }
  for (std::int32_t at = 0; at < text.length(); at = text.moveIndex32(at, 1)) {
    out += static_cast<char32_t>(text.char32At(at));
  }
  return out;
}

std::u32string stopReason(std::string_view name, std::string_view read, bool respelled) {
  std::u32string reason;
  for (std::size_t i = 0; i < MarkerTable::kMarkers.size(); ++i) {
    if (name.find(MarkerTable::kMarkers[i]) != std::string_view::npos) {
      reason += (reason.empty() ? U"" : U", ") + asciiCharacters(MarkerTable::kMarkerNames[i]);
    }
  }
  if (respelled) {
    reason += (reason.empty() ? U"" : U"; ") + std::u32string(U"spelled from ") +
              readCharacters(read, true);
  }
  return reason;
}

}  // namespace trevanox
