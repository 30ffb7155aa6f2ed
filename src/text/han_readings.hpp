#pragma once

#include <string_view>

namespace trevanox {

inline constexpr char32_t kFirstHan = 0x4E00;  // the CJK Unified Ideographs block
inline constexpr char32_t kLastHan = 0x9FFF;

// The Mandarin reading ICU's Han-Latin transform gives the character
// alone, without tone marks ("shan" for 山), from a table made of that
// transform: making the transform itself costs some 140 ms, more than
// converting a 50 MB file. Empty outside the block and for the few
// characters it has no reading for.
std::string_view hanReading(char32_t ch);

}  // namespace trevanox
