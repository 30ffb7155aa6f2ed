#pragma once

#include <string>
#include <string_view>

namespace trevanox {

// The text in at most `width` cells: as it is when it fits; otherwise its
// start and its end with "..." between, the end (a file's own name) given
// the larger share. Cells are bytes here: the text is already in the
// screen's code page.
std::string shortenMiddle(std::string_view text, std::size_t width);

// before + name + after, to be shown from `column` (1-based), with the name
// shortened in its middle so that the line ends at column 80 at the latest.
std::string lineWithName(std::string_view before, std::string_view name, std::string_view after,
                         int column);

}  // namespace trevanox
