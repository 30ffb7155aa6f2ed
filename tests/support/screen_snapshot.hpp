#pragma once

#include <vector>

#include "console/text_screen.hpp"

namespace trevanox::testing {

// Every cell of the model, row by row, to compare a screen before and after.
inline std::vector<Cell> snapshot(const TextScreen& screen) {
  std::vector<Cell> cells;
  for (int r = 1; r <= screen.rowCount(); ++r) {
    for (int c = 1; c <= TextScreen::kColumns; ++c) {
      cells.push_back(screen.cell(r, c));
    }
  }
  return cells;
}

}  // namespace trevanox::testing
