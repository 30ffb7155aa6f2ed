#include "console/terminal.hpp"

#define NCURSES_WIDECHAR 1
#include <curses.h>
#include <langinfo.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <term.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/character_row.hpp"
#include "console/fatal_signals.hpp"
#include "console/key_decoder.hpp"
#include "console/quote_name.hpp"
#include "console/size_notice.hpp"
#include "text/code_page.hpp"

namespace trevanox {

namespace {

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

// How long a lone ESC waits for a next byte before it is Esc: long enough
// for the rest of a key's sequence over a slow link (ssh).
constexpr std::chrono::milliseconds kEscapeDelay{100};
// Once ESC [ or ESC O (or a string or paste) has come, the rest surely
// follows, so it is waited for longer, as curses' ESCDELAY does.
constexpr std::chrono::milliseconds kSequenceDelay{500};

// What nextInput() gives when the escape delay passed with no byte, and
// when the program was continued after a stop.
constexpr int kSilence = -1;
constexpr int kResumed = -2;

// Modes asked of the terminal, each saved first (XTSAVE) and put back at
// the end (XTRESTORE, after resetting it for terminals without that):
// Alt sends ESC and the key rather than setting the 8th bit, and a paste
// comes bracketed, so that it is text and not keys.
constexpr std::string_view kModesOn = "\x1b[?1036s\x1b[?1036h\x1b[?2004s\x1b[?2004h";
constexpr std::string_view kModesOff = "\x1b[?2004l\x1b[?2004r\x1b[?1036l\x1b[?1036r";

// The application keypad's strings (ESC O and a letter): the keypad's
// digits and signs, whatever a terminal description names them.
bool isKeypadString(std::string_view value) {
  return value.size() == 3 && value[0] == '\x1b' && value[1] == 'O' &&
         std::string_view("jklmnopqrstuvwxyMX").find(value[2]) != std::string_view::npos;
}

// The terminal's own key strings, with the keys they are here. Shifted
// forms are the plain keys, as on the PC.
KeyDecoderSetup terminalKeySetup() {
  struct Named {
    const char* name;
    KeyCode key;
  };
  static constexpr Named kNamed[] = {
      {"kcuu1", keys::kUp},    {"kcud1", keys::kDown}, {"kcub1", keys::kLeft},
      {"kcuf1", keys::kRight}, {"khome", keys::kHome}, {"kend", keys::kEnd},
      {"kich1", keys::kIns},   {"kdch1", keys::kDel},  {"kpp", keys::kPgUp},
      {"knp", keys::kPgDn},    {"kent", keys::kEnter}, {"kcbt", keys::kShiftTab},
      {"kHOM", keys::kHome},   {"kEND", keys::kEnd},   {"kLFT", keys::kLeft},
      {"kRIT", keys::kRight},  {"kIC", keys::kIns},    {"kDC", keys::kDel},
      {"kPRV", keys::kPgUp},   {"kNXT", keys::kPgDn},  {"kf11", keys::kF11},
      {"kf12", keys::kF12},
  };
  KeyDecoderSetup setup;
  for (int n = 1; n <= 10; ++n) {
    const std::string name = "kf" + std::to_string(n);
    if (std::string value = capability(name.c_str()); !value.empty()) {
      setup.terminalKeys.emplace_back(std::move(value), static_cast<KeyCode>(keys::kF1 - (n - 1)));
    }
  }
  for (const Named& named : kNamed) {
    if (std::string value = capability(named.name); !value.empty() && !isKeypadString(value)) {
      setup.terminalKeys.emplace_back(std::move(value), named.key);
    }
  }
  const char eraseChar = erasechar();
  if (eraseChar > 0) {
    setup.eraseBytes.push_back(eraseChar);
  }
  if (const std::string backspace = capability("kbs"); backspace.size() == 1) {
    setup.eraseBytes += backspace;
  }
  // In an 8-bit locale each byte is the character the locale says it is.
  const std::string_view codeset = nl_langinfo(CODESET);
  if (codeset != "UTF-8") {
    std::array<std::int16_t, 128> table{};
    for (int b = 0x80; b <= 0xFF; ++b) {
      const char byte = static_cast<char>(b);
      std::mbstate_t state{};
      wchar_t ch = 0;
      std::optional<std::uint8_t> cp437;
      if (std::mbrtowc(&ch, &byte, 1, &state) == 1) {
        cp437 = unicodeToCp437(static_cast<char32_t>(ch));
      }
      table[static_cast<std::size_t>(b - 0x80)] = cp437 ? *cp437 : -1;
    }
    setup.singleByte = table;
  }
  return setup;
}

// Columns the locale gives a character, as the terminal will show it.
int terminalWidth(char32_t ch) {
  const int width = ::wcwidth(static_cast<wchar_t>(ch));
  return width == 1 || width == 2 ? width : 0;
}

}  // namespace

struct Terminal::State {
  SCREEN* screen = nullptr;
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
  std::vector<RowCharacters> shownCharacters;  // per row
  int shownRows = 0;
  int shownColumns = 0;

  KeyDecoder decoder;
  bool noticeShown = false;  // the terminal is too small: the size notice stands in for the screens

  // Normally the Terminal's destructor has ended curses already; this is
  // for a constructor that failed half-way.
  ~State() {
    if (screen != nullptr) {
      endwin();
      delscreen(screen);
    }
  }

  attr_t attributesFor(CellAttribute attribute, short& pair);
  void putGlyph(int row, int column, wchar_t glyph, CellAttribute attribute);
  void sendShape(CursorShape shape);
  int nextInput();
  void showNotice();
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

void Terminal::State::putGlyph(int row, int column, wchar_t glyph, CellAttribute attribute) {
  const wchar_t text[2] = {glyph, L'\0'};
  short pair = 0;
  const attr_t attrs = attributesFor(attribute, pair);
  cchar_t c{};
  setcchar(&c, text, attrs, pair, nullptr);
  mvwadd_wch(stdscr, row, column, &c);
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
  writeFully(STDOUT_FILENO, sequence.data(), sequence.size());
  noteCursorShapeChanged();
}

Terminal::Terminal() : state_(std::make_unique<State>()) {
  if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO)) {
    throw TerminalUnavailable("standard input and output must be a terminal");
  }
  if (terminalRestoreRegistered()) {
    throw TerminalUnavailable("the terminal is already in use");
  }
  termios saved{};
  if (::tcgetattr(STDIN_FILENO, &saved) != 0) {
    throw TerminalUnavailable(std::string("cannot read the terminal's settings: ") +
                              std::strerror(errno));
  }
  const char* const term = std::getenv("TERM");
  if (term == nullptr || *term == '\0') {
    throw TerminalUnavailable("no terminal type: TERM is not set");
  }
  const std::string termShown = quotedWord(term);
  // newterm installs handlers of its own.
  rememberEveryDisposition();
  // Asked of terminfo first: newterm leaks its half-made screen on a type
  // it does not know.
  int lookup = 0;
  if (setupterm(term, STDOUT_FILENO, &lookup) != OK) {
    throw TerminalUnavailable("unknown terminal type " + termShown);
  }
  del_curterm(cur_term);
  state_->screen = newterm(nullptr, stdout, stdin);
  if (state_->screen == nullptr) {
    throw TerminalUnavailable("unknown terminal type " + termShown);
  }
  set_term(state_->screen);
  if (capability("cup").empty()) {
    throw TerminalUnavailable("the terminal type " + termShown + " cannot place the cursor");
  }
  // Ctrl-C, Ctrl-\ and Ctrl-Z stay signals, taken by the terminal even
  // while a read blocks.
  cbreak();
  noecho();
  nonl();  // Enter arrives as 13
  // Keys are decoded here, not by curses: curses splits a sequence it does
  // not know into Esc and characters. The keypad stays in the mode it is
  // in, so its digits are digits; nor is 8-bit meta asked for (meta()),
  // which would make Alt keys characters.
  keypad(stdscr, FALSE);
  intrflush(stdscr, FALSE);
  termios programSettings{};
  if (::tcgetattr(STDIN_FILENO, &programSettings) == 0) {
    // Ctrl-S would freeze the screen with no sign of why.
    programSettings.c_iflag &= ~static_cast<tcflag_t>(IXON);
    ::tcsetattr(STDIN_FILENO, TCSANOW, &programSettings);
    def_prog_mode();
  }
  writeFully(STDOUT_FILENO, kModesOn.data(), kModesOn.size());
  state_->decoder = KeyDecoder(terminalKeySetup());
  if (has_colors()) {
    start_color();
    state_->colors = true;
    state_->sixteenColors = COLORS >= 16;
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

  // What a fatal signal writes: the same as the destructor gets done
  // through curses.
  // What a resume after Ctrl-Z writes: the screen and the modes again.
  registerTerminalRestore(
      STDIN_FILENO, STDOUT_FILENO, saved,
      capability("cnorm") + capability("sgr0") + capability("rmcup") + std::string(kModesOff),
      state_->setShapeTerminal, capability("smcup") + std::string(kModesOn), &programSettings);
}

Terminal::~Terminal() {
  // A resume in the middle would take the terminal again once it is back.
  sigset_t stopAndGo;
  sigset_t previous;
  sigemptyset(&stopAndGo);
  sigaddset(&stopAndGo, SIGTSTP);
  sigaddset(&stopAndGo, SIGCONT);
  pthread_sigmask(SIG_BLOCK, &stopAndGo, &previous);
  State& s = *state_;
  s.sendShape(CursorShape::Terminal);
  writeFully(STDOUT_FILENO, kModesOff.data(), kModesOff.size());
  curs_set(1);
  attrset(A_NORMAL);
  endwin();
  delscreen(s.screen);
  s.screen = nullptr;
  // Registered until the terminal is back, so a signal in between still
  // restores it.
  clearTerminalRestore();
  takeResumed();
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

int Terminal::rows() const { return LINES; }

void Terminal::refresh() { show(takeResumed()); }

void Terminal::redrawIfResumed() {
  if (takeResumed()) {
    show(true);
  }
}

void Terminal::show(bool full) {
  State& s = *state_;
  if (screen_ == nullptr) {
    return;
  }
  if (!screensFit(LINES, COLS)) {
    if (full || !s.noticeShown) {
      s.showNotice();
    }
    return;
  }
  if (s.noticeShown) {
    s.noticeShown = false;
    full = true;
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
    // The terminal may have been the shell's meanwhile (Ctrl-Z): its cursor
    // shown and its shape the user's.
    curs_set(1);
    s.shownShape = CursorShape::Terminal;
    if (!cursor.visible) {
      curs_set(0);
    }
    werase(stdscr);
    s.shown.assign(cellCount, Cell{});
    s.shownCharacters.assign(static_cast<std::size_t>(model.rowCount()), RowCharacters{});
    s.shownRows = visibleRows;
    s.shownColumns = visibleColumns;
  }

  for (int row = 0; row < visibleRows; ++row) {
    Cell* const was = &s.shown[static_cast<std::size_t>(row) * TextScreen::kColumns];
    const RowCharacters* const characters = model.rowCharacters(row + 1);
    const RowCharacters& shownCharacters = s.shownCharacters[static_cast<std::size_t>(row)];
    bool changed =
        full || (characters != nullptr ? *characters : RowCharacters{}) != shownCharacters;
    for (int column = 0; column < TextScreen::kColumns && !changed; ++column) {
      changed = model.cell(row + 1, column + 1) != was[column];
    }
    if (!changed) {
      continue;
    }
    // A changed row is drawn whole: a wide character covers two cells, and
    // what stood in either must go.
    const int cellsEnd =
        characters != nullptr ? std::min(characters->column - 1, visibleColumns) : visibleColumns;
    for (int column = 0; column < TextScreen::kColumns; ++column) {
      const Cell& cell = model.cell(row + 1, column + 1);
      was[column] = cell;
      if (column >= visibleColumns) {
        continue;
      }
      // The characters' part of the row is blanked in their colour first.
      const bool plain = column < cellsEnd;
      wchar_t glyph = plain ? static_cast<wchar_t>(cp437ToUnicode(cell.ch)) : L' ';
      // A locale that cannot show the glyph gets a stand-in, not a gap.
      if (::wcwidth(glyph) != 1) {
        glyph = L'?';
      }
      s.putGlyph(row, column, glyph, plain ? cell.attribute : characters->attribute);
    }
    s.shownCharacters[static_cast<std::size_t>(row)] =
        characters != nullptr ? *characters : RowCharacters{};
    if (characters != nullptr) {
      for (const PlacedCharacter& placed :
           layOutCharacters(characters->text, characters->column, terminalWidth)) {
        if (placed.column - 1 + placed.width <= visibleColumns) {
          s.putGlyph(row, placed.column - 1, static_cast<wchar_t>(placed.character),
                     characters->attribute);
        }
      }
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

void Terminal::State::showNotice() {
  werase(stdscr);
  const std::vector<std::string> notice = sizeNoticeLines(LINES, COLS);
  for (std::size_t i = 0; i < notice.size(); ++i) {
    mvwaddnstr(stdscr, static_cast<int>(i), 0, notice[i].c_str(),
               static_cast<int>(notice[i].size()));
  }
  curs_set(0);
  clearok(curscr, TRUE);
  wnoutrefresh(stdscr);
  doupdate();
  noticeShown = true;
}

// One byte of input or KEY_RESIZE; kSilence when the decoder holds bytes
// and the escape delay passes without another; kResumed after a stop.
int Terminal::State::nextInput() {
  using Clock = std::chrono::steady_clock;
  const bool held = decoder.waiting();
  const Clock::time_point deadline =
      Clock::now() + (decoder.midSequence() ? kSequenceDelay : kEscapeDelay);
  int errorsInARow = 0;
  for (;;) {
    int wait = -1;
    if (held) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
      if (left.count() <= 0) {
        return kSilence;
      }
      wait = static_cast<int>(left.count());
    }
    wtimeout(stdscr, wait);
    errno = 0;
    const int ch = wgetch(stdscr);
    if (ch != ERR) {
      return ch;
    }
    if (takeResumed()) {
      return kResumed;
    }
    // EINTR: a signal that ends nothing. Anything else while bytes are
    // held is the delay passing (input that ended shows at the next read);
    // else end of input or EIO after a hang-up: the terminal is gone.
    if (errno == EINTR && ++errorsInARow < kMaxErrorsInARow) {
      continue;
    }
    if (held && errno != EINTR) {
      return kSilence;
    }
    throw TerminalLost("the terminal stopped giving input");
  }
}

void Terminal::discardTypeAhead() {
  flushinp();
  state_->decoder.reset();
}

void Terminal::discardHeldKey() {
  show(takeResumed());
  // Bytes still waiting are the key held on, or pressed again, since.
  int pending = 0;
  const bool typedSince =
      (::ioctl(STDIN_FILENO, FIONREAD, &pending) == 0 && pending > 0) || state_->decoder.waiting();
  discardTypeAhead();
  repeats_.start(lastKey_, typedSince ? RepeatGuard::Clock::now() : lastKeyAt_);
}

KeyCode Terminal::readKey() {
  show(false);
  State& s = *state_;
  for (;;) {
    if (const auto key = s.decoder.nextKey()) {
      // While the screens do not fit nothing can be answered.
      if (s.noticeShown) {
        continue;
      }
      const auto now = RepeatGuard::Clock::now();
      if (!repeats_.take(*key, now)) {
        continue;  // the last answer's key, held or pressed again
      }
      lastPasted_ = s.decoder.lastKeyPasted();
      lastKey_ = *key;
      lastKeyAt_ = now;
      return *key;
    }
    const int input = s.nextInput();
    if (input == KEY_RESIZE || input == kResumed) {
      takeResumed();
      show(true);
    } else if (input == kSilence) {
      s.decoder.expire();
    } else if (input >= 0 && input <= 0xFF) {
      s.decoder.feed(static_cast<std::uint8_t>(input));
    }
  }
}

}  // namespace trevanox
