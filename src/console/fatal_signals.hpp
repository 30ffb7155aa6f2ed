#pragma once

#include <signal.h>
#include <termios.h>

#include <cstddef>
#include <string_view>

namespace trevanox {

// The signal state the program was started with (every disposition and
// the blocked mask), as the one to give back before another program takes
// this one's place. Taken by the first call of anything below when not
// taken before; main takes it first thing. The mask is read then, each
// disposition only before this program first reads or changes it. Taking
// it again (tests) forgets what was changed since.
void rememberInheritedSignals();

// Every disposition read now: before curses installs handlers of its own,
// which would otherwise pass for the inherited ones.
void rememberEveryDisposition();

// Every signal whose default action ends the program (all of them in the
// signal table but the ones that stop, continue or are ignored by default,
// and SIGKILL and SIGSTOP, which cannot be caught) first cleans up: it
// removes the list's unfinished file, if one is registered, and gives the
// terminal back, if one is registered. Then it is raised again with its
// default action, so the program ends by that very signal: a shell sees
// SIGINT (status 130) and stops a loop around the program. A crash signal
// (SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL) does the same from a stack of
// its own, with its core dump. Ctrl-Z (SIGTSTP) gives the terminal back,
// stops, and on SIGCONT takes the terminal again and asks for a redraw
// (takeResumed). Either registration installs the handlers, once; a signal
// the program was started with ignored (nohup, a background job) stays
// ignored. Both work with nothing registered, as on the command line.
void installFatalSignalHandlers();

// What the handler writes to give the terminal back: the reset strings
// (cursor shown, attributes off, modes put back, alternate screen left)
// and the settings to put back on inputFd. `setup` and `programSettings`
// are what a resume after Ctrl-Z writes and sets to take it again.
void registerTerminalRestore(int inputFd, int outputFd, const termios& saved,
                             std::string_view reset, std::string_view shapeReset,
                             std::string_view setup = {}, const termios* programSettings = nullptr);
// The cursor shape was changed, so the handler sends shapeReset as well.
void noteCursorShapeChanged();
void clearTerminalRestore();
bool terminalRestoreRegistered();

// True once after the program was continued (fg after Ctrl-Z, SIGCONT):
// the screen is to be drawn again in full.
bool takeResumed();

// The file a signal removes. False when the path does not fit the
// handler's buffer (no file of such a name can be created anyway).
bool registerUnfinishedFile(std::string_view path);
void clearUnfinishedFile();

// Every signal that would end the program held off while a file is created
// or renamed together with its registration, so that a signal never meets
// the one without the other.
class FatalSignalsHeld {
 public:
  FatalSignalsHeld();
  ~FatalSignalsHeld();
  FatalSignalsHeld(const FatalSignalsHeld&) = delete;
  FatalSignalsHeld& operator=(const FatalSignalsHeld&) = delete;

 private:
  sigset_t previous_;
};

// Every byte to fd with write(2) alone, retried when interrupted; gives up
// on a terminal that is gone. Safe in a signal handler.
void writeFully(int fd, const char* data, std::size_t length);

// SIGPIPE and SIGXFSZ ignored, so that a list whose reader went away or a
// file size limit makes the write fail with its reason instead of killing
// the program.
void ignoreWriteSignals();

// Every disposition changed above put back as the program found it, the
// blocked mask as it was inherited, and both registrations cleared. Called
// before another program replaces this one (ignored signals and the mask
// survive exec), and by tests.
void restoreInheritedSignals();

}  // namespace trevanox
