// The field editor with a window and room to grow, under any keys and any
// completions: the text grows only up to its limit and never shrinks, the
// cursor stays inside the window on the text's cursor, the window's cells
// show the text under it and nothing else on the screen changes.
//
// Input: the text's first length (1-60), the window's width (1-53), how
// far the text may grow (0-99 bytes more), the continuation Tab gets (its
// length, 0-15, then its bytes), then one key per byte (see keyFor).
#include <algorithm>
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

constexpr int kRow = 18;
constexpr int kColumn = 28;
constexpr CellAttribute kBackground = 0x1E;

KeyCode keyFor(std::uint8_t byte) {
  static constexpr KeyCode kSpecial[] = {
      keys::kLeft, keys::kRight,     keys::kHome, keys::kEnd, keys::kIns,
      keys::kDel,  keys::kBackspace, keys::kTab,  keys::kTab, keys::kEnter,
  };
  constexpr std::size_t kSpecialCount = sizeof kSpecial / sizeof kSpecial[0];
  return byte < kSpecialCount ? kSpecial[byte] : static_cast<KeyCode>(byte);
}

class FixedCompleter : public Completer {
 public:
  explicit FixedCompleter(std::string added) : added_(std::move(added)) {}
  std::string continuation(std::string_view) override { return added_; }

 private:
  std::string added_;
};

}  // namespace
}  // namespace trevanox::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace trevanox;
  using namespace trevanox::fuzz;
  if (size < 4) {
    return 0;
  }
  const std::size_t length = 1 + data[0] % 60;
  FieldOptions options;
  options.width = 1 + data[1] % 53;
  options.maxLength = length + data[2] % 100;
  const std::size_t room = options.maxLength;
  std::size_t at = 3;
  const std::size_t addedLength = data[at++] % 16;
  std::string added;
  for (; added.size() < addedLength && at < size; ++at) {
    added.push_back(static_cast<char>(std::max<std::uint8_t>(data[at], ' ')));
  }
  FixedCompleter completer(added);
  options.completer = &completer;
  std::vector<KeyCode> script;
  for (; at < size; ++at) {
    script.push_back(keyFor(data[at]));
  }
  script.push_back(keys::kEnter);

  TextScreen screen;
  for (int r = 1; r <= screen.rowCount(); ++r) {
    screen.printAtAttribute(std::string(TextScreen::kColumns, '#'), r, 1, kBackground);
  }
  std::string text(length, ' ');
  testing::ScriptedKeys keys(script);
  FieldEditor editor(screen, keys);
  std::size_t lastSize = length;
  auto checkField = [&] {
    check(text.size() >= lastSize, "the text shrank");
    check(text.size() <= room, "the text grew past its limit");
    lastSize = text.size();
    const std::size_t shown = std::min(options.width, text.size());
    check(editor.cursorIndex() < text.size(), "the cursor left the text");
    check(editor.firstShown() <= editor.cursorIndex() &&
              editor.cursorIndex() < editor.firstShown() + shown,
          "the cursor left the window");
    check(screen.cursor().column ==
              kColumn - 1 + static_cast<int>(editor.cursorIndex() - editor.firstShown()),
          "the screen's cursor is not on the text's cursor");
    for (int c = 1; c <= TextScreen::kColumns; ++c) {
      const std::size_t offset = static_cast<std::size_t>(c - kColumn);
      const bool inField = c >= kColumn && offset < shown;
      const Cell expected =
          inField
              ? Cell{static_cast<std::uint8_t>(text[editor.firstShown() + offset]), colors::kField}
              : Cell{'#', kBackground};
      check(screen.cell(kRow, c) == expected, "a cell of the field's row is wrong");
    }
    check(screen.cell(kRow + 1, 1) == (Cell{'#', kBackground}), "the field wrapped");
  };
  keys.beforeKey = [&](std::size_t) { checkField(); };

  editor.editField(text, kRow, kColumn, colors::kField, options);
  check(text.size() >= lastSize && text.size() <= room, "the text's length is wrong");
  return 0;
}
