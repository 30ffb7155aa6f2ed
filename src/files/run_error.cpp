/*
 * Keeps the first failure recorded and builds the user's message from it. A nonzero code_ is what
 * marks a failure, so both record overloads refuse input that would leave it 0, and ignore calls
 * once it is set. The message is put together on demand from the verb, the path, the cause and any
 * notes. Notes alone do not make a failure: without a recorded one the message stays empty.
 */
#include "files/run_error.hpp"

#include <cerrno>
#include <cstring>

namespace trevanox {

namespace {

// The error number that comes closest, for callers that only look at code().
int codeFor(RunError::Reason reason) {
  // There is no default, so a compiler that warns about unhandled enumerators can point out a new
  // reason. One left out would give 0 and not count as a failure.
  switch (reason) {
    case RunError::Reason::System:
      break;
    case RunError::Reason::NotRegular:
      return EINVAL;
    case RunError::Reason::IsTerminal:
      return ENOTTY;
    case RunError::Reason::NoReader:
    case RunError::Reason::NoWriter:
      return ENXIO;
    case RunError::Reason::Changed:
      return ESTALE;
    case RunError::Reason::IsTheReport:
      return EEXIST;
    case RunError::Reason::AppendOnly:
    case RunError::Reason::Immutable:
      return EPERM;
    case RunError::Reason::LineTooLong:
    case RunError::Reason::NameTooLong:
      return EFBIG;
  }
  return 0;
}

// 1 MiB, 64 KiB, or bytes where the size is no round binary unit.
std::string sizeText(std::size_t bytes) {
  constexpr std::size_t kKiB = 1024;
  // The larger unit is tried first: 1048576 gives "1 MiB", 1572864 gives "1536 KiB" and 1000 gives
  // "1000 bytes". Zero divides evenly by both units, so it is kept out to read "0 bytes".
  if (bytes != 0 && bytes % (kKiB * kKiB) == 0) {
    return std::to_string(bytes / (kKiB * kKiB)) + " MiB";
  }
  if (bytes != 0 && bytes % kKiB == 0) {
    return std::to_string(bytes / kKiB) + " KiB";
  }
  return std::to_string(bytes) + " bytes";
}

}  // namespace

void RunError::record(Action action, std::string_view path, int errorNumber) {
  if (failed() || errorNumber == 0) {
    return;
  }
  code_ = errorNumber;
  action_ = action;
  reason_ = Reason::System;
  path_ = path;
}

void RunError::record(Action action, std::string_view path, Reason reason) {
  // System needs an error number to explain it, which only the other overload takes.
  if (failed() || reason == Reason::System) {
    return;
  }
  code_ = codeFor(reason);
  action_ = action;
  reason_ = reason;
  path_ = path;
}

void RunError::recordTooLong(Reason reason, std::string_view path, std::size_t line,
                             std::size_t lineLimit) {
  // Asked before record(), which does not tell whether it stored anything; otherwise a later long
  // line would put its number and limit into an earlier failure.
  if (failed()) {
    return;
  }
  record(Action::Read, path, reason);
  line_ = line;
  lineLimit_ = lineLimit;
}

void RunError::recordLongLine(std::string_view path, std::size_t line, std::size_t lineLimit) {
  recordTooLong(Reason::LineTooLong, path, line, lineLimit);
}

void RunError::recordLongName(std::string_view path, std::size_t line, std::size_t lineLimit) {
  recordTooLong(Reason::NameTooLong, path, line, lineLimit);
}

std::string_view RunError::verb() const {
  switch (action_) {
    case Action::Open:
      return "Cannot open ";
    case Action::Read:
      return "Cannot read ";
    case Action::Create:
      return "Cannot create ";
    case Action::Write:
      return "Cannot write ";
    case Action::Close:
      return "Cannot close ";
  }
  return {};
}

std::string RunError::reasonText() const {
  const std::string notes = notesText();
  return notes.empty() ? causeText() : causeText() + "; " + notes;
}

std::string RunError::notesText() const {
  // This note stands in place of the other two, not beside them.
  if (!norIn_.empty()) {
    return "nor in " + norIn_ + ": " + std::strerror(norInCode_);
  }
  std::string notes = oldDamaged_ ? "the old list is damaged" : "";
  if (!keptAs_.empty()) {
    // With both notes set, the result is "the old list is damaged; the new list is kept as " and
    // the name. The std::string is needed because two character pointers cannot be added.
    notes += (notes.empty() ? "" : "; ") + std::string("the new list is kept as ") + keptAs_;
  }
  return notes;
}

std::string RunError::causeText() const {
  switch (reason_) {
    case Reason::System:
      // The text is copied into the returned string at once, as a later strerror call may
      // overwrite its buffer.
      return std::strerror(code_);
    case Reason::NotRegular:
      return "not a regular file";
    case Reason::IsTerminal:
      return "is a terminal";
    case Reason::NoReader:
      return "no process is reading it";
    case Reason::NoWriter:
      return "no process is writing it";
    case Reason::Changed:
      return "it changed while it was being converted";
    case Reason::IsTheReport:
      return "is the report";
    case Reason::AppendOnly:
      return "the file is append-only";
    case Reason::Immutable:
      return "the file is immutable";
    case Reason::LineTooLong:
      return "line " + std::to_string(line_) + " is longer than " + sizeText(lineLimit_) +
             "; not a name-list report";
    case Reason::NameTooLong:
      return "line " + std::to_string(line_) + " starts a name longer than " +
             sizeText(lineLimit_) + "; not a name-list report";
  }
  return {};
}

std::string RunError::message() const {
  if (!failed()) {
    return {};
  }
  return std::string(verb()) + path_ + ": " + reasonText();
}

}  // namespace trevanox
