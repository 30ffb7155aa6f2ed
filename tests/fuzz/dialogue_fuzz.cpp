// The whole dialogue under any keys, with files in memory: the report is
// never opened for writing, renamed over or removed; no list is created
// unless a format was chosen, nor one read in another layout than the
// report looks like unless y answered the question against it; the screen stays 80 columns (no
// field runs into the next row; the cursor stays on the grid, and inside the field while one is
// edited); and the run ends, either by itself or by asking for more keys than there are.
//
// Input: a FilePlan header, the report's length in 4-byte units, the
// report, then one key per byte (see keyFor).
#include <fcntl.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "batch/screen_layout.hpp"
#include "console/keys.hpp"
#include "console/text_screen.hpp"
#include "fuzz/fuzz_check.hpp"
#include "fuzz/memory_file_api.hpp"
#include "readers/layout_guess.hpp"
#include "run/conversion.hpp"
#include "run/run_driver.hpp"
#include "support/scripted_keys.hpp"

namespace trevanox::fuzz {
namespace {

// Low bytes are the keys the dialogue acts on; the rest are typed as they
// are. Tab is left out: it completes names from the real directory.
KeyCode keyFor(std::uint8_t byte) {
  static constexpr KeyCode kSpecial[] = {
      keys::kEnter,
      keys::kEsc,
      keys::kLeft,
      keys::kRight,
      keys::kHome,
      keys::kEnd,
      keys::kIns,
      keys::kDel,
      keys::kBackspace,
      keys::kOtherExtended,
      keys::kF1,
      keys::kUp,
      'y',
      'n',
      '1',
      '2',
      'N',
      'Y',
      keys::kCtrlC,
      keys::kCtrlLeft,
      '3',
  };
  constexpr std::size_t kSpecialCount = sizeof kSpecial / sizeof kSpecial[0];
  return byte < kSpecialCount ? kSpecial[byte] : static_cast<KeyCode>(byte);
}

// Keeps the name of every file opened for anything but reading, renamed
// over or removed.
class DialogueFiles : public MemoryFileApi {
 public:
  using MemoryFileApi::MemoryFileApi;

  int open(const char* path, int flags, mode_t mode) override {
    if ((flags & O_ACCMODE) != O_RDONLY || (flags & (O_CREAT | O_TRUNC)) != 0) {
      changed.emplace_back(path);
      created = true;
    }
    return MemoryFileApi::open(path, flags, mode);
  }
  int openat(int, const char* path, int flags, mode_t mode) override {
    return open(path, flags, mode);
  }
  int renameat(int fromDirectory, const char* from, int toDirectory, const char* to) override {
    changed.emplace_back(to);
    return MemoryFileApi::renameat(fromDirectory, from, toDirectory, to);
  }
  int unlinkat(int directory, const char* path, int flags) override {
    changed.emplace_back(path);
    return MemoryFileApi::unlinkat(directory, path, flags);
  }

  std::vector<std::string> changed;
  bool created = false;  // a file was created, whether it stayed or not
};

}  // namespace
}  // namespace trevanox::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace trevanox;
  using namespace trevanox::fuzz;
  if (size < FilePlan::kHeaderSize + 1) {
    return 0;
  }
  const FilePlan plan = FilePlan::decode(data);
  std::size_t at = FilePlan::kHeaderSize + 1;
  const std::size_t reportSize = std::min<std::size_t>(data[at - 1] * 4u, size - at);
  const std::string_view report(reinterpret_cast<const char*>(data) + at, reportSize);
  at += reportSize;
  std::vector<KeyCode> script;
  for (; at < size; ++at) {
    script.push_back(keyFor(data[at]));
  }

  TextScreen screen;
  testing::ScriptedKeys keys(script);
  DialogueFiles files(report, plan);
  RunDriver driver(screen, keys, files);
  // The grid is 80 columns by construction; what could break it is a field
  // running past column 80 into the next row, or the cursor leaving it.
  const auto checkScreen = [&] {
    check(screen.rowCount() >= TextScreen::kMinRows, "the screen lost rows");
    for (int row = 1; row <= screen.rowCount(); ++row) {
      for (int column = 1; column <= TextScreen::kColumns; ++column) {
        if (screen.cell(row, column).attribute != colors::kField) {
          continue;
        }
        const bool nameField =
            row == layout::kPromptRow && column >= layout::kFileNameColumn &&
            column < layout::kFileNameColumn + static_cast<int>(layout::kFileNameWidth);
        const bool correctionField =
            row == layout::kCorrectingRow && column >= layout::kCorrectingFieldColumn;
        check(nameField || correctionField, "a field ran out of its place");
      }
    }
    const CursorState& cursor = screen.cursor();
    check(cursor.row >= 0 && cursor.row < screen.rowCount() && cursor.column >= 0 &&
              cursor.column < TextScreen::kColumns,
          "the cursor is off the screen");
  };
  const auto checkCursorInField = [&] {
    const CursorState& cursor = screen.cursor();
    check(!cursor.visible ||
              screen.cell(cursor.row + 1, cursor.column + 1).attribute == colors::kField,
          "the cursor shows outside the field being edited");
  };
  // A y or Y read while the question against the guess was up.
  bool readAnyway = false;
  keys.beforeKey = [&](std::size_t index) {
    checkScreen();
    checkCursorInField();
    const bool asked =
        screen.textAt(layout::kMenuQuestionRow, 1, TextScreen::kColumns).find("anyway (y/N)?") !=
        std::string::npos;
    if (asked && index < script.size() && (script[index] == 'y' || script[index] == 'Y')) {
      readAnyway = true;
    }
  };

  bool ended = false;
  RunOutcome outcome;
  try {
    outcome = driver.run();
    ended = true;
  } catch (const std::runtime_error& e) {
    // The script ran out: the program asked for another key.
    check(std::string_view(e.what()) == "scripted key source ran out of keys",
          "the run ended with an error of its own");
    check(keys.remaining() == 0, "the run stopped with keys left");
  }
  checkScreen();
  check(!files.anyOpen(), "a file was left open");

  const RunState& run = driver.state();
  for (const std::string& name : files.changed) {
    check(!run.inputName.empty() && name != run.inputName, "the report was written to");
  }
  if (files.created) {
    check(run.formatKey == '1' || run.formatKey == '2' || run.formatKey == '3',
          "a list was created with no format");
    const auto guessed = guessedReportLayout(guessLayout(report, true));
    check(!guessed || *guessed == layoutForKey(run.formatKey) || readAnyway,
          "a report read in another layout than it looks like, unasked");
  }
  if (ended) {
    check(outcome.exitStatus == 0 || outcome.exitStatus == 1, "an exit status of its own");
    check(screen.cursor().visible, "the cursor was left hidden");
    if (outcome.startCompanion) {
      check(run.outputWritten, "NAMCODE offered with nothing written");
    }
  }
  return 0;
}
