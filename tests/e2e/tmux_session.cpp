/*
 * Runs the program under test in a detached tmux session on a private server, types into it, and
 * reads its screen back as text, styled cells or cursor position. Almost all of this goes through
 * tmux(), which starts one short-lived tmux client by way of runTool() and collects its output.
 * The constructor builds the pane and a small shell wrapper that leaves the command's exit status
 * in a scratch file, which exitStatus() polls without asking tmux. The waiting calls look at the
 * screen again and again until it matches or time runs out. Rows and columns are counted from 1 at
 * the interface, and width_ and height_ must follow the pane's real size because the captures are
 * shaped by them.
 */
#include "e2e/tmux_session.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace trevanox::e2e {

// A variable that is set but empty counts as unset, so the built binary is used then too.
const char* binaryUnderTest() {
  const char* chosen = std::getenv("TREVANOX_BINARY_UNDER_TEST");
  return chosen != nullptr && chosen[0] != '\0' ? chosen : TREVANOX_BUILT_BINARY;
}

namespace {

// Pause between two looks at the screen or at the status file.
constexpr auto kPoll = 20ms;
// Long enough that a program with a short escape delay takes an Escape on
// its own, not as the start of the next key's sequence.
constexpr auto kAfterEscape = 250ms;
// The program's quiet time before a last question, with room for a
// machine under load.
constexpr auto kQuietPrompt = 900ms;

// Follows the shell's convention for signals: a tool killed by SIGKILL (9) gives 137. A status
// that is neither an exit nor a death by signal gives -1.
int statusOf(int waitStatus) {
  if (WIFEXITED(waitStatus)) {
    return WEXITSTATUS(waitStatus);
  }
  if (WIFSIGNALED(waitStatus)) {
    return 128 + WTERMSIG(waitStatus);
  }
  return -1;
}

// The test's own environment minus what would make tmux think it is nested.
std::vector<std::string> toolEnvironment() {
  std::vector<std::string> out;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string_view entry(*e);
    // The "=" belongs to the prefix, so other variables that merely begin with TMUX, such as
    // TMUX_TMPDIR, are passed on.
    if (entry.starts_with("TMUX=") || entry.starts_with("TMUX_PANE=")) {
      continue;
    }
    out.emplace_back(entry);
  }
  return out;
}

// Builds the null-terminated array that posix_spawnp expects. The pointers lead into the strings'
// own buffers, so the vector must outlive the result and must not be changed meanwhile.
std::vector<char*> pointers(std::vector<std::string>& strings) {
  std::vector<char*> out;
  for (auto& s : strings) {
    out.push_back(s.data());
  }
  out.push_back(nullptr);
  return out;
}

// Blank lines are kept, so an index still stands for a screen row; a final newline adds no extra
// line.
std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  std::istringstream in(text);
  while (std::getline(in, line)) {
    lines.push_back(line);
  }
  return lines;
}

// Splits UTF-8 text into characters; a stray byte counts as one.
std::vector<std::string> characters(std::string_view text) {
  std::vector<std::string> out;
  std::size_t i = 0;
  while (i < text.size()) {
    // Only the lead byte decides the length: 0xE7 starts a character of 3 bytes. Continuation
    // bytes are not checked.
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length = lead < 0x80    ? 1
                         : lead >= 0xF0 ? 4
                         : lead >= 0xE0 ? 3
                         : lead >= 0xC0 ? 2
                                        : 1;
    // A sequence cut off at the end of the text yields the bytes that are left instead of reading
    // past them.
    length = std::min(length, text.size() - i);
    out.emplace_back(text.substr(i, length));
    i += length;
  }
  return out;
}

// Applies one SGR parameter list to the running style: "1;31" sets bold and foreground 1 and
// leaves the rest as it was. Codes not listed here are ignored. Each piece must be empty or a
// number, since std::stoi throws on anything else.
void applySgr(std::string_view parameters, CellStyle& style) {
  std::vector<int> codes;
  std::size_t start = 0;
  // The test is <=, not <, so that an empty list still gives one empty piece. That piece becomes
  // code 0, a full reset, which is what a bare "ESC [ m" means.
  while (start <= parameters.size()) {
    const std::size_t end = std::min(parameters.find_first_of(";:", start), parameters.size());
    const std::string_view piece = parameters.substr(start, end - start);
    codes.push_back(piece.empty() ? 0 : std::stoi(std::string(piece)));
    start = end + 1;
  }
  for (std::size_t i = 0; i < codes.size(); ++i) {
    const int code = codes[i];
    if (code == 0) {
      style = CellStyle{};
    } else if (code == 1) {
      style.bold = true;
    } else if (code == 5 || code == 6) {
      style.blink = true;
    } else if (code == 7) {
      style.reverse = true;
    } else if (code == 22) {
      style.bold = false;
    } else if (code == 25) {
      style.blink = false;
    } else if (code == 27) {
      style.reverse = false;
    } else if (code >= 30 && code <= 37) {
      style.foreground = code - 30;
    } else if (code == 39) {
      style.foreground = -1;
    } else if (code >= 40 && code <= 47) {
      style.background = code - 40;
    } else if (code == 49) {
      style.background = -1;
    } else if (code >= 90 && code <= 97) {
      // The bright colours follow the eight normal ones: 91 becomes 9, in the same numbering that
      // 38;5;n uses.
      style.foreground = code - 90 + 8;
    } else if (code >= 100 && code <= 107) {
      style.background = code - 100 + 8;
    } else if ((code == 38 || code == 48) && i + 2 < codes.size() && codes[i + 1] == 5) {
      (code == 38 ? style.foreground : style.background) = codes[i + 2];
      // Steps over the 5 and the colour index. Otherwise the 5 in "38;5;1" would turn on blink and
      // the 1 would turn on bold.
      i += 2;
    } else if ((code == 38 || code == 48) && i + 4 < codes.size() && codes[i + 1] == 2) {
      i += 4;  // direct colour: not used by the program
    }
  }
}

}  // namespace

// A child inherits the signal mask, and ignored signals stay ignored across exec. These attributes
// give it an empty mask and default handling, whatever the test process has set up.
CleanSpawnAttributes::CleanSpawnAttributes() {
  posix_spawnattr_init(&attributes_);
  sigset_t none;
  sigemptyset(&none);
  sigset_t all;
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attributes_, &none);
  posix_spawnattr_setsigdefault(&attributes_, &all);
  // Without these flags posix_spawn disregards both signal sets.
  posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
}

CleanSpawnAttributes::~CleanSpawnAttributes() { posix_spawnattr_destroy(&attributes_); }

// Runs a tool to its end and returns its standard output and status. The argument list must not be
// empty, as its first entry is the program, looked up in PATH. A tool that fails is reported by
// its status; only a failed pipe or a failed start throws.
ToolResult runTool(const std::vector<std::string>& argv) {
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) {
    throw std::runtime_error("pipe failed");
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  // Only standard output goes to the pipe; standard error stays the one inherited from the test.
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
  posix_spawn_file_actions_addclose(&actions, pipeFds[1]);

  // The copies give posix_spawnp the writable strings its signature asks for, and they must live
  // until the call returns.
  std::vector<std::string> args = argv;
  std::vector<std::string> env = toolEnvironment();
  auto argp = pointers(args);
  auto envp = pointers(env);
  const CleanSpawnAttributes attributes;
  pid_t pid = 0;
  const int spawned =
      posix_spawnp(&pid, argp[0], &actions, attributes.get(), argp.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeFds[1]);
  if (spawned != 0) {
    ::close(pipeFds[0]);
    // posix_spawnp returns the error number itself, so the message is made from that and not from
    // errno.
    throw std::runtime_error("cannot start " + argv[0] + ": " + std::strerror(spawned));
  }
  ToolResult result;
  char buffer[4096];
  // Reading ends when no process holds the write end any more, which is why the parent closed its
  // own copy first. The output is drained before waitpid because a tool that filled the pipe would
  // otherwise block and never exit.
  for (;;) {
    const ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      break;
    }
    result.output.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(pipeFds[0]);
  int waitStatus = 0;
  while (::waitpid(pid, &waitStatus, 0) < 0 && errno == EINTR) {
  }
  result.status = statusOf(waitStatus);
  return result;
}

TmuxSession::TmuxSession(const std::string& command, const SessionOptions& options)
    : width_(options.width), height_(options.height) {
  static std::atomic<int> sessions{0};
  // The process id separates test processes running at the same time, the counter separates
  // sessions within one, so each session has a server of its own.
  socket_ = "trevanox-e2e-" + std::to_string(::getpid()) + "-" + std::to_string(sessions++);
  statusFile_ = scratch_.file("status");

  // The pane gets exactly this environment; tmux sets nothing else in it
  // that the program would read.
  std::map<std::string, std::string> environment = {
      {"PATH", "/usr/local/bin:/usr/bin:/bin"},
      {"LANG", "C.UTF-8"},
      {"TERM", "tmux-256color"},
      {"HOME", options.workingDirectory},
  };
  // The caller's entries replace the defaults: a TERM of xterm-256color takes the place of
  // tmux-256color.
  for (const auto& [name, value] : options.environment) {
    environment[name] = value;
  }
  // One tmux call holds all the commands, each ";" being an argument of its own. The options come
  // before new-session so that they already hold for its pane; with the status line off, every row
  // belongs to the program.
  std::vector<std::string> arguments = {"set-option",
                                        "-g",
                                        "default-terminal",
                                        "tmux-256color",
                                        ";",
                                        "set-option",
                                        "-g",
                                        "remain-on-exit",
                                        "on",
                                        ";",
                                        "set-option",
                                        "-g",
                                        "status",
                                        "off",
                                        ";",
                                        "new-session",
                                        "-d",
                                        "-s",
                                        "e2e",
                                        "-x",
                                        std::to_string(width_),
                                        "-y",
                                        std::to_string(height_),
                                        "-c",
                                        options.workingDirectory,
                                        "--",
                                        "/usr/bin/env",
                                        "-i"};
  // env reads its NAME=value arguments before the command, so these must come ahead of /bin/sh.
  for (const auto& [name, value] : environment) {
    arguments.push_back(name + "=" + value);
  }
  // The pane outlives the command: a dead pane would scroll its screen up
  // a line for tmux's notice and lose the cursor. The status goes to a file.
  arguments.insert(arguments.end(),
                   {"/bin/sh", "-c",
                    "/bin/sh -c \"$1\"; echo \"$?\" >\"$2.new\"; mv \"$2.new\" \"$2\"; "
                    "exec sleep 100000",
                    "run", command, statusFile_});
  // In the script above "run" is $0, the command $1 and the status file $2. The status is written
  // under another name and then renamed, so exitStatus() finds either no file or a complete one.
  const ToolResult started = tmux(arguments);
  if (started.status != 0) {
    throw std::runtime_error("tmux did not start: " + started.output);
  }
}

TmuxSession::~TmuxSession() {
  if (!closed_) {
    // The path has to be asked for while the server still answers, so this comes before
    // kill-server. After closeTerminal() there is no server left to ask, hence the test of
    // closed_.
    const std::string socketPath = display("#{socket_path}");
    tmux({"kill-server"});
    if (!socketPath.empty()) {
      ::unlink(socketPath.c_str());
    }
  }
}

// Each call names this session's socket and replaces the user's configuration with an empty one,
// so neither a running tmux nor personal settings affect the test.
ToolResult TmuxSession::tmux(std::vector<std::string> arguments) const {
  arguments.insert(arguments.begin(), {"tmux", "-L", socket_, "-f", "/dev/null"});
  return runTool(arguments);
}

std::string TmuxSession::display(const std::string& format) const {
  std::string out = tmux({"display-message", "-p", "-t", "e2e", format}).output;
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) {
    out.pop_back();
  }
  return out;
}

// With -l the text is typed as it stands, so "Enter" would be five letters; "--" lets it begin
// with a dash. Named keys go through sendKey().
void TmuxSession::sendKeys(std::string_view literal) {
  tmux({"send-keys", "-t", "e2e", "-l", "--", std::string(literal)});
}

// Takes hexadecimal bytes separated by blanks: "1b 5b 41" sends three bytes.
void TmuxSession::sendHexBytes(std::string_view hexBytes) {
  std::vector<std::string> arguments = {"send-keys", "-t", "e2e", "-H"};
  std::istringstream bytes{std::string(hexBytes)};
  for (std::string byte; bytes >> byte;) {
    arguments.push_back(byte);
  }
  tmux(arguments);
}

void TmuxSession::sendKey(std::string_view keyName) {
  tmux({"send-keys", "-t", "e2e", std::string(keyName)});
  if (keyName == "Escape") {
    std::this_thread::sleep_for(kAfterEscape);
  }
}

std::vector<std::string> TmuxSession::capture() const {
  auto lines = splitLines(tmux({"capture-pane", "-p", "-t", "e2e"}).output);
  // Makes up one entry for each row of the pane, so indexes from 0 to height_ - 1 can be used even
  // when the output is shorter.
  lines.resize(static_cast<std::size_t>(height_));
  for (auto& line : lines) {
    // Trailing blanks are dropped so that rows compare equal however many tmux reports; textAt()
    // supplies them again.
    while (!line.empty() && line.back() == ' ') {
      line.pop_back();
    }
  }
  return lines;
}

// Blanks at the row's end are kept here, since they may carry a background colour or reverse
// video.
std::vector<std::string> TmuxSession::captureEscapes() const {
  auto lines = splitLines(tmux({"capture-pane", "-p", "-e", "-t", "e2e"}).output);
  lines.resize(static_cast<std::size_t>(height_));
  return lines;
}

std::vector<std::vector<StyledCell>> TmuxSession::styledScreen() const {
  // tmux reports only changes of style, carried from one row to the next.
  std::vector<std::vector<StyledCell>> screen;
  CellStyle style;
  for (const std::string& line : captureEscapes()) {
    std::vector<StyledCell> row;
    std::size_t i = 0;
    while (i < line.size()) {
      if (line[i] == '\033' && i + 1 < line.size() && line[i + 1] == '[') {
        std::size_t end = i + 2;
        // A control sequence ends at its first byte from 0x40 to 0x7E. Only those ending in "m"
        // change the style; the others are skipped without making a cell. An unfinished one ends
        // the row.
        while (end < line.size() && !(line[end] >= 0x40 && line[end] <= 0x7E)) {
          ++end;
        }
        if (end < line.size() && line[end] == 'm') {
          applySgr(std::string_view(line).substr(i + 2, end - i - 2), style);
        }
        i = end + 1;
        continue;
      }
      if (line[i] == '\033') {
        ++i;  // another escape (a character set): no cell
        continue;
      }
      // Four bytes are enough for the longest UTF-8 character and spare splitting the whole rest
      // of the row for every cell.
      const auto cell = characters(std::string_view(line).substr(i, 4)).front();
      row.push_back(StyledCell{cell, style});
      i += cell.size();
    }
    // Trimmed trailing cells: blanks of the terminal's default style.
    row.resize(static_cast<std::size_t>(width_), StyledCell{" ", CellStyle{}});
    screen.push_back(std::move(row));
  }
  return screen;
}

// Always returns length characters: places outside the screen or past a trimmed row's end read as
// blanks. Expecting "VANDYKE   " therefore also checks that nothing is left over behind the name.
// Positions count characters, so a wide character counts once although it fills two columns.
std::string TmuxSession::textAt(const std::vector<std::string>& screen, int row, int column,
                                int length) {
  std::vector<std::string> cells;
  if (row >= 1 && row <= static_cast<int>(screen.size())) {
    cells = characters(screen[static_cast<std::size_t>(row - 1)]);
  }
  std::string out;
  for (int i = 0; i < length; ++i) {
    const int index = column - 1 + i;
    out += index >= 0 && index < static_cast<int>(cells.size())
               ? cells[static_cast<std::size_t>(index)]
               : std::string(" ");
  }
  return out;
}

CursorInfo TmuxSession::cursor() const {
  std::istringstream in(display("#{cursor_flag} #{cursor_x} #{cursor_y}"));
  int flag = 0;
  CursorInfo info;
  in >> flag >> info.column >> info.row;
  info.visible = flag == 1;
  // tmux counts from 0, textAt() from 1.
  ++info.column;
  ++info.row;
  return info;
}

int TmuxSession::panePid() const { return std::stoi(display("#{pane_pid}")); }

bool processRunning(int pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) {
    return false;
  }
  // The line reads like "123 (name) S 1 ...". The name may itself hold a parenthesis and a blank,
  // so the last ") " is the one that ends it; the state letter follows. A zombie counts as not
  // running.
  const std::size_t close = line.rfind(") ");
  return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z' &&
         line[close + 2] != 'X';
}

// Takes the terminal away from the running program by killing the tmux server outright. The socket
// path and process id must be fetched first, as nothing answers afterwards.
void TmuxSession::closeTerminal() {
  const std::string socketPath = display("#{socket_path}");
  const pid_t server = static_cast<pid_t>(std::stoi(display("#{pid}")));
  // Tells the destructor that the server and its socket are dealt with here.
  closed_ = true;
  ::kill(server, SIGKILL);
  // Wait until the server is gone (or a zombie nobody reaps), so its
  // terminal has been hung up.
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  while (processRunning(server) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (!socketPath.empty()) {
    ::unlink(socketPath.c_str());
  }
}

void TmuxSession::resize(int width, int height) {
  tmux({"resize-window", "-t", "e2e", "-x", std::to_string(width), "-y", std::to_string(height)});
  // capture() and styledScreen() cut and pad to these, so they must change together with the
  // window.
  width_ = width;
  height_ = height;
}

std::string TmuxSession::screenDump() const {
  std::string out;
  int number = 1;
  for (const std::string& line : capture()) {
    char prefix[16];
    std::snprintf(prefix, sizeof prefix, "%2d|", number++);
    out += prefix + line + "\n";
  }
  const CursorInfo c = cursor();
  out += "cursor " + std::string(c.visible ? "visible" : "hidden") + " at (" +
         std::to_string(c.row) + "," + std::to_string(c.column) + ")\n";
  return out;
}

// The screen is tested before the clock, so even a timeout of zero gets one look. Running out of
// time records a test failure that does not end the test; a caller that cannot go on must assert
// on the result. The dump in the message is a new capture and may be later than the one last
// tested.
bool TmuxSession::waitFor(const std::function<bool(const std::vector<std::string>&)>& ready,
                          std::string_view description, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (ready(capture())) {
      return true;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      ADD_FAILURE() << "timed out waiting for " << description << "; the screen:\n" << screenDump();
      return false;
    }
    std::this_thread::sleep_for(kPoll);
  }
}

// The text must stand within a single row, and blanks at its end match only if something follows
// them there.
bool TmuxSession::waitForText(std::string_view text, std::chrono::milliseconds timeout) {
  return waitFor(
      [&](const std::vector<std::string>& screen) {
        for (const auto& line : screen) {
          if (line.find(text) != std::string::npos) {
            return true;
          }
        }
        return false;
      },
      "\"" + std::string(text) + "\"", timeout);
}

bool TmuxSession::waitForTextAt(std::string_view text, int row, int column,
                                std::chrono::milliseconds timeout) {
  // Counted in characters, not bytes: five Cyrillic letters are 10 bytes but take 5 places in the
  // row.
  const int length = static_cast<int>(characters(text).size());
  return waitFor(
      [&](const std::vector<std::string>& screen) {
        return textAt(screen, row, column, length) == text;
      },
      "\"" + std::string(text) + "\" at (" + std::to_string(row) + "," + std::to_string(column) +
          ")",
      timeout);
}

bool TmuxSession::waitForQuietPrompt(std::string_view text, int row, int column,
                                     std::chrono::milliseconds timeout) {
  if (!waitForTextAt(text, row, column, timeout)) {
    return false;
  }
  // The pause begins once the text is on the screen and is not part of the timeout, so a
  // successful call takes at least this long.
  std::this_thread::sleep_for(kQuietPrompt);
  return true;
}

// Empty until the command has ended and the wrapper has put its status file in place.
std::optional<int> TmuxSession::exitStatus() const {
  std::ifstream in(statusFile_);
  int status = 0;
  if (in >> status) {
    return status;
  }
  return std::nullopt;
}

// Unlike waitFor(), running out of time records no test failure; the caller has to look at the
// empty result.
std::optional<int> TmuxSession::waitForExit(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (auto status = exitStatus()) {
      return status;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      return std::nullopt;
    }
    std::this_thread::sleep_for(kPoll);
  }
}

}  // namespace trevanox::e2e
