/*
 * Keeps the screen as one row-major array of cells, with a parallel entry per row for text that
 * code page 437 cannot hold. Writers take 1-based positions, stamp cells with an attribute and
 * keep the two in step: a plain write that reaches a row's characters drops them. Readers get the
 * cells or the row's characters. clearScreen alone resizes both arrays, so they always match
 * rowCount_.
 */
#include "console/text_screen.hpp"

#include <algorithm>

#include "console/character_row.hpp"
#include "text/code_page.hpp"

namespace trevanox {

TextScreen::TextScreen(std::function<int()> measureRows)
    : measureRows_(std::move(measureRows)),
      cells_(static_cast<std::size_t>(kMinRows) * kColumns),
      characters_(kMinRows) {}

void TextScreen::clearScreen() {
  if (measureRows_) {
    rowCount_ = std::max(kMinRows, measureRows_());
  }
  // The blanks take the current colour, so a colour set beforehand fills the whole screen. Cursor
  // shape and visibility are left as they were.
  cells_.assign(static_cast<std::size_t>(rowCount_) * kColumns, Cell{' ', currentAttribute_});
  characters_.assign(static_cast<std::size_t>(rowCount_), RowCharacters{});
  cursor_.row = 0;
  cursor_.column = 0;
}

void TextScreen::setColor(std::optional<int> foreground, std::optional<int> background) {
  unsigned a = currentAttribute_;
  if (foreground) {
    // Bit 4 of the foreground asks for blink and moves to bit 7: 23 (0x17) on black gives 0x07 |
    // 0x80 = 135, colors::kBlinking.
    const unsigned f = static_cast<unsigned>(*foreground) & 0xFF;
    a = (a & 0x70) | (f & 0x0F) | ((f & 0x10) << 3);
  }
  if (background) {
    const unsigned b = static_cast<unsigned>(*background) & 0x07;
    a = (a & 0x8F) | (b << 4);
  }
  currentAttribute_ = static_cast<CellAttribute>(a);
}

void TextScreen::printAt(std::string_view text, int row, int column) {
  printAtAttribute(text, row, column, currentAttribute_);
}

void TextScreen::printAtAttribute(std::string_view text, int row, int column,
                                  CellAttribute attribute) {
  // A text past column 80 goes on in the next row; cells outside the grid
  // are dropped. Cells left of column 1 are outside too: they must not land
  // at the end of the row above.
  const long long rowStart = static_cast<long long>(row - 1) * kColumns;
  // Row 1, column 79 with "abc" gives indexes 78, 79 and 80, so c lands in row 2, column 1.
  long long offset = column - 1;
  const long long size = static_cast<long long>(cells_.size());
  for (char byte : text) {
    const long long index = rowStart + offset;
    if (offset >= 0 && index >= 0 && index < size) {
      cells_[static_cast<std::size_t>(index)] = Cell{static_cast<std::uint8_t>(byte), attribute};
      RowCharacters& characters = characters_[static_cast<std::size_t>(index / kColumns)];
      // With characters from column 10 on, a write to column 9 keeps them and one to column 10
      // drops them all; their cells keep the code page 437 view.
      if (characters.column != 0 && index % kColumns + 1 >= characters.column) {
        characters = RowCharacters{};
      }
    }
    ++offset;
  }
}

void TextScreen::printCharactersAt(std::u32string_view text, int row, int column) {
  if (row < 1 || row > rowCount_ || column < 1 || column > kColumns) {
    return;
  }
  // The cells hold the code page 437 screen's view: its glyphs, escapes
  // for the rest, blanks to the row's end.
  printAt(std::string(static_cast<std::size_t>(kColumns - column + 1), ' '), row, column);
  Cell* const rowCells = &cells_[static_cast<std::size_t>(row - 1) * kColumns];
  for (const PlacedCharacter& placed : layOutCharacters(text, column, codePage437Width)) {
    const auto byte = unicodeToCp437(placed.character);
    rowCells[placed.column - 1] =
        Cell{byte ? *byte : static_cast<std::uint8_t>('?'), currentAttribute_};
  }
  // Stored last, since the blanking printAt above would drop it again.
  characters_[static_cast<std::size_t>(row - 1)] =
      RowCharacters{column, std::u32string(text), currentAttribute_};
}

const RowCharacters* TextScreen::rowCharacters(int row) const {
  if (row < 1 || row > rowCount_) {
    return nullptr;
  }
  const RowCharacters& characters = characters_[static_cast<std::size_t>(row - 1)];
  return characters.column != 0 ? &characters : nullptr;
}

void TextScreen::locateCursor(int row, int column) {
  cursor_.row = row - 1;
  cursor_.column = column - 1;
}

const Cell& TextScreen::cell(int row, int column) const {
  // Static, so the returned reference stays valid; textAt reads blanks from it past the grid.
  static const Cell kOutside{};
  if (row < 1 || row > rowCount_ || column < 1 || column > kColumns) {
    return kOutside;
  }
  return cells_[static_cast<std::size_t>(row - 1) * kColumns + (column - 1)];
}

std::string TextScreen::rowText(int row) const { return textAt(row, 1, kColumns); }

std::string TextScreen::textAt(int row, int column, int length) const {
  std::string out;
  out.reserve(static_cast<std::size_t>(std::max(length, 0)));
  for (int i = 0; i < length; ++i) {
    out.push_back(static_cast<char>(cell(row, column + i).ch));
  }
  return out;
}

}  // namespace trevanox
