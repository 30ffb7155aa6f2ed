#include "console/field_editor.hpp"

#include <algorithm>
#include <string_view>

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

KeyCode FieldEditor::editField(std::string& text, int row, int column, CellAttribute attribute,
                               const FieldOptions& options) {
  const CursorRestorer restorer(screen_);
  options_ = options;
  insertMode_ = false;
  cursorIndex_ = 0;
  firstShown_ = 0;
  if (text.empty()) {
    return keys::kEnter;
  }

  draw(text, row, column, attribute);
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
    if (redraw) {
      scrollToCursor(text);
    }
  }
}

std::size_t FieldEditor::shownWidth(const std::string& text) const {
  return options_.width == 0 ? text.size() : std::min(options_.width, text.size());
}

void FieldEditor::draw(const std::string& text, int row, int column, CellAttribute attribute) {
  screen_.printAtAttribute(std::string_view(text).substr(firstShown_, shownWidth(text)), row,
                           column, attribute);
}

void FieldEditor::repaint(const std::string& text, int row, int column, CellAttribute attribute) {
  screen_.locateCursor(row, column + static_cast<int>(cursorIndex_ - firstShown_));
  draw(text, row, column, attribute);
  screen_.setCursorShape(insertMode_ ? CursorShape::Tall : CursorShape::Thin);
  // The editing cursor shows even when the caller keeps the cursor hidden.
  screen_.showCursor();
}

void FieldEditor::scrollToCursor(const std::string& text) {
  const std::size_t width = shownWidth(text);
  // Show no more blanks after the text than the cursor needs, so that
  // deleting at the end of a long text brings its start back into view.
  const std::size_t worthShowing = std::max(endPosition(text), cursorIndex_) + 1;
  if (firstShown_ + width > worthShowing) {
    firstShown_ = worthShowing > width ? worthShowing - width : 0;
  }
  if (cursorIndex_ < firstShown_) {
    firstShown_ = cursorIndex_;
  } else if (cursorIndex_ >= firstShown_ + width) {
    firstShown_ = cursorIndex_ + 1 - width;
  }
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
    case keys::kTab:
      return options_.completer != nullptr && complete(text);
    default:
      break;
  }
  if (key < 32 || key > 255) {
    // Other control characters and extended keys mean nothing here.
    return false;
  }
  typeCharacter(text, static_cast<char>(static_cast<unsigned char>(key)));
  return true;
}

void FieldEditor::typeCharacter(std::string& text, char ch) {
  // A growing text takes one more blank when the cursor would otherwise be
  // stuck on the last position, or when an insert would push out a
  // character or the blank after the last one. So it always ends in a
  // blank, where End puts the cursor to go on typing, until it is full.
  const std::size_t size = text.size();
  const bool insertFillsTheEnd =
      insertMode_ && (text[size - 1] != kBlank || (size >= 2 && text[size - 2] != kBlank));
  if (size < options_.maxLength && (cursorIndex_ == size - 1 || insertFillsTheEnd)) {
    text.push_back(kBlank);
  }
  const std::size_t last = text.size() - 1;
  if (insertMode_ && cursorIndex_ < last) {
    // The last byte falls out of the field.
    std::copy_backward(text.begin() + cursorIndex_, text.begin() + last, text.end());
  }
  text[cursorIndex_] = ch;
  if (cursorIndex_ < last) {
    ++cursorIndex_;
  }
}

bool FieldEditor::complete(std::string& text) {
  const std::string added =
      options_.completer->continuation(std::string_view(text).substr(0, cursorIndex_));
  if (added.empty()) {
    return false;
  }
  // Inserted at the cursor, as a shell does; blanks at the end make room.
  std::string completed = text.substr(0, cursorIndex_) + added + text.substr(cursorIndex_);
  const std::size_t cursor = cursorIndex_ + added.size();
  const std::size_t limit = std::max(options_.maxLength, text.size());
  while (completed.size() > text.size() && completed.size() > cursor + 1 &&
         completed.back() == kBlank && completed[completed.size() - 2] == kBlank) {
    completed.pop_back();
  }
  if (completed.size() == cursor && completed.size() < limit) {
    completed.push_back(kBlank);  // room for the cursor after the addition
  }
  if (completed.size() > limit || cursor >= completed.size()) {
    return false;  // it does not fit
  }
  text = std::move(completed);
  cursorIndex_ = cursor;
  return true;
}

void FieldEditor::deleteAtCursor(std::string& text) const {
  std::copy(text.begin() + cursorIndex_ + 1, text.end(), text.begin() + cursorIndex_);
  text.back() = kBlank;
}

}  // namespace trevanox
