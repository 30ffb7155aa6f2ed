#pragma once

#include <cstddef>
#include <string>

#include "console/completer.hpp"
#include "console/key_source.hpp"
#include "console/text_screen.hpp"

namespace trevanox {

// What a caller asks of a field beyond its text. The defaults are the
// plain field: all of the text shown, its length fixed, Tab ignored.
struct FieldOptions {
  // Cells on screen; a longer text scrolls sideways under them. 0: as many
  // as the text has bytes.
  std::size_t width = 0;
  // Typing may lengthen the text up to this many bytes, one blank at a
  // time at its end. At or below the text's length, the length stays.
  std::size_t maxLength = 0;
  Completer* completer = nullptr;
};

// One-line field editor: keys overwrite, insert and delete inside the text
// until Enter or Esc.
class FieldEditor {
 public:
  FieldEditor(TextScreen& screen, KeySource& keys) : screen_(screen), keys_(keys) {}

  // Edits `text` in place in the cells from (row, column), 1-based, in the
  // given attribute. Returns 13 (Enter) or 27 (Esc); the text keeps every
  // change either way. The cursor as found at entry is put back on return.
  KeyCode editField(std::string& text, int row, int column, CellAttribute attribute,
                    const FieldOptions& options = {});

  // Where the cursor stood in the text, and the mode, when editing ended.
  std::size_t cursorIndex() const { return cursorIndex_; }
  bool insertMode() const { return insertMode_; }
  // The first byte of the text in the field's first cell.
  std::size_t firstShown() const { return firstShown_; }

 private:
  void draw(const std::string& text, int row, int column, CellAttribute attribute);
  void repaint(const std::string& text, int row, int column, CellAttribute attribute);
  // Applies one key other than Enter and Esc; false when the key means
  // nothing and the field needs no redraw.
  bool actOn(std::string& text, KeyCode key);
  bool complete(std::string& text);
  void typeCharacter(std::string& text, char ch);
  void deleteAtCursor(std::string& text) const;
  // Moves the shown part so that the cursor stands inside the field.
  void scrollToCursor(const std::string& text);
  std::size_t shownWidth(const std::string& text) const;

  TextScreen& screen_;
  KeySource& keys_;
  FieldOptions options_;
  std::size_t cursorIndex_ = 0;
  std::size_t firstShown_ = 0;
  bool insertMode_ = false;
};

}  // namespace trevanox
