/*
 * Shortens text to a number of screen cells by cutting out its middle, and uses that to fit a name
 * between two fixed pieces of a line.
 */
#include "console/fit_text.hpp"

#include "console/text_screen.hpp"

namespace trevanox {

namespace {
constexpr std::string_view kEllipsis = "...";
}

std::string shortenMiddle(std::string_view text, std::size_t width) {
  if (text.size() <= width) {
    return std::string(text);
  }
  // No room for any of the text: width 2 gives "..".
  if (width <= kEllipsis.size()) {
    return std::string(kEllipsis.substr(0, width));
  }
  const std::size_t kept = width - kEllipsis.size();
  const std::size_t head = kept / 2;
  // An odd cell goes to the tail: width 10 keeps 7, 3 in front and 4 behind.
  const std::size_t tail = kept - head;
  std::string out(text.substr(0, head));
  out += kEllipsis;
  out += text.substr(text.size() - tail);
  return out;
}

std::string lineWithName(std::string_view before, std::string_view name, std::string_view after,
                         int column) {
  const std::size_t cells = column >= 1 && column <= TextScreen::kColumns
                                ? static_cast<std::size_t>(TextScreen::kColumns - column + 1)
                                : 0;
  const std::size_t fixed = before.size() + after.size();
  std::string line(before);
  // The comparison keeps the unsigned subtraction from wrapping.
  line += shortenMiddle(name, cells > fixed ? cells - fixed : 0);
  line += after;
  return line;
}

}  // namespace trevanox
