#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace trevanox {

// Bits 0-3 foreground, 4-6 background, 7 blink; the PC's colour numbers.
using CellAttribute = std::uint8_t;

namespace colors {
inline constexpr CellAttribute kNormal = 7;   // light grey on black
inline constexpr CellAttribute kField = 112;  // black on light grey
inline constexpr CellAttribute kBlinking = 135;
}  // namespace colors

struct Cell {
  std::uint8_t ch = ' ';
  CellAttribute attribute = colors::kNormal;
  bool operator==(const Cell&) const = default;
};

enum class CursorShape : std::uint8_t {
  Terminal,  // the terminal's own style, as found at start
  Thin,      // overwrite: an underline
  Tall,      // insert: a block
};

// A text of any characters that a row shows from a column to its end, in
// the terminal's own characters; the row's cells there hold what a code
// page 437 screen would show of it.
struct RowCharacters {
  int column = 0;  // 1-based
  std::u32string text;
  CellAttribute attribute = colors::kNormal;
  bool operator==(const RowCharacters&) const = default;
};

// The cursor as the caller keeps it: 0-based position, shape and visibility.
struct CursorState {
  int row = 0;
  int column = 0;
  CursorShape shape = CursorShape::Terminal;
  bool visible = true;
  bool operator==(const CursorState&) const = default;
};

// The screen as a pure cell model: 80 columns, 1-based positions for
// writing, a current colour and the cursor. The terminal shows it; tests
// read it directly.
class TextScreen {
 public:
  static constexpr int kColumns = 80;
  static constexpr int kMinRows = 25;

  // measureRows tells the terminal's height at each clearScreen; the model
  // never has fewer than 25 rows so that nothing drawn is lost.
  explicit TextScreen(std::function<int()> measureRows = {});

  void clearScreen();
  void setColor(std::optional<int> foreground, std::optional<int> background);
  void printAt(std::string_view text, int row, int column);
  void printAtAttribute(std::string_view text, int row, int column, CellAttribute attribute);
  // Characters beyond code page 437 (a name as its file spells it), from
  // (row, column) to the row's end, in the current colour: clipped to the
  // row, never wrapped. A later write into those cells takes the row back
  // to plain cells.
  void printCharactersAt(std::u32string_view text, int row, int column);

  CursorState saveCursor() const { return cursor_; }
  void restoreCursor(const CursorState& state) { cursor_ = state; }
  void hideCursor() { cursor_.visible = false; }
  void showCursor() { cursor_.visible = true; }
  void locateCursor(int row, int column);  // 1-based
  void setCursorShape(CursorShape shape) { cursor_.shape = shape; }
  const CursorState& cursor() const { return cursor_; }

  CellAttribute currentAttribute() const { return currentAttribute_; }
  int rowCount() const { return rowCount_; }

  // Reading the model (1-based).
  const Cell& cell(int row, int column) const;
  std::string rowText(int row) const;  // the 80 bytes of a row
  std::string textAt(int row, int column, int length) const;
  // What printCharactersAt left in a row, or null.
  const RowCharacters* rowCharacters(int row) const;

 private:
  std::function<int()> measureRows_;
  int rowCount_ = kMinRows;
  std::vector<Cell> cells_;
  std::vector<RowCharacters> characters_;  // per row; column 0: none
  CellAttribute currentAttribute_ = colors::kNormal;
  CursorState cursor_;
};

}  // namespace trevanox
