#include "console/field_editor.hpp"

#include <algorithm>

namespace trevanox {

namespace {

constexpr char kBlank = ' ';

// Just after the last non-blank byte; the last position when that byte is
// not blank, the first when every byte is.
std::size_t endPosition(const std::string& text) {
  const std::size_t last = text.find_last_not_of(kBlank);
  if (last == std::string::npos) {
    return 0;
  }
  return last + 1 < text.size() ? last + 1 : last;
}

// Puts the cursor found at entry back however editing ends, a lost
// terminal included.
class CursorRestorer {
 public:
  explicit CursorRestorer(TextScreen& screen) : screen_(screen), entry_(screen.saveCursor()) {}
  ~CursorRestorer() { screen_.restoreCursor(entry_); }
  CursorRestorer(const CursorRestorer&) = delete;
  CursorRestorer& operator=(const CursorRestorer&) = delete;

 private:
  TextScreen& screen_;
  CursorState entry_;
};

}  // namespace

KeyCode FieldEditor::editField(std::string& text, int row, int column, CellAttribute attribute) {
  const CursorRestorer restorer(screen_);
  insertMode_ = false;
  cursorIndex_ = 0;
  if (text.empty()) {
    return keys::kEnter;
  }

  screen_.printAtAttribute(text, row, column, attribute);
  bool redraw = true;
  for (;;) {
    if (redraw) {
      repaint(text, row, column, attribute);
    }
    const KeyCode key = keys_.readKey();
    if (key == keys::kEnter || key == keys::kEsc) {
      return key;
    }
    redraw = actOn(text, key);
  }
}

void FieldEditor::repaint(const std::string& text, int row, int column, CellAttribute attribute) {
  screen_.locateCursor(row, column + static_cast<int>(cursorIndex_));
  screen_.printAtAttribute(text, row, column, attribute);
  screen_.setCursorShape(insertMode_ ? CursorShape::Tall : CursorShape::Thin);
  // The editing cursor shows even when the caller keeps the cursor hidden.
  screen_.showCursor();
}

bool FieldEditor::actOn(std::string& text, KeyCode key) {
  const std::size_t last = text.size() - 1;
  switch (key) {
    case keys::kLeft:
      if (cursorIndex_ > 0) {
        --cursorIndex_;
      }
      return true;
    case keys::kRight:
      if (cursorIndex_ < last) {
        ++cursorIndex_;
      }
      return true;
    case keys::kHome:
      cursorIndex_ = 0;
      return true;
    case keys::kEnd:
      cursorIndex_ = endPosition(text);
      return true;
    case keys::kIns:
      insertMode_ = !insertMode_;
      return true;
    case keys::kDel:
      deleteAtCursor(text);
      return true;
    case keys::kBackspace:
      if (cursorIndex_ > 0) {
        --cursorIndex_;
        deleteAtCursor(text);
      }
      return true;
    default:
      break;
  }
  if (key < 32 || key > 255) {
    // Other control characters and extended keys mean nothing here.
    return false;
  }
  if (insertMode_ && cursorIndex_ < last) {
    // The last byte falls out of the field.
    std::copy_backward(text.begin() + cursorIndex_, text.begin() + last, text.end());
  }
  text[cursorIndex_] = static_cast<char>(static_cast<unsigned char>(key));
  if (cursorIndex_ < last) {
    ++cursorIndex_;
  }
  return true;
}

void FieldEditor::deleteAtCursor(std::string& text) const {
  std::copy(text.begin() + cursorIndex_ + 1, text.end(), text.begin() + cursorIndex_);
  text.back() = kBlank;
}

}  // namespace trevanox
