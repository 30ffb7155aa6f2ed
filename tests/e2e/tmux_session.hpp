#pragma once

#include <spawn.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/temp_dir.hpp"

namespace trevanox::e2e {

using namespace std::chrono_literals;

// The program the tests drive: TREVANOX_BINARY_UNDER_TEST when it is set
// (an installed one, as autopkgtest tests it), else this build's own.
const char* binaryUnderTest();

// How a run looks from outside: exit status and whatever a tool printed.
struct ToolResult {
  int status = -1;  // exit status, or 128 + signal
  std::string output;
};

// Spawn attributes that start a child with no signal blocked and every
// signal at its default, whatever the test runner passed down to us (a
// runner that blocks SIGCHLD would keep tmux from ever seeing its pane end).
class CleanSpawnAttributes {
 public:
  CleanSpawnAttributes();
  ~CleanSpawnAttributes();
  CleanSpawnAttributes(const CleanSpawnAttributes&) = delete;
  CleanSpawnAttributes& operator=(const CleanSpawnAttributes&) = delete;
  const posix_spawnattr_t* get() const { return &attributes_; }

 private:
  posix_spawnattr_t attributes_;
};

// True while the process exists and is not a zombie.
bool processRunning(int pid);

// Runs a program (no shell) and collects its standard output.
ToolResult runTool(const std::vector<std::string>& argv);

// The colours and attributes of one cell as tmux reports them in SGR terms:
// colour numbers 0-255, -1 for the terminal's default.
struct CellStyle {
  int foreground = -1;
  int background = -1;
  bool bold = false;
  bool blink = false;
  bool reverse = false;
  bool operator==(const CellStyle&) const = default;
};

struct StyledCell {
  std::string glyph;  // one character, UTF-8
  CellStyle style;
};

struct CursorInfo {
  bool visible = false;
  int row = 0;  // 1-based
  int column = 0;
};

struct SessionOptions {
  int width = 80;
  int height = 25;
  std::string workingDirectory = ".";
  // The pane's whole environment besides these: PATH, LANG=C.UTF-8 and
  // TERM=tmux-256color.
  std::map<std::string, std::string> environment;
};

// One program running in its own tmux server, driven by keys and read back
// as screen text, as a person at a terminal would.
class TmuxSession {
 public:
  // `command` runs under /bin/sh -c in a pane of the given size. When it
  // ends the pane stays, showing what it left on the screen.
  TmuxSession(const std::string& command, const SessionOptions& options);
  ~TmuxSession();
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  // Text typed as is; tmux key names (Enter, Escape, Left, BSpace, DC, IC,
  // Home, End, F1, C-c ...). An Escape is followed by a pause so that the
  // program cannot take it as the start of the next key's sequence.
  void sendKeys(std::string_view literal);
  void sendKey(std::string_view keyName);
  // Raw bytes, as hexadecimal numbers apart by spaces ("c3 a9"), valid
  // UTF-8 or not.
  void sendHexBytes(std::string_view hexBytes);

  // The screen's rows (exactly `height` of them), trailing blanks removed.
  std::vector<std::string> capture() const;
  // The same with the SGR sequences tmux reports for colours.
  std::vector<std::string> captureEscapes() const;
  // Each row as cells, from captureEscapes(); rows are padded to `width`.
  std::vector<std::vector<StyledCell>> styledScreen() const;

  // `length` cells from (row, column), 1-based, padded with blanks.
  static std::string textAt(const std::vector<std::string>& screen, int row, int column,
                            int length);

  CursorInfo cursor() const;
  int panePid() const;
  // Closes the terminal under the program, as closing its window does: the
  // tmux server is killed outright, which hangs up the pane's terminal.
  void closeTerminal();
  void resize(int width, int height);

  // Polls every 20 ms; on timeout reports a failure showing the last screen
  // and returns false.
  bool waitFor(const std::function<bool(const std::vector<std::string>&)>& ready,
               std::string_view description, std::chrono::milliseconds timeout = 5s);
  bool waitForText(std::string_view text, std::chrono::milliseconds timeout = 5s);
  bool waitForTextAt(std::string_view text, int row, int column,
                     std::chrono::milliseconds timeout = 5s);
  // The same for a last question (the completion prompt, "Press any key
  // to end."), which takes only a key pressed once the keyboard has been
  // quiet for half a second after it showed: returns when a key sent now
  // is taken.
  bool waitForQuietPrompt(std::string_view text, int row, int column,
                          std::chrono::milliseconds timeout = 5s);

  // The command's exit status as the shell reports it (128 + signal when a
  // signal ended it), or nothing if it is still running after the timeout.
  std::optional<int> waitForExit(std::chrono::milliseconds timeout = 5s);
  std::optional<int> exitStatus() const;

  std::string screenDump() const;

 private:
  ToolResult tmux(std::vector<std::string> arguments) const;
  std::string display(const std::string& format) const;

  std::string socket_;
  trevanox::testing::TempDir scratch_;  // holds the status file
  std::string socketPath_;
  bool closed_ = false;
  std::string statusFile_;
  int width_;
  int height_;
};

}  // namespace trevanox::e2e
