#pragma once

#include <signal.h>
#include <termios.h>

#include <cstddef>
#include <string_view>

namespace trevanox {

// What a fatal signal (SIGTERM, SIGHUP, SIGINT, SIGQUIT) does before the
// program ends with 128 + its number: it removes the list's unfinished
// file, if one is registered, and gives the terminal back, if one is
// registered. A crash signal (SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL)
// does the same, then is raised again with its default action, so that the
// core dump and the status of the crash still come. Either registration
// installs the handlers, once; a signal the program was started with
// ignored (nohup, a background job) stays ignored. Both work with nothing
// registered, as on the command line.
void installFatalSignalHandlers();

// What the handler writes to give the terminal back: the terminfo reset
// strings (cursor shown, attributes off, alternate screen left) and the
// settings to put back on inputFd.
void registerTerminalRestore(int inputFd, int outputFd, const termios& saved,
                             std::string_view reset, std::string_view shapeReset);
// The cursor shape was changed, so the handler sends shapeReset as well.
void noteCursorShapeChanged();
void clearTerminalRestore();
bool terminalRestoreRegistered();

// The file a signal removes. False when the path does not fit the
// handler's buffer (no file of such a name can be created anyway).
bool registerUnfinishedFile(std::string_view path);
void clearUnfinishedFile();

// Fatal signals held off while a file is created or renamed together with
// its registration, so that a signal never meets the one without the other.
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

// Every disposition changed above put back as the program found it, and
// both registrations cleared. Called before another program replaces this
// one (ignored signals survive exec), and by tests.
void restoreInheritedSignals();

}  // namespace trevanox
