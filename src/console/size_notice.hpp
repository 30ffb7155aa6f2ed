#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace trevanox {

// The screens need 80 columns and rows 1 to 24.
inline constexpr int kNeededColumns = 80;
inline constexpr int kNeededRows = 24;

inline constexpr std::string_view kSizeNotice =
    "TREVANOX needs a terminal of at least 80 columns and 24 rows.";

bool screensFit(int height, int width);

// What a terminal of this size shows in place of the screens: the notice
// wrapped at spaces into lines no wider than the terminal, as many lines as
// it has rows. Empty when the screens fit.
std::vector<std::string> sizeNoticeLines(int height, int width);

}  // namespace trevanox
