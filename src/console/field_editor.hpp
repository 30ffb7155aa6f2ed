#pragma once

#include <cstddef>
#include <string>

#include "console/key_source.hpp"
#include "console/text_screen.hpp"

namespace trevanox {

// One-line field editor: the text keeps its length; keys overwrite, insert
// and delete inside it until Enter or Esc.
class FieldEditor {
 public:
  FieldEditor(TextScreen& screen, KeySource& keys) : screen_(screen), keys_(keys) {}

  // Edits `text` in place in the cells from (row, column), 1-based, in the
  // given attribute. Returns 13 (Enter) or 27 (Esc); the text keeps every
  // change either way. The cursor as found at entry is put back on return.
  KeyCode editField(std::string& text, int row, int column, CellAttribute attribute);

  // Where the cursor stood in the text, and the mode, when editing ended.
  std::size_t cursorIndex() const { return cursorIndex_; }
  bool insertMode() const { return insertMode_; }

 private:
  void repaint(const std::string& text, int row, int column, CellAttribute attribute);
  // Applies one key other than Enter and Esc; false when the key means
  // nothing and the field needs no redraw.
  bool actOn(std::string& text, KeyCode key);
  void deleteAtCursor(std::string& text) const;

  TextScreen& screen_;
  KeySource& keys_;
  std::size_t cursorIndex_ = 0;
  bool insertMode_ = false;
};

}  // namespace trevanox
