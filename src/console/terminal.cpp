#include "console/terminal.hpp"

#define NCURSES_WIDECHAR 1
#include <curses.h>
#include <term.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>
#include <string_view>
#include <vector>

#include "console/code_page.hpp"

namespace trevanox {

namespace {

constexpr std::array<int, 4> kSignals = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};

// A signal handler gets no context, so what it needs to give the terminal
// back has to be static. It is the only static state: filled once the
// terminal is taken over, cleared when it is given back, and read only by
// the handler. Plain arrays, because the handler may only make
// async-signal-safe calls.
struct SignalRestore {
  volatile std::sig_atomic_t armed = 0;
  volatile std::sig_atomic_t shapeChanged = 0;
  int inputFd = -1;
  int outputFd = -1;
  termios saved{};
  char reset[512] = {};
  std::size_t resetLength = 0;
  char shapeReset[64] = {};
  std::size_t shapeResetLength = 0;
};
SignalRestore gSignalRestore;

void writeAll(int fd, const char* data, std::size_t length) {
  while (length > 0) {
    const ssize_t n = ::write(fd, data, length);
    if (n < 0) {
      if (errno == EINTR) {
        continue;
      }
      return;  // a hung-up terminal: nothing more can be done
    }
    data += n;
    length -= static_cast<std::size_t>(n);
  }
}

extern "C" void restoreTerminalAndExit(int signalNumber) {
  const SignalRestore& r = gSignalRestore;
  if (r.armed) {
    if (r.shapeChanged) {
      writeAll(r.outputFd, r.shapeReset, r.shapeResetLength);
    }
    writeAll(r.outputFd, r.reset, r.resetLength);
    // TCSANOW: a terminal whose output is stuck must not keep us here.
    ::tcsetattr(r.inputFd, TCSANOW, &r.saved);
  }
  ::_exit(128 + signalNumber);
}

// Padding ("$<5>") is dropped: these strings go out with write(), not
// tputs().
std::string withoutPadding(std::string_view text) {
  std::string out;
  while (!text.empty()) {
    if (text.starts_with("$<")) {
      const std::size_t end = text.find('>');
      if (end != std::string_view::npos) {
        text.remove_prefix(end + 1);
        continue;
      }
    }
    out.push_back(text.front());
    text.remove_prefix(1);
  }
  return out;
}

const char* terminfoString(const char* name) {
  const char* value = tigetstr(name);
  return value == reinterpret_cast<const char*>(-1) ? nullptr : value;
}

// A terminfo string, or empty when the terminal lacks it.
std::string capability(const char* name) {
  const char* value = terminfoString(name);
  return value != nullptr ? withoutPadding(value) : std::string();
}

std::string withParameter(const char* name, int parameter) {
  const char* value = terminfoString(name);
  const char* expanded = value != nullptr ? tiparm(value, parameter) : nullptr;
  return expanded != nullptr ? withoutPadding(expanded) : std::string();
}

// Curses colour for each PC colour 0-7: the two number them differently
// (the PC's 1 blue and 4 red, 3 cyan and 6 brown trade places).
constexpr std::array<short, 8> kCursesColor = {COLOR_BLACK,  COLOR_BLUE, COLOR_GREEN,
                                               COLOR_CYAN,   COLOR_RED,  COLOR_MAGENTA,
                                               COLOR_YELLOW, COLOR_WHITE};

constexpr int kMaxErrorsInARow = 1000;

}  // namespace

struct Terminal::State {
  SCREEN* screen = nullptr;
  std::array<struct sigaction, kSignals.size()> previousHandlers{};

  bool colors = false;
  bool sixteenColors = false;
  std::array<short, 16 * 8> pairs{};  // pair per (foreground 0-15, background); 0 unset
  short nextPair = 1;

  std::string setShapeThin;
  std::string setShapeTall;
  std::string setShapeTerminal;
  CursorShape shownShape = CursorShape::Terminal;

  // What the terminal shows: the model's cells as of the last show.
  std::vector<Cell> shown;
  int shownRows = 0;
  int shownColumns = 0;

  int eraseKey = 127;

  // Normally the Terminal's destructor has ended curses already; this is
  // for a constructor that failed half-way.
  ~State() {
    if (screen != nullptr) {
      endwin();
      delscreen(screen);
    }
  }

  attr_t attributesFor(CellAttribute attribute, short& pair);
  void sendShape(CursorShape shape);
};

attr_t Terminal::State::attributesFor(CellAttribute attribute, short& pair) {
  const int foreground = attribute & 0x0F;
  const int background = (attribute >> 4) & 0x07;
  attr_t attrs = A_NORMAL;
  if (attribute & 0x80) {
    attrs |= A_BLINK;
  }
  pair = 0;
  if (!colors) {
    if (background != 0) {
      attrs |= A_REVERSE;
    }
    if (foreground >= 8) {
      attrs |= A_BOLD;
    }
    return attrs;
  }
  int key = foreground & 7;
  if (foreground >= 8) {
    if (sixteenColors) {
      key = foreground;
    } else {
      attrs |= A_BOLD;
    }
  }
  short& slot = pairs[static_cast<std::size_t>(key * 8 + background)];
  if (slot == 0 && nextPair < COLOR_PAIRS) {
    const short fg = static_cast<short>(kCursesColor[key & 7] + (key >= 8 ? 8 : 0));
    if (init_pair(nextPair, fg, kCursesColor[background]) == OK) {
      slot = nextPair++;
    }
  }
  pair = slot;  // 0 when the terminal ran out of pairs: its default colours
  return attrs;
}

void Terminal::State::sendShape(CursorShape shape) {
  if (shape == shownShape) {
    return;
  }
  const std::string& sequence = shape == CursorShape::Thin   ? setShapeThin
                                : shape == CursorShape::Tall ? setShapeTall
                                                             : setShapeTerminal;
  shownShape = shape;
  if (sequence.empty()) {
    return;
  }
  // Written straight to the terminal after doupdate() has flushed curses's
  // own output, so the two cannot be reordered.
  writeAll(STDOUT_FILENO, sequence.data(), sequence.size());
  gSignalRestore.shapeChanged = 1;
}

Terminal::Terminal() : state_(std::make_unique<State>()) {
  if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO)) {
    throw TerminalUnavailable("standard input and output must be a terminal");
  }
  if (gSignalRestore.armed) {
    throw TerminalUnavailable("the terminal is already in use");
  }
  termios saved{};
  if (::tcgetattr(STDIN_FILENO, &saved) != 0) {
    throw TerminalUnavailable(std::string("cannot read the terminal's settings: ") +
                              std::strerror(errno));
  }
  for (std::size_t i = 0; i < kSignals.size(); ++i) {
    sigaction(kSignals[i], nullptr, &state_->previousHandlers[i]);
  }

  state_->screen = newterm(nullptr, stdout, stdin);
  if (state_->screen == nullptr) {
    const char* term = std::getenv("TERM");
    throw TerminalUnavailable(std::string("cannot use the terminal type $TERM=") +
                              (term != nullptr && *term != '\0' ? term : "(unset)"));
  }
  set_term(state_->screen);
  if (capability("cup").empty()) {
    const char* term = std::getenv("TERM");
    throw TerminalUnavailable(std::string("the terminal type $TERM=") +
                              (term != nullptr ? term : "") + " cannot place the cursor");
  }
  raw();  // Ctrl-C is a key, not a signal
  noecho();
  nonl();  // Enter arrives as 13
  keypad(stdscr, TRUE);
  meta(stdscr, TRUE);
  intrflush(stdscr, FALSE);
  set_escdelay(25);  // Esc on its own is taken at once
  if (has_colors()) {
    start_color();
    state_->colors = true;
    state_->sixteenColors = COLORS >= 16;
  }
  const char eraseChar = erasechar();
  if (eraseChar > 0) {
    state_->eraseKey = static_cast<unsigned char>(eraseChar);
  }

  // DECSCUSR: 3 blinking underline, 1 blinking block, like the PC's cursor.
  state_->setShapeThin = withParameter("Ss", 3);
  state_->setShapeTall = withParameter("Ss", 1);
  // Style 0 is the user's own configured cursor; some entries' "Se" forces
  // a steady block instead, so it is used only when Ss is missing.
  state_->setShapeTerminal = withParameter("Ss", 0);
  if (state_->setShapeTerminal.empty()) {
    state_->setShapeTerminal = capability("Se");
  }

  // What the signal path writes: the same as the destructor gets done
  // through curses.
  SignalRestore& r = gSignalRestore;
  r.inputFd = STDIN_FILENO;
  r.outputFd = STDOUT_FILENO;
  r.saved = saved;
  const std::string reset =
      capability("cnorm") + capability("sgr0") + capability("rmcup") + capability("rmkx");
  r.resetLength = std::min(reset.size(), sizeof r.reset);
  std::memcpy(r.reset, reset.data(), r.resetLength);
  r.shapeResetLength = std::min(state_->setShapeTerminal.size(), sizeof r.shapeReset);
  std::memcpy(r.shapeReset, state_->setShapeTerminal.data(), r.shapeResetLength);
  r.shapeChanged = 0;
  r.armed = 1;

  struct sigaction action {};
  action.sa_handler = restoreTerminalAndExit;
  sigfillset(&action.sa_mask);
  for (std::size_t i = 0; i < kSignals.size(); ++i) {
    // A signal the caller ignores (nohup, a background job) stays ignored.
    if (state_->previousHandlers[i].sa_handler != SIG_IGN) {
      sigaction(kSignals[i], &action, nullptr);
    }
  }
}

Terminal::~Terminal() {
  State& s = *state_;
  s.sendShape(CursorShape::Terminal);
  curs_set(1);
  attrset(A_NORMAL);
  endwin();
  delscreen(s.screen);
  s.screen = nullptr;
  // Our handlers stay until the terminal is back, so a signal in between
  // still restores it.
  for (std::size_t i = 0; i < kSignals.size(); ++i) {
    sigaction(kSignals[i], &s.previousHandlers[i], nullptr);
  }
  gSignalRestore = SignalRestore{};
}

int Terminal::rows() const { return LINES; }

void Terminal::refresh() { show(false); }

void Terminal::show(bool full) {
  State& s = *state_;
  if (screen_ == nullptr) {
    return;
  }
  const TextScreen& model = *screen_;
  const CursorState& cursor = model.cursor();
  if (!cursor.visible) {
    curs_set(0);
  }

  const int visibleRows = std::min(LINES, model.rowCount());
  const int visibleColumns = std::min(COLS, TextScreen::kColumns);
  const std::size_t cellCount = static_cast<std::size_t>(model.rowCount()) * TextScreen::kColumns;
  if (s.shown.size() != cellCount || s.shownRows != visibleRows ||
      s.shownColumns != visibleColumns) {
    full = true;
  }
  if (full) {
    werase(stdscr);
    s.shown.assign(cellCount, Cell{});
    s.shownRows = visibleRows;
    s.shownColumns = visibleColumns;
  }

  for (int row = 0; row < visibleRows; ++row) {
    for (int column = 0; column < visibleColumns; ++column) {
      const Cell& cell = model.cell(row + 1, column + 1);
      Cell& was = s.shown[static_cast<std::size_t>(row) * TextScreen::kColumns + column];
      if (!full && cell == was) {
        continue;
      }
      was = cell;
      wchar_t glyph[2] = {static_cast<wchar_t>(cp437ToUnicode(cell.ch)), L'\0'};
      // A locale that cannot show the glyph gets a stand-in, not a gap.
      if (::wcwidth(glyph[0]) != 1) {
        glyph[0] = L'?';
      }
      short pair = 0;
      const attr_t attrs = s.attributesFor(cell.attribute, pair);
      cchar_t c{};
      setcchar(&c, glyph, attrs, pair, nullptr);
      mvwadd_wch(stdscr, row, column, &c);
    }
  }

  if (cursor.visible) {
    wmove(stdscr, std::clamp(cursor.row, 0, std::max(LINES - 1, 0)),
          std::clamp(cursor.column, 0, std::max(COLS - 1, 0)));
  }
  if (full) {
    clearok(curscr, TRUE);
  }
  wnoutrefresh(stdscr);
  doupdate();
  if (cursor.visible) {
    curs_set(1);
    s.sendShape(cursor.shape);
  }
}

KeyCode Terminal::readKey() {
  show(false);
  int errorsInARow = 0;
  for (;;) {
    wint_t ch = 0;
    errno = 0;
    const int kind = wget_wch(stdscr, &ch);
    if (kind == ERR) {
      // EINTR: a signal that ends nothing; EILSEQ: a byte sequence that is
      // no character. Anything else (end of input, EIO after a hang-up)
      // means the terminal is gone.
      const bool transient = errno == EINTR || errno == EILSEQ;
      if (!transient || ++errorsInARow >= kMaxErrorsInARow) {
        throw TerminalLost("the terminal stopped giving input");
      }
      continue;
    }
    errorsInARow = 0;
    if (kind == KEY_CODE_YES) {
      switch (ch) {
        case KEY_RESIZE:
          show(true);
          continue;
        case KEY_HOME:
        case KEY_A1:
          return keys::kHome;
        case KEY_UP:
          return keys::kUp;
        case KEY_PPAGE:
        case KEY_A3:
          return keys::kPgUp;
        case KEY_LEFT:
          return keys::kLeft;
        case KEY_RIGHT:
          return keys::kRight;
        case KEY_END:
        case KEY_C1:
          return keys::kEnd;
        case KEY_DOWN:
          return keys::kDown;
        case KEY_NPAGE:
        case KEY_C3:
          return keys::kPgDn;
        case KEY_IC:
          return keys::kIns;
        case KEY_DC:
          return keys::kDel;
        case KEY_F(11):
          return keys::kF11;
        case KEY_F(12):
          return keys::kF12;
        case KEY_ENTER:
          return keys::kEnter;
        case KEY_BACKSPACE:
          return keys::kBackspace;
        default:
          if (ch >= KEY_F(1) && ch <= KEY_F(10)) {
            return static_cast<KeyCode>(keys::kF1 - static_cast<int>(ch - KEY_F(1)));
          }
          return keys::kOtherExtended;
      }
    }
    if (static_cast<int>(ch) == state_->eraseKey) {
      return keys::kBackspace;
    }
    if (ch == 0) {
      continue;  // Ctrl-Space: no key of the PC's
    }
    if (ch < 0x80) {
      return static_cast<KeyCode>(ch);
    }
    if (const auto byte = unicodeToCp437(static_cast<char32_t>(ch))) {
      return static_cast<KeyCode>(*byte);
    }
    // A character code page 437 lacks cannot be typed here.
  }
}

}  // namespace trevanox
