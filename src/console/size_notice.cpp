/*
 * Tests whether the screens fit the terminal and, if not, wraps the notice greedily to its width,
 * dropping what exceeds its height.
 */
#include "console/size_notice.hpp"

#include <cstddef>

namespace trevanox {

bool screensFit(int height, int width) { return height >= kNeededRows && width >= kNeededColumns; }

std::vector<std::string> sizeNoticeLines(int height, int width) {
  std::vector<std::string> lines;
  // Returning here keeps negative sizes from becoming huge in the casts to size_t below.
  if (screensFit(height, width) || height < 1 || width < 1) {
    return lines;
  }
  const auto room = static_cast<std::size_t>(width);
  std::string_view rest = kSizeNotice;
  while (!rest.empty() && lines.size() < static_cast<std::size_t>(height)) {
    std::size_t take = rest.size();
    if (take > room) {
      // Break at the last space that fits; a word wider than the terminal
      // is cut.
      const std::size_t space = rest.rfind(' ', room);
      // A space at index room counts, so at width 8 TREVANOX stays whole with take 8.
      take = space != std::string_view::npos && space > 0 ? space : room;
    }
    lines.emplace_back(rest.substr(0, take));
    rest.remove_prefix(take);
    while (!rest.empty() && rest.front() == ' ') {
      rest.remove_prefix(1);
    }
  }
  return lines;
}

}  // namespace trevanox
