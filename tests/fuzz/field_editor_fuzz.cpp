// The field editor under any keys: the text keeps its length, the cursor
// stays inside the field, the result is Enter or Esc, only the field's
// cells change and they show the text, and the cursor is put back.
//
// Input: the field's length (0-90), row (1-27) and column (1-80), the
// field's first text, then one key per byte (see keyFor), ended by Enter.
#include <cstdint>
#include <string>
#include <vector>

#include "console/field_editor.hpp"
#include "console/keys.hpp"
#include "console/text_screen.hpp"
#include "fuzz/fuzz_check.hpp"
#include "support/scripted_keys.hpp"

namespace trevanox::fuzz {
namespace {

constexpr CellAttribute kFieldAttribute = colors::kField;
constexpr CellAttribute kBackground = 0x1E;

// Low bytes are the editing keys and keys that mean nothing here; the rest
// are typed characters (27 among them: Esc).
KeyCode keyFor(std::uint8_t byte) {
  static constexpr KeyCode kSpecial[] = {
      keys::kLeft,          keys::kRight, keys::kHome, keys::kEnd,   keys::kIns,   keys::kDel,
      keys::kBackspace,     keys::kUp,    keys::kDown, keys::kPgUp,  keys::kPgDn,  keys::kF1,
      keys::kOtherExtended, keys::kF12,   keys::kTab,  keys::kCtrlC, keys::kEnter, 300,
  };
  constexpr std::size_t kSpecialCount = sizeof kSpecial / sizeof kSpecial[0];
  return byte < kSpecialCount ? kSpecial[byte] : static_cast<KeyCode>(byte);
}

}  // namespace
}  // namespace trevanox::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace trevanox;
  using namespace trevanox::fuzz;
  if (size < 3) {
    return 0;
  }
  const std::size_t length = data[0] % 91;
  const int row = 1 + data[1] % 27;
  const int column = 1 + data[2] % 80;
  std::size_t at = 3;
  std::string text;
  for (; text.size() < length && at < size; ++at) {
    text.push_back(static_cast<char>(data[at]));
  }
  text.resize(length, ' ');
  std::vector<KeyCode> script;
  for (; at < size; ++at) {
    script.push_back(keyFor(data[at]));
  }
  script.push_back(keys::kEnter);
  std::size_t endingKey = 0;
  while (script[endingKey] != keys::kEnter && script[endingKey] != keys::kEsc) {
    ++endingKey;
  }

  TextScreen screen;
  for (int r = 1; r <= screen.rowCount(); ++r) {
    std::string cells;
    for (int c = 1; c <= TextScreen::kColumns; ++c) {
      cells.push_back(static_cast<char>('!' + (r * 7 + c) % 90));
    }
    screen.printAtAttribute(cells, r, 1, kBackground);
  }
  screen.locateCursor(3, 4);
  screen.hideCursor();
  const CursorState entry = screen.saveCursor();
  std::vector<Cell> before;
  for (int r = 1; r <= screen.rowCount(); ++r) {
    for (int c = 1; c <= TextScreen::kColumns; ++c) {
      before.push_back(screen.cell(r, c));
    }
  }

  testing::ScriptedKeys keys(script);
  FieldEditor editor(screen, keys);
  keys.beforeKey = [&](std::size_t) {
    check(text.size() == length, "the text changed its length");
    check(editor.cursorIndex() < length, "the cursor left the text");
    const CursorState& cursor = screen.cursor();
    check(cursor.row == row - 1 &&
              cursor.column == column - 1 + static_cast<int>(editor.cursorIndex()),
          "the screen's cursor is not at the text's cursor");
    check(cursor.visible, "the editing cursor is hidden");
    check(cursor.shape == (editor.insertMode() ? CursorShape::Tall : CursorShape::Thin),
          "the cursor shape does not show the mode");
  };

  const KeyCode result = editor.editField(text, row, column, kFieldAttribute);

  check(text.size() == length, "the text changed its length");
  if (length == 0) {
    check(result == keys::kEnter && keys.keysRead() == 0, "an empty field read keys");
  } else {
    check(result == script[endingKey], "the result is not the key that ended editing");
    check(keys.keysRead() == endingKey + 1, "editing went on past Enter or Esc");
    check(editor.cursorIndex() < length, "the cursor left the text");
  }
  check(screen.saveCursor() == entry, "the cursor was not put back");
  check(screen.rowCount() == TextScreen::kMinRows, "the grid changed its size");

  // The field's cells run on into the next rows and end at the grid's end.
  const std::size_t fieldStart = static_cast<std::size_t>(row - 1) * TextScreen::kColumns +
                                 static_cast<std::size_t>(column - 1);
  for (std::size_t i = 0; i < before.size(); ++i) {
    const int r = static_cast<int>(i / TextScreen::kColumns) + 1;
    const int c = static_cast<int>(i % TextScreen::kColumns) + 1;
    const Cell& cell = screen.cell(r, c);
    if (i >= fieldStart && i < fieldStart + length) {
      const Cell shown{static_cast<std::uint8_t>(text[i - fieldStart]), kFieldAttribute};
      check(cell == shown, "a field cell does not show the text");
    } else {
      check(cell == before[i], "a cell outside the field changed");
    }
  }
  return 0;
}
