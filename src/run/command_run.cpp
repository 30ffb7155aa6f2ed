#include "run/command_run.hpp"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <memory>
#include <string>

#include "console/fatal_signals.hpp"
#include "console/quote_name.hpp"
#include "files/existing_list.hpp"
#include "files/report_start.hpp"
#include "files/run_error.hpp"
#include "files/write_whole.hpp"
#include "readers/layout_guess.hpp"
#include "text/code_page.hpp"
#include "text/grouped_number.hpp"

namespace trevanox {

namespace {

// "-" reaches the standard streams through their names in /dev, so that the
// file layer opens, checks and reports them as any other file.
constexpr const char* kStandardInputPath = "/dev/stdin";
constexpr const char* kStandardOutputPath = "/dev/stdout";

struct Files {
  std::string report;
  std::string list;
  std::string reading;  // where the report is read from: its path, or the held FIFO
};

Files pathsOf(const CommandLine& command) {
  const std::string report =
      command.report == kStandardStreamName ? kStandardInputPath : command.report;
  return {report, command.list == kStandardStreamName ? kStandardOutputPath : command.list, report};
}

// A file as the user named it, quoted as a message shows it; `alwaysQuoted`
// sets a plain name apart from the words around it too.
std::string label(const CommandLine& command, const Files& files, std::string path,
                  bool alwaysQuoted = false) {
  if (path == files.reading) {
    path = files.report;
  }
  if (path == kStandardInputPath && command.report == kStandardStreamName) {
    return "standard input";
  }
  // (--flagged prints to standard output.)
  if (path == kStandardOutputPath &&
      (command.list == kStandardStreamName || command.action == CommandLine::Action::Flagged)) {
    return "standard output";
  }
  return alwaysQuoted ? quotedWord(path) : quotedName(path);
}

void complain(std::FILE* err, const std::string& file, const std::string& reason) {
  std::fprintf(err, "trevanox: %s: %s\n", file.c_str(), reason.c_str());
}

// A reader that went away ends the run by SIGPIPE, silently, as it ends the
// tools beside it (the list was going to that reader: nothing is lost).
// Returns only when the shell started us with SIGPIPE ignored or blocked;
// then the failure is told, as those tools tell it.
void endByBrokenPipe() {
  restoreInheritedSignals();
  struct sigaction inherited {};
  if (::sigaction(SIGPIPE, nullptr, &inherited) == 0 && inherited.sa_handler == SIG_DFL) {
    std::fflush(nullptr);
    ::raise(SIGPIPE);
  }
}

int fileFailure(const CommandLine& command, const Files& files, const RunError& error,
                std::FILE* err) {
  if (error.action() == RunError::Action::Write && error.reason() == RunError::Reason::System &&
      error.code() == EPIPE) {
    endByBrokenPipe();
  }
  complain(err, label(command, files, error.path()), error.reasonText());
  return 1;
}

int noNames(const CommandLine& command, ReportLayout layout, const Files& files, std::FILE* err,
            bool listed) {
  complain(err, label(command, files, files.report),
           "no names found (read as " + std::string(layoutName(layout)) + ")" +
               (listed ? "" : "; no list was written"));
  return 1;
}

// What was printed reached standard output, or the status says it did not.
int finishOutput(std::FILE* out, std::FILE* err) {
  errno = 0;
  if (std::fflush(out) != 0 || std::ferror(out) != 0) {
    const int error = errno != 0 ? errno : EIO;
    if (error == EPIPE) {
      endByBrokenPipe();
    }
    complain(err, "standard output", std::strerror(error));
    return 1;
  }
  return 0;
}

// The layout to read the report as: the one asked for, else the one its
// start shows. Nothing, with the status to end with, when there is none.
// `start` holds a FIFO's read end until the caller has converted.
// A FIFO's writer may have come and gone by the time the report is read:
// files.reading then leads to the FIFO as held.
std::optional<ReportLayout> layoutToRead(const CommandLine& command, Files& files,
                                         ReportStart& start, std::FILE* err, int& status) {
  RunError error;
  if (!start.check(files.report, error, true)) {
    status = fileFailure(command, files, error, err);
    return std::nullopt;
  }
  if (const std::string held = start.heldName(); !held.empty()) {
    files.reading = held;
  }
  const GuessedLayout guess = guessLayout(start.bytes(), start.whole());
  const std::optional<ReportLayout> guessed = guessedReportLayout(guess);
  const std::string report = label(command, files, files.report);
  if (command.layout == ReportLayout::None) {
    if (!guessed) {
      std::fprintf(err, "trevanox: cannot tell the layout of %s; use -f\n",
                   label(command, files, files.report, true).c_str());
      status = 2;
    }
    return guessed;
  }
  if (guessed && *guessed != command.layout) {
    // As asked: the guess may be wrong.
    std::fprintf(err, "trevanox: warning: %s looks like %s; read as %s\n", report.c_str(),
                 std::string(guessedLayoutPhrase(guess)).c_str(),
                 std::string(layoutName(command.layout)).c_str());
  }
  return command.layout;
}

int convert(const CommandLine& command, std::FILE* err, FileApi& api) {
  Files files = pathsOf(command);
  ReportStart start(api);
  int status = 0;
  const std::optional<ReportLayout> layout = layoutToRead(command, files, start, err, status);
  if (!layout) {
    return status;
  }
  // Told after the run, but looked at before it replaces the file.
  const std::optional<ExistingList> replaced =
      command.verbose ? describeExistingList(files.list, api) : std::nullopt;
  // The conversion refuses a list that leads to the open report.
  RunError error;
  const ConversionOutcome outcome =
      convertReport({files.reading, files.list, *layout, false, true}, error, api);
  if (error.failed()) {
    return fileFailure(command, files, error, err);
  }
  if (!outcome.outputWritten) {
    return noNames(command, *layout, files, err, false);
  }
  if (command.verbose) {
    // Lines of the command line: counts as the locale groups them.
    const DigitGrouping grouping = localeGrouping();
    const std::string report = label(command, files, files.report);
    if (!outcome.unknownEncoding.empty()) {
      complain(err, report,
               "CHAR " + quotedWord(outcome.unknownEncoding) +
                   " names no known encoding; read as Windows-1252");
    }
    for (const std::string& name : outcome.unspellableNames) {
      complain(err, report,
               "dropped " + quotedWord(name) + ": no letter of it is in code page 437");
    }
    if (outcome.unspellableCount > outcome.unspellableNames.size()) {
      complain(
          err, report,
          "dropped " +
              groupedNumber(outcome.unspellableCount - outcome.unspellableNames.size(), grouping) +
              " more such names");
    }
    if (replaced) {
      std::fprintf(err, "replacing %s (%s)\n", label(command, files, files.list).c_str(),
                   existingListText(*replaced, grouping).c_str());
    }
    std::fprintf(err, "%s\n",
                 runSummary(outcome, label(command, files, files.list), grouping).c_str());
    if (outcome.leftoverCount != 0) {
      std::fprintf(
          err, "%s\n",
          leftoverNotice(outcome, label(command, files, outcome.leftoverName), grouping).c_str());
    }
  }
  return 0;
}

int preview(const CommandLine& command, std::FILE* out, std::FILE* err, FileApi& api) {
  Files files = pathsOf(command);
  ReportStart start(api);
  int status = 0;
  const std::optional<ReportLayout> layout = layoutToRead(command, files, start, err, status);
  if (!layout) {
    return status;
  }
  RunError error;
  // Anything stdio holds goes out before the preview's own writes.
  const int earlier = finishOutput(out, err);
  if (earlier != 0) {
    return earlier;
  }
  FlaggedOutput flagged(::fileno(out), kStandardOutputPath, api, error);
  const std::size_t names =
      previewFlaggedNames({files.reading, "", *layout, true, true}, error, api, flagged);
  flagged.flush();
  if (error.failed()) {
    return fileFailure(command, files, error, err);
  }
  if (names == 0) {
    return noNames(command, *layout, files, err, true);
  }
  return 0;
}

}  // namespace

int runCommand(const CommandLine& command, std::FILE* out, std::FILE* err, FileApi& files) {
  switch (command.action) {
    case CommandLine::Action::Help:
      std::fputs(std::string(usageText()).c_str(), out);
      return finishOutput(out, err);
    case CommandLine::Action::Version:
      std::fputs(std::string(versionText()).c_str(), out);
      return finishOutput(out, err);
    case CommandLine::Action::UsageError:
      std::fprintf(err, "trevanox: %s\nTry 'trevanox --help' for more information.\n",
                   command.usageError.c_str());
      return 2;
    case CommandLine::Action::Convert:
      return convert(command, err, files);
    case CommandLine::Action::Flagged:
      return preview(command, out, err, files);
    case CommandLine::Action::Interactive:
      break;
  }
  return 2;
}

}  // namespace trevanox
