#pragma once

#include <string>
#include <string_view>

namespace trevanox {

// The first file failure of a run: what was being done, to which file, and
// why (the system's error number, or one of the program's own reasons).
// Later failures do not overwrite it, so the user is shown the one that
// started the trouble.
class RunError {
 public:
  enum class Action { Open, Read, Create, Write, Close };
  // Why, when the system did not refuse anything itself.
  enum class Reason {
    System,       // the error number says why
    NotRegular,   // a report that is a device
    IsTerminal,   // a list that is a terminal
    NoReader,     // a list that is a FIFO no process reads
    NoWriter,     // a report that is a FIFO no process writes
    Changed,      // the report changed while it was read
    IsTheReport,  // the list names the open report
    AppendOnly,   // a list that may only be appended to (chattr +a)
    Immutable,    // a list that may not be changed (chattr +i)
    LineTooLong,  // a report line longer than any name-list report has
    NameTooLong,  // a GEDCOM name (its NAME and the lines that go on with it) as long
  };

  void record(Action action, std::string_view path, int errorNumber);
  void record(Action action, std::string_view path, Reason reason);
  // The finished list could not replace the old one and is kept under
  // this name, which the reason then gives.
  void noteKeptAs(std::string_view name) { keptAs_ = name; }
  // The same could not be done in `where` either, for this reason.
  void noteNorIn(std::string_view where, int errorNumber) {
    norIn_ = where;
    norInCode_ = errorNumber;
  }
  // The old list was partly written over when the failure came.
  void noteOldDamaged() { oldDamaged_ = true; }
  // A report line longer than lineLimit bytes: the report is not read on.
  void recordLongLine(std::string_view path, std::size_t line, std::size_t lineLimit);
  // A GEDCOM name starting on `line` that grew past lineLimit bytes.
  void recordLongName(std::string_view path, std::size_t line, std::size_t lineLimit);
  void reset() { *this = RunError{}; }

  bool failed() const { return code_ != 0; }
  int code() const { return code_; }  // errno value (a close one for the own reasons), 0 when none
  Action action() const { return action_; }
  Reason reason() const { return reason_; }
  const std::string& path() const { return path_; }

  // "Cannot open ", "Cannot create ", ...: the start of the message.
  std::string_view verb() const;
  // What follows the path and ": ", e.g. "No such file or directory": the
  // cause, then any notes after "; ".
  std::string reasonText() const;
  // The cause alone, and the notes alone ("nor in /tmp/: ...", "the new
  // list is kept as ..."), empty when there are none.
  std::string causeText() const;
  std::string notesText() const;
  // One line for the user, e.g. "Cannot open report.txt: No such file or directory".
  std::string message() const;

 private:
  void recordTooLong(Reason reason, std::string_view path, std::size_t line, std::size_t lineLimit);

  int code_ = 0;
  Action action_ = Action::Open;
  Reason reason_ = Reason::System;
  std::string path_;
  std::string keptAs_;
  std::string norIn_;
  int norInCode_ = 0;
  bool oldDamaged_ = false;
  std::size_t line_ = 0;       // the line too long
  std::size_t lineLimit_ = 0;  // and how long a line may be
};

}  // namespace trevanox
