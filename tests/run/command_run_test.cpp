#include "run/command_run.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "files/line_reader.hpp"
#include "run/flagged_output.hpp"
#include "support/fault_injecting_file_api.hpp"
#include "support/temp_dir.hpp"

namespace trevanox {
namespace {

using testing::FaultInjectingFileApi;
using testing::TempDir;
using Step = FaultInjectingFileApi::Step;

// Every name holds a space, so every one is flagged.
std::string flaggedReport(int names) {
  std::string report;
  for (int i = 1; i <= names; ++i) {
    char line[64];
    std::snprintf(line, sizeof line, "%5d  VAN DYKE%06d, Jan\r\n", i, i);
    report += line;
  }
  return report;
}

struct Outcome {
  int status = 0;
  std::string out;
  std::string err;
};

Outcome runCaptured(const CommandLine& command, FileApi& files) {
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  Outcome run;
  run.status = runCommand(command, out, err, files);
  for (auto [file, text] : {std::pair{out, &run.out}, std::pair{err, &run.err}}) {
    std::fflush(file);
    std::rewind(file);
    for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file)) {
      *text += static_cast<char>(c);
    }
    std::fclose(file);
  }
  return run;
}

Outcome preview(const std::string& report, FaultInjectingFileApi& files) {
  CommandLine command;
  command.action = CommandLine::Action::Flagged;
  command.layout = ReportLayout::FamilyRoots;
  command.report = report;
  return runCaptured(command, files);
}

TEST(FlaggedCommandTest, PrintsEveryFlaggedNameWithItsLineInFewWrites) {
  TempDir dir;
  const int names = 20000;
  const std::string report = dir.write("r.txt", flaggedReport(names));
  FaultInjectingFileApi files;
  const Outcome run = preview(report, files);
  EXPECT_EQ(run.status, 0) << run.err;
  std::string expected;
  for (int i = 1; i <= names; ++i) {
    char line[64];
    std::snprintf(line, sizeof line, "%d: VAN DYKE%06d\n", i, i);
    expected += line;
  }
  EXPECT_EQ(run.out, expected);
  EXPECT_LE(files.writeRequests.size(), expected.size() / (32 * 1024) + 1);
}

// A full disk or a failing device: the first failed write ends the
// preview, nothing more is written and the report is not read on. (A broken
// pipe ends the program by SIGPIPE, as the tools beside it end.)
TEST(FlaggedCommandTest, StopsAtItsFirstFailedWrite) {
  TempDir dir;
  // 28 bytes a line and some 22 of output a name: the failing second write
  // comes after two output buffers, some 2.6 of the report's.
  const std::string report = dir.write("r.txt", flaggedReport(400000));
  const std::size_t chunksToTheFailure =
      2 * FlaggedOutput::kBufferSize * 28 / 22 / LineReader::kChunkSize + 3;
  ASSERT_GT(400000 * 28 / LineReader::kChunkSize, 4 * chunksToTheFailure);
  for (const int error : {ENOSPC, EIO}) {
    SCOPED_TRACE(error);
    FaultInjectingFileApi files;
    files.writeSteps = {Step::pass(), Step::fail(error)};
    const Outcome run = preview(report, files);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "trevanox: standard output: " + std::string(std::strerror(error)) + "\n");
    EXPECT_EQ(files.writeRequests.size(), 2u);
    // Of some 40 chunks, those up to the failure (and the look at its start).
    EXPECT_LE(files.readRequests.size(), chunksToTheFailure) << "the report was read on";
  }
}

// -v tells the list that was there before, looked at before it went: a
// list made new, or written to standard output, is not "replaced".
TEST(ConvertCommandTest, VerboseTellsTheListItReplaced) {
  TempDir dir;
  const std::string report = dir.write("r.txt", "    1  ADAMS, John\r\n    2  BROWN, Ann\r\n");
  const std::string list = dir.write("old.nmf", "MY HAND-CORRECTED LIST\r\nSECOND\r\n");
  const struct timespec times[2] = {{1797076800, 0}, {1797076800, 0}};  // noon UTC, 12 Dec 2026
  ASSERT_EQ(::utimensat(AT_FDCWD, list.c_str(), times, 0), 0);
  CommandLine command;
  command.action = CommandLine::Action::Convert;
  command.layout = ReportLayout::FamilyRoots;
  command.report = report;
  command.list = list;
  command.verbose = true;
  const Outcome replaced = runCaptured(command, posixFileApi());
  EXPECT_EQ(replaced.status, 0) << replaced.err;
  EXPECT_EQ(replaced.err, "replacing " + list + " (2 names, 12 Dec 2026)\n2 names written to " +
                              list + "; 0 corrected, 0 dropped.\n");
  EXPECT_EQ(trevanox::testing::readFile(list), "ADAMS\r\nBROWN\r\n");

  command.list = dir.file("new.nmf");
  const Outcome made = runCaptured(command, posixFileApi());
  EXPECT_EQ(made.err, "2 names written to " + command.list + "; 0 corrected, 0 dropped.\n");
  // Without -v, nothing.
  command.verbose = false;
  EXPECT_EQ(runCaptured(command, posixFileApi()).err, "");
}

}  // namespace
}  // namespace trevanox
