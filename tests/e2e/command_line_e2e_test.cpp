// The command line through the real binary, as a script or a pipeline runs
// it: standard input, output and error are pipes, the status is checked.

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "e2e/e2e_fixture.hpp"

namespace trevanox::e2e {
namespace {

struct Result {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs the program in the directory, feeding input on its standard input,
// and collects both outputs until it ends.
Result runProgram(std::vector<std::string> argv, const std::filesystem::path& dir,
                  const std::string& input = "") {
  int in[2], out[2], err[2];
  if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "pipe failed";
    return {};
  }
  std::vector<char*> pointers;
  for (std::string& a : argv) pointers.push_back(a.data());
  pointers.push_back(nullptr);

  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(dir.c_str()) != 0 || ::dup2(in[0], 0) < 0 || ::dup2(out[1], 1) < 0 ||
        ::dup2(err[1], 2) < 0) {
      ::_exit(126);
    }
    // Only the three streams, as a shell starts a command: a descriptor the
    // test runner left open would take the number the program's report gets.
    ::closefrom(3);
    ::execv(pointers[0], pointers.data());
    ::_exit(127);
  }
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  Result result;
  std::size_t fed = 0;
  int inFd = in[1];
  if (input.empty()) {
    ::close(inFd);
    inFd = -1;
  }
  bool outOpen = true, errOpen = true;
  while (outOpen || errOpen) {
    const short outEvents = outOpen ? POLLIN : 0;
    const short errEvents = errOpen ? POLLIN : 0;
    pollfd fds[3] = {{out[0], outEvents, 0}, {err[0], errEvents, 0}, {inFd, POLLOUT, 0}};
    if (::poll(fds, inFd >= 0 ? 3 : 2, 30000) <= 0) {
      ADD_FAILURE() << "the program did not end within 30 s";
      ::kill(pid, SIGKILL);
      break;
    }
    if (inFd >= 0 && fds[2].revents != 0) {
      const ssize_t n = ::write(inFd, input.data() + fed, input.size() - fed);
      fed += n > 0 ? static_cast<std::size_t>(n) : 0;
      if (n < 0 || fed == input.size()) {
        ::close(inFd);
        inFd = -1;
      }
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        (i == 0 ? result.out : result.err).append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        (i == 0 ? outOpen : errOpen) = false;
      }
    }
  }
  if (inFd >= 0) ::close(inFd);
  ::close(out[0]);
  ::close(err[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

Result runBinary(const std::vector<std::string>& args, const std::filesystem::path& dir,
                 const std::string& input = "") {
  std::vector<std::string> argv = {binaryUnderTest()};
  argv.insert(argv.end(), args.begin(), args.end());
  return runProgram(std::move(argv), dir, input);
}

// A shell command line, $T standing for the binary.
Result runShell(const std::string& script, const std::filesystem::path& dir) {
  return runProgram({"/bin/sh", "-c", "T=" + shellQuote(binaryUnderTest()) + "; " + script}, dir);
}

const std::string kRoots =
    "FAMILY ROOTS NAME LIST\r\n"
    "   1   ADAMS, John           1767\r\n"
    "   2   VAN DYKE, Peter\n"
    "   3   BAKER, Thomas\r"
    "   4   JONES^1, Ed\r\n";
const std::string kRootsList = "ADAMS\r\nVAN DYKE\r\nBAKER\r\nJONES^1\r\n";
const std::string kPaf =
    "NAME LIST\r\n"
    "--------------------------\r\n"
    "SMITH, John Henry   1850\r\n"
    "WHITE  1852\r\n"
    "\r\n";
const std::string kPafList = "SMITH, John Henry\r\nWHITE\r\n";
// A GEDCOM file as Gramps writes one, with CR LF line ends.
const std::string kGedcom =
    "0 HEAD\r\n1 SOUR Gramps\r\n1 CHAR UTF-8\r\n0 @I1@ INDI\r\n1 NAME Jan /van Dyke/\r\n"
    "2 GIVN Jan\r\n0 @I2@ INDI\r\n1 NAME Anna\r\n2 SURN Zieli\xC5\x84ska\r\n1 NAME Anna "
    "/M\xC3\xBCller/\r\n"
    "0 TRLR\r\n";
const std::string kGedcomList = "van Dyke\r\nZielinska\r\nM\x81ller\r\n";
const std::string kTryHelp = "Try 'trevanox --help' for more information.\n";
// The version is debian/changelog's latest entry's, whatever binary is tested.
std::string changelogVersion() {
  std::ifstream changelog(std::string(TREVANOX_SOURCE_DIR) + "/debian/changelog");
  std::string line;
  std::getline(changelog, line);
  const std::size_t open = line.find(" (");
  const std::size_t close = line.find(") ");
  if (!line.starts_with("trevanox (") || open == std::string::npos || close == std::string::npos) {
    return "(debian/changelog begins with '" + line + "')";
  }
  return line.substr(open + 2, close - open - 2);
}
const std::string kVersion = "trevanox " + changelogVersion() +
                             "\n"
                             "Copyright (C) 2026 The TREVANOX developers\n"
                             "License MIT (Expat): <https://spdx.org/licenses/MIT.html>.\n"
                             "This is free software: you are free to change and redistribute it.\n"
                             "There is NO WARRANTY, to the extent permitted by law.\n";

class CommandLineE2eTest : public E2eTest {
 protected:
  void SetUp() override {
    E2eTest::SetUp();
    writeFile("roots.txt", kRoots);
    writeFile("paf.txt", kPaf);
    writeFile("prose.txt", "Dear cousin,\r\nhere is the list.\r\n");
    writeFile("tree.ged", kGedcom);
    ASSERT_EQ(::mkfifo((dir_ / "fifo").c_str(), 0600), 0);
  }
};

TEST_F(CommandLineE2eTest, EachFormOfTheCommandLineDoesWhatItSays) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int status;
    std::string out;                 // the whole standard output
    std::string err;                 // the whole standard error
    const char* listFile = nullptr;  // a list file that must then hold listBytes
    std::string listBytes = {};
    std::string input = {};  // standard input
  };
  const std::string usage = runBinary({"--help"}, dir_).out;
  ASSERT_EQ(usage.rfind("Usage: trevanox\n", 0), 0u) << usage;
  EXPECT_NE(
      usage.find("\nFull documentation: man trevanox (in the sources: man -l man/trevanox.1)\n"),
      std::string::npos)
      << usage;
  const std::vector<Case> cases = {
      {"-h", {"-h"}, 0, usage, ""},
      {"--help", {"--help"}, 0, usage, ""},
      {"-V", {"-V"}, 0, kVersion, ""},
      {"--version", {"--version"}, 0, kVersion, ""},
      {"-f fr to the default list",
       {"-f", "fr", "roots.txt"},
       0,
       "",
       "",
       "NAMCODE.NMF",
       kRootsList},
      {"-fpaf -o", {"-fpaf", "-o", "out.nmf", "paf.txt"}, 0, "", "", "out.nmf", kPafList},
      {"-f in capitals", {"-f", "PAF", "-o", "out.nmf", "paf.txt"}, 0, "", "", "out.nmf", kPafList},
      {"--format= --output=",
       {"--format=paf", "--output=out.nmf", "paf.txt"},
       0,
       "",
       "",
       "out.nmf",
       kPafList},
      {"operand first", {"roots.txt", "--format", "fr"}, 0, "", "", "NAMCODE.NMF", kRootsList},
      {"-- ends the options",
       {"-f", "fr", "-o", "-x.nmf", "--", "roots.txt"},
       0,
       "",
       "",
       "-x.nmf",
       kRootsList},
      {"- both ways", {"-f", "fr", "-o", "-", "-"}, 0, kRootsList, "", nullptr, "", kRoots},
      {"- as the list", {"-f", "paf", "-o", "-", "paf.txt"}, 0, kPafList, ""},
      {"- as the report",
       {"-f", "paf", "-o", "piped.nmf", "-"},
       0,
       "",
       "",
       "piped.nmf",
       kPafList,
       kPaf},
      {"--flagged", {"-f", "fr", "--flagged", "roots.txt"}, 0, "3: VAN DYKE\n5: JONES^1\n", ""},
      {"-f gedcom",
       {"-f", "gedcom", "-o", "out.nmf", "tree.ged"},
       0,
       "",
       "",
       "out.nmf",
       kGedcomList},
      {"-f ged from standard input",
       {"-fged", "-o", "-", "-"},
       0,
       kGedcomList,
       "",
       nullptr,
       "",
       kGedcom},
      // The lines of the NAMEs; the respelled name is flagged though it has no marker.
      {"--flagged on GEDCOM",
       {"-f", "gedcom", "--flagged", "tree.ged"},
       0,
       "5: van Dyke\n8: Zielinska\n",
       ""},
      {"a report read as GEDCOM",
       {"-f", "gedcom", "roots.txt"},
       1,
       "",
       "trevanox: warning: roots.txt looks like a Family Roots report; read as GEDCOM\n"
       "trevanox: roots.txt: no names found (read as GEDCOM); no list was written\n"},
      {"--flagged from standard input: every PAF name with a comma stops",
       {"--flagged", "-fpaf", "-"},
       0,
       "3: SMITH, John Henry\n",
       "",
       nullptr,
       "",
       kPaf},
      // Usage errors: status 2, nothing on standard output.
      {"unknown long option",
       {"--bogus"},
       2,
       "",
       "trevanox: unrecognized option '--bogus'\n" + kTryHelp},
      {"unknown short option", {"-x"}, 2, "", "trevanox: invalid option -- 'x'\n" + kTryHelp},
      {"missing format argument",
       {"-f"},
       2,
       "",
       "trevanox: option requires an argument -- 'f'\n" + kTryHelp},
      {"another format",
       {"-f", "tmg", "roots.txt"},
       2,
       "",
       "trevanox: invalid format 'tmg' (use fr, paf or gedcom)\n" + kTryHelp},
      // Without -f the layout is told from the report's start.
      {"no -f: Family Roots", {"roots.txt"}, 0, "", "", "NAMCODE.NMF", kRootsList},
      {"no -f: PAF", {"-o", "out.nmf", "paf.txt"}, 0, "", "", "out.nmf", kPafList},
      {"no -f: GEDCOM", {"-o", "out.nmf", "tree.ged"}, 0, "", "", "out.nmf", kGedcomList},
      {"no -f from standard input", {"-"}, 0, "", "", "NAMCODE.NMF", kRootsList, kRoots},
      {"no -f --flagged", {"--flagged", "roots.txt"}, 0, "3: VAN DYKE\n5: JONES^1\n", ""},
      {"no -f and no telling",
       {"prose.txt"},
       2,
       "",
       "trevanox: cannot tell the layout of 'prose.txt'; use -f\n"},
      {"no -f and no telling from standard input",
       {"-"},
       2,
       "",
       "trevanox: cannot tell the layout of standard input; use -f\n",
       nullptr,
       "",
       "Dear cousin,\r\nhere is the list.\r\n"},
      {"no -f and no report",
       {"missing.txt"},
       1,
       "",
       "trevanox: missing.txt: No such file or directory\n"},
      // -f against the guess: read as asked, with a warning.
      {"-f fr on a PAF report",
       {"-f", "fr", "paf.txt"},
       0,
       "",
       "trevanox: warning: paf.txt looks like a PAF report; read as Family Roots\n",
       "NAMCODE.NMF",
       "John Henry   1850\r\n"},
      // -v: the summary on standard error.
      {"-v",
       {"-v", "roots.txt"},
       0,
       "",
       "4 names written to NAMCODE.NMF; 0 corrected, 0 dropped.\n",
       "NAMCODE.NMF",
       kRootsList},
      {"--verbose to standard output",
       {"--verbose", "-o", "-", "paf.txt"},
       0,
       kPafList,
       "2 names written to standard output; 0 corrected, 0 dropped.\n"},
      {"no report", {"-f", "fr"}, 2, "", "trevanox: missing report operand\n" + kTryHelp},
      {"two reports",
       {"-f", "fr", "roots.txt", "paf.txt"},
       2,
       "",
       "trevanox: extra operand 'paf.txt'\n" + kTryHelp},
      {"--flagged with a list",
       {"-f", "fr", "--flagged", "-o", "x", "roots.txt"},
       2,
       "",
       "trevanox: --flagged writes no list: leave out --output\n" + kTryHelp},
      // File failures and empty reports: status 1, no list.
      {"a device as the report",
       {"-f", "fr", "/dev/zero"},
       1,
       "",
       "trevanox: /dev/zero: not a regular file\n"},
      {"a FIFO list that no process reads",
       {"-f", "fr", "-o", "fifo", "roots.txt"},
       1,
       "",
       "trevanox: fifo: no process is reading it\n"},
      {"a device as the report of --flagged",
       {"-f", "fr", "--flagged", "/dev/zero"},
       1,
       "",
       "trevanox: /dev/zero: not a regular file\n"},
      {"missing report",
       {"-f", "fr", "missing.txt"},
       1,
       "",
       "trevanox: missing.txt: No such file or directory\n"},
      {"a report that gives no names",
       {"-f", "paf", "roots.txt"},
       1,
       "",
       "trevanox: warning: roots.txt looks like a Family Roots report; read as PAF\n"
       "trevanox: roots.txt: no names found (read as PAF); no list was written\n"},
      {"--flagged on a report that gives no names",
       {"-f", "paf", "--flagged", "roots.txt"},
       1,
       "",
       "trevanox: warning: roots.txt looks like a Family Roots report; read as PAF\n"
       "trevanox: roots.txt: no names found (read as PAF)\n"},
      {"the list cannot be created",
       {"-f", "fr", "-o", "no/such/dir/list", "roots.txt"},
       1,
       "",
       "trevanox: no/such/dir/list: No such file or directory\n"},
      {"an empty list name",
       {"-f", "fr", "-o", "", "roots.txt"},
       1,
       "",
       "trevanox: '': No such file or directory\n"},
      // Names quoted as coreutils quotes them, so none runs into the text.
      {"a report name with a space",
       {"-f", "fr", "my roots.txt"},
       1,
       "",
       "trevanox: 'my roots.txt': No such file or directory\n"},
      {"a report name with a quote and a line end",
       {"-f", "fr", "Ann's\nroots"},
       1,
       "",
       "trevanox: 'Ann'\\''s'$'\\n''roots': No such file or directory\n"},
      {"a list name with a quote",
       {"-f", "fr", "-o", "no/Ann's.nmf", "roots.txt"},
       1,
       "",
       "trevanox: \"no/Ann's.nmf\": No such file or directory\n"},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(dir_ / "NAMCODE.NMF");
    const Result r = runBinary(c.args, dir_, c.input);
    EXPECT_EQ(r.status, c.status) << c.name;
    EXPECT_EQ(r.out, c.out) << c.name;
    EXPECT_EQ(r.err, c.err) << c.name;
    if (c.listFile != nullptr) {
      EXPECT_EQ(readFile(c.listFile), c.listBytes) << c.name;
    }
    if (c.status != 0 || c.listFile == nullptr) {
      EXPECT_FALSE(exists("NAMCODE.NMF")) << c.name << ": a list was written";
    }
  }
}

// UTF-16 little-endian with its mark, as Windows programs save text.
std::string utf16WithMark(std::string_view ascii) {
  std::string bytes = "\xFF\xFE";
  for (const char c : ascii) {
    bytes += c;
    bytes += '\0';
  }
  return bytes;
}

// A PAF report whose title page has more lines with commas than it has names.
const std::string kPafWithTitlePage =
    "        PERSONAL ANCESTRAL FILE, Name List\r\n"
    "        Salt Lake City, Utah\r\n"
    "        Prepared 1 Jan 1990, by John Smith\r\n"
    "        1234 Main St., Provo\r\n"
    "        Telephone (801) 555-1234, evenings\r\n"
    "        Sorted by surname, then given names\r\n"
    "        Births, christenings and deaths\r\n"
    "        Page 1, of 1\r\n"
    "-----------------------------------------------------------------\r\n"
    "SMITH, John  1  1850  Boston, MA\r\n"
    "WHITE, Mary Ann  2  1852\r\n"
    "\r\n";
// What PAF 5 exports: UTF-16 with a mark, and an alias line with a comma.
const std::string kPafGedcom = utf16WithMark(
    "0 HEAD\r\n1 SOUR PAF\r\n2 NAME Personal Ancestral File\r\n2 VERS 5.2.18.0\r\n"
    "1 CHAR UNICODE\r\n1 GEDC\r\n2 VERS 5.5\r\n2 FORM LINEAGE-LINKED\r\n0 @I1@ INDI\r\n"
    "1 NAME Olivia /Rock/\r\n2 _AKA Olivia /Rock/, Jr\r\n1 SEX F\r\n0 @I2@ INDI\r\n"
    "1 NAME Peter /Brown/\r\n0 TRLR\r\n");

// Without -f only a file that looks like a report of one layout is
// converted; anything else ends with status 2 and no list.
TEST_F(CommandLineE2eTest, WithoutFormatOnlyAReportIsConverted) {
  writeFile("README.md", readFile(std::string(TREVANOX_SOURCE_DIR) + "/README.md"));
  writeFile("worker.log",
            "2024-01-01 12:00:00 INFO worker, started\n"
            "2024-01-01 12:00:05 INFO job 17, 3 names, done\n");
  writeFile("r.paf", kPafWithTitlePage);
  writeFile("paf5.ged", kPafGedcom);
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int status;
    std::string err;
    std::string list = {};  // in x.nmf
  };
  const std::string ls = "/bin/ls";
  const Case cases[] = {
      {"the README",
       {"-o", "x.nmf", "README.md"},
       2,
       "trevanox: cannot tell the layout of 'README.md'; use -f\n"},
      {"a program",
       {"-o", "x.nmf", ls},
       2,
       "trevanox: cannot tell the layout of '/bin/ls'; use -f\n"},
      {"a log",
       {"-o", "x.nmf", "worker.log"},
       2,
       "trevanox: cannot tell the layout of 'worker.log'; use -f\n"},
      {"a PAF report with a title page",
       {"-o", "x.nmf", "r.paf"},
       0,
       "",
       "SMITH, John\r\nWHITE, Mary Ann\r\n"},
      {"a UTF-16 GEDCOM file", {"-o", "x.nmf", "paf5.ged"}, 0, "", "Rock\r\nBrown\r\n"},
      {"-f gedcom on a UTF-16 GEDCOM file",
       {"-f", "gedcom", "-o", "x.nmf", "paf5.ged"},
       0,
       "",
       "Rock\r\nBrown\r\n"},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(dir_ / "x.nmf");
    const Result r = runBinary(c.args, dir_);
    EXPECT_EQ(r.status, c.status) << c.name;
    EXPECT_EQ(r.out, "") << c.name;
    EXPECT_EQ(r.err, c.err) << c.name;
    if (c.status == 0) {
      EXPECT_EQ(readFile("x.nmf"), c.list) << c.name;
    } else {
      EXPECT_FALSE(exists("x.nmf")) << c.name << ": a list was written";
    }
  }
}

TEST_F(CommandLineE2eTest, ANoNamesRunLeavesAnExistingListUntouched) {
  writeFile("empty.txt", "");
  writeFile("NAMCODE.NMF", "OLD\r\n");
  const Result r = runBinary({"-f", "fr", "empty.txt"}, dir_);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(readFile("NAMCODE.NMF"), "OLD\r\n");
}

// A file that is no report at all (a disk image, a line of zeros): the run
// ends at the first line over 1 MiB, naming it, without holding the rest;
// the old list stays.
TEST_F(CommandLineE2eTest, ALineOverOneMebibyteEndsTheRunAndKeepsTheOldList) {
  writeFile("zeros.txt", "      1  ADAMS, John\r\n" + std::string(3 << 20, '\0'));
  writeFile("NAMCODE.NMF", "OLD\r\n");
  for (const char* flag : {"-o", "--flagged"}) {
    std::vector<std::string> args = {"-f", "fr", "zeros.txt"};
    if (std::string(flag) == "-o") {
      args.insert(args.end() - 1, {"-o", "NAMCODE.NMF"});
    } else {
      args.insert(args.end() - 1, flag);
    }
    const Result r = runBinary(args, dir_);
    EXPECT_EQ(r.status, 1) << flag;
    EXPECT_EQ(r.err, "trevanox: zeros.txt: line 2 is longer than 1 MiB; not a name-list report\n")
        << flag;
    EXPECT_EQ(readFile("NAMCODE.NMF"), "OLD\r\n") << flag;
  }
}

// A FIFO report whose writer starts after the program, as in
// `trevanox -f fr fifo & zcat roots.gz > fifo`: the command line waits for
// it as a filter does.
TEST_F(CommandLineE2eTest, AFifoReportWaitsForAWriterThatComesLater) {
  writeFile("late.txt", kRoots);
  const Result r =
      runShell("$T -f fr -o out.nmf fifo & sleep 0.3; cat late.txt > fifo; wait $!", dir_);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(readFile("out.nmf"), kRootsList);
  // One that writes nothing at all is an empty report, not a wait for more.
  const Result empty = runShell("$T -f fr -o out.nmf fifo & sleep 0.3; : > fifo; wait $!", dir_);
  EXPECT_EQ(empty.status, 1);
  EXPECT_EQ(empty.err,
            "trevanox: fifo: no names found (read as Family Roots); no list was written\n");
}

TEST_F(CommandLineE2eTest, AListThatIsTheReportIsRefusedAndTheReportKept) {
  std::filesystem::create_symlink("roots.txt", dir_ / "link.txt");
  std::filesystem::create_hard_link(dir_ / "roots.txt", dir_ / "hard.txt");
  struct Case {
    std::vector<std::string> args;
    std::string shown;  // the list as the message names it
  };
  const Case cases[] = {
      {{"-f", "fr", "-o", "roots.txt", "roots.txt"}, "roots.txt"},
      {{"-f", "fr", "-o", "./roots.txt", "roots.txt"}, "./roots.txt"},
      {{"-f", "fr", "-o", "link.txt", "roots.txt"}, "link.txt"},
      {{"-f", "fr", "-o", "hard.txt", "roots.txt"}, "hard.txt"},
      {{"-f", "fr", "-o", (dir_ / "roots.txt").string(), "roots.txt"},
       (dir_ / "roots.txt").string()},
      {{"-f", "fr", "roots.txt", "-o", "roots.txt"}, "roots.txt"},
      // The report given on a descriptor, named by it.
      {{"-f", "fr", "-o", "/dev/fd/0", "-"}, "/dev/fd/0"},
  };
  for (const Case& c : cases) {
    const Result r = runBinary(c.args, dir_, c.args.back() == "-" ? kRoots : "");
    EXPECT_EQ(r.status, 1) << c.shown;
    EXPECT_EQ(r.err, "trevanox: " + c.shown + ": is the report\n");
    EXPECT_EQ(readFile("roots.txt"), kRoots) << c.shown;
  }
  // The default list name as the report.
  writeFile("NAMCODE.NMF", kRoots);
  const Result r = runBinary({"-f", "fr", "NAMCODE.NMF"}, dir_);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "trevanox: NAMCODE.NMF: is the report\n");
  EXPECT_EQ(readFile("NAMCODE.NMF"), kRoots);
}

// "-" is the descriptor the shell gave: the list goes where standard output
// writes (after what is already there, before what follows) and the report
// is read from where standard input stands.
TEST_F(CommandLineE2eTest, DashUsesTheStreamsWhereTheyStand) {
  struct Case {
    const char* name;
    std::string script;
    const char* file;
    std::string bytes;
  };
  const Case cases[] = {
      {"appended to", "echo OLD >out; $T -f fr -o - roots.txt >>out", "out", "OLD\n" + kRootsList},
      {"between two other writers", "{ echo HEAD; $T -f fr -o - roots.txt; echo TAIL; } >out",
       "out", "HEAD\n" + kRootsList + "TAIL\n"},
      {"the rest of standard input", "{ read -r first; $T -f paf -o out -; } <paf.txt", "out",
       kPafList},
      {"after the first names", "{ head -c 37 >/dev/null; $T -f fr -o out -; } <roots.txt", "out",
       "VAN DYKE\r\nBAKER\r\nJONES^1\r\n"},
  };
  for (const Case& c : cases) {
    const Result r = runShell(c.script, dir_);
    EXPECT_EQ(r.status, 0) << c.name << ": " << r.err;
    EXPECT_EQ(readFile(c.file), c.bytes) << c.name;
  }
}

// In a terminal as a person types it, also in a small pane, with a TERM
// that does not match tmux and with LANG=C: the command line never touches
// the screen or the terminal's modes, writes no list onto the terminal and
// does not wait for a report typed at it.
// Without -f the layout is told from what the writer has sent.
TEST_F(CommandLineE2eTest, AFifoReportWithoutFormatIsToldFromItsFirstBytes) {
  writeFile("late.txt", kPaf);
  const Result r =
      runShell("$T -v -o out.nmf fifo & sleep 0.3; cat late.txt > fifo; wait $!", dir_);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "2 names written to out.nmf; 0 corrected, 0 dropped.\n");
  EXPECT_EQ(readFile("out.nmf"), kPafList);
}

// -v tells the list it replaced, as it was before the run.
TEST_F(CommandLineE2eTest, VerboseTellsTheListItReplaced) {
  const Result r = runShell(
      "printf 'MY HAND-CORRECTED LIST\\r\\n' >NAMCODE.NMF; "
      "touch -d '2026-12-12 12:00 UTC' NAMCODE.NMF; $T -v roots.txt",
      dir_);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err,
            "replacing NAMCODE.NMF (1 name, 12 Dec 2026)\n"
            "4 names written to NAMCODE.NMF; 0 corrected, 0 dropped.\n");
  EXPECT_EQ(readFile("NAMCODE.NMF"), kRootsList);
}

// -v groups its counts as LC_NUMERIC does; the screens' commas stay.
TEST_F(CommandLineE2eTest, VerboseGroupsTheCountsAsTheLocaleDoes) {
  std::string report, list;
  for (int i = 1; i <= 1204; ++i) {
    const std::string number = std::to_string(i);
    report += std::string(5 - number.size(), ' ') + number + "  SMITH" + number + ", Ann\r\n";
    list += "OLD" + std::to_string(i) + "\r\n";
  }
  writeFile("many.txt", report);
  // Locales of the test's own, so that none need be installed.
  const Result made = runShell(
      "mkdir locales && localedef -i en_US -f UTF-8 locales/en_US.UTF-8 && "
      "localedef -i de_DE -f UTF-8 locales/de_DE.UTF-8",
      dir_);
  if (made.status != 0) {
    GTEST_SKIP() << "no en_US and de_DE locales can be made here: " << made.err;
  }
  struct Case {
    const char* locale;
    std::string count;
  };
  const Case cases[] = {
      {"C", "1204"}, {"C.UTF-8", "1204"}, {"en_US.UTF-8", "1,204"}, {"de_DE.UTF-8", "1.204"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locale);
    writeFile("NAMCODE.NMF", list);
    const Result r = runShell(
        "touch -d '2026-12-12 12:00 UTC' NAMCODE.NMF; LOCPATH=$PWD/locales "
        "LC_ALL=" +
            std::string(c.locale) + " $T -v -f fr many.txt",
        dir_);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "replacing NAMCODE.NMF (" + c.count + " names, 12 Dec 2026)\n" + c.count +
                         " names written to NAMCODE.NMF; 0 corrected, 0 dropped.\n");
  }
  // The Save question's line, in German, keeps the screens' own grouping.
  writeFile("NAMCODE.NMF", list);
  runShell("touch -d '2026-12-12 12:00 UTC' NAMCODE.NMF", dir_);
  auto session = start(shellQuote(binaryUnderTest()),
                       {{"LANG", "de_DE.UTF-8"}, {"LOCPATH", (dir_ / "locales").string()}});
  ASSERT_TRUE(session->waitForTextAt("Enter [path]FileName of your name list:  ", 5, 1));
  session->sendKeys("many.txt");
  session->sendKey("Enter");
  // Too long for columns 15 to 80, the line starts a little to the left.
  EXPECT_TRUE(session->waitForTextAt(
      "NAMCODE.NMF exists (1,204 names, 12 Dec 2026); it will be replaced.", 7, 14));
}

// --flagged shows the names as the screens do, in the locale's encoding,
// at a terminal and into a file alike (the list itself stays code page 437).
TEST_F(CommandLineE2eTest, FlaggedNamesAtATerminalAreInTheTerminalsEncoding) {
  writeFile("umlaut.txt", "    1  M\x9aLLER HANS, Karl\r\n    2  ADAMS, John\r\n");
  const std::string binary = shellQuote(binaryUnderTest());
  const std::string run =
      binary + " --flagged umlaut.txt; " + binary + " --flagged umlaut.txt >piped.txt; echo done";
  struct Setup {
    std::map<std::string, std::string> environment;
    std::string shown;
  };
  const Setup setups[] = {
      {{}, "1: M\u00dcLLER HANS"},
      {{{"TERM", "xterm-256color"}, {"LANG", "C"}, {"LC_ALL", "C"}}, "1: M?LLER HANS"},
  };
  // (The default set-up is a UTF-8 locale.)
  for (const Setup& setup : setups) {
    SessionOptions options;
    options.workingDirectory = dir_.string();
    options.environment = setup.environment;
    TmuxSession session(givenBackCheck(run), options);
    ASSERT_TRUE(session.waitForText("TTY-SAME"));
    EXPECT_TRUE(session.waitForText(setup.shown)) << setup.shown;
    EXPECT_EQ(readFile("piped.txt"), setup.shown + "\n");
  }
}

TEST_F(CommandLineE2eTest, InATerminalTheCommandLineLeavesTheScreenAlone) {
  struct Setup {
    int width;
    int height;
    std::map<std::string, std::string> environment;
  };
  const Setup setups[] = {
      {80, 25, {}},
      {40, 10, {{"TERM", "xterm-256color"}, {"LANG", "C"}, {"LC_ALL", "C"}}},
  };
  const std::string binary = shellQuote(binaryUnderTest());
  // Standard error and the statuses go to files: a small pane would scroll
  // them away.
  const std::string run = binary + " --version; " +                                     //
                          binary + " -f fr roots.txt 2>>err; echo convert=$? >>rc; " +  //
                          binary + " -f fr -o - roots.txt 2>>err; echo onto=$? >>rc; " + binary +
                          " -f fr - 2>>err; echo from=$? >>rc";
  for (const Setup& setup : setups) {
    SessionOptions options;
    options.width = setup.width;
    options.height = setup.height;
    options.workingDirectory = dir_.string();
    options.environment = setup.environment;
    TmuxSession session(givenBackCheck(run), options);
    ASSERT_TRUE(session.waitForText("TTY-SAME"));
    std::string screen;
    for (const std::string& row : session.capture()) screen += row + "\n";
    EXPECT_NE(screen.find("There is NO WARRANTY"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("ADAMS"), std::string::npos) << "the list went onto the screen";
    EXPECT_EQ(readFile("rc"), "convert=0\nonto=1\nfrom=1\n");
    EXPECT_EQ(readFile("err"),
              "trevanox: standard output: is a terminal\n"
              "trevanox: standard input: is a terminal\n");
    EXPECT_EQ(readFile("NAMCODE.NMF"), kRootsList);
    for (const char* name : {"NAMCODE.NMF", "rc", "err"}) {
      std::filesystem::remove(dir_ / name);
    }
  }
}

// The text as UTF-16, from UTF-8 of up to three bytes a character.
std::string utf16(std::string_view utf8, bool bigEndian, bool mark) {
  std::u16string units;
  if (mark) {
    units.push_back(0xFEFF);
  }
  for (std::size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    if (lead >= 0xE0) {
      units.push_back(static_cast<char16_t>((lead & 0x0F) << 12 | (utf8[i + 1] & 0x3F) << 6 |
                                            (utf8[i + 2] & 0x3F)));
      i += 3;
    } else if (lead >= 0xC0) {
      units.push_back(static_cast<char16_t>((lead & 0x1F) << 6 | (utf8[i + 1] & 0x3F)));
      i += 2;
    } else {
      units.push_back(lead);
      i += 1;
    }
  }
  std::string bytes;
  for (const char16_t unit : units) {
    const char high = static_cast<char>(unit >> 8);
    const char low = static_cast<char>(unit & 0xFF);
    bytes += bigEndian ? std::string{high, low} : std::string{low, high};
  }
  return bytes;
}

const std::string kResavedRoots =
    "    1  ADAMS, John Quincy              1767\r\n"
    "    2  VAN DYKE, Peter                 1790\r\n"
    "    3  M\xC3\x9CLLER, Hans                   1801\r\n";
const std::string kResavedRootsList = "ADAMS\r\nVAN DYKE\r\nM\x9ALLER\r\n";

// Family Roots and PAF reports as Windows editors save them, and a DOS
// report whose first name beyond ASCII happens to be valid UTF-8.
TEST_F(CommandLineE2eTest, AReportIsReadInTheEncodingItArrivesIn) {
  struct Case {
    const char* what;
    const char* layout;
    std::string report;
    std::string list;
    std::string err;
  };
  const std::string three = "3 names written to standard output; 0 corrected, 0 dropped.\n";
  const Case cases[] = {
      {"UTF-8 with a mark", "fr", "\xEF\xBB\xBF    1  ADAMS, John Quincy              1767\r\n",
       "ADAMS\r\n", "1 name written to standard output; 0 corrected, 0 dropped.\n"},
      {"UTF-8 with a mark, beyond ASCII", "fr", "\xEF\xBB\xBF" + kResavedRoots, kResavedRootsList,
       three},
      {"UTF-16 LE with a mark", "fr", utf16(kResavedRoots, false, true), kResavedRootsList, three},
      {"UTF-16 BE with a mark", "fr", utf16(kResavedRoots, true, true), kResavedRootsList, three},
      {"UTF-16 LE without a mark", "fr", utf16(kResavedRoots, false, false), kResavedRootsList,
       three},
      {"PAF in UTF-16 LE", "paf", utf16(kPaf, false, true), kPafList,
       "2 names written to standard output; 0 corrected, 0 dropped.\n"},
      {"PAF in UTF-16 BE without a mark", "paf", utf16(kPaf, true, false), kPafList,
       "2 names written to standard output; 0 corrected, 0 dropped.\n"},
      // \xDB\xA2 is a block and ó in code page 437, U+06E2 in UTF-8.
      {"code page 437, first name valid UTF-8", "fr",
       "    1  \xDB\xA2, x\r\n    2  ADAMS, John\r\n    3  B\x94SCH, Karl\r\n",
       "\xDB\xA2\r\nADAMS\r\nB\x94SCH\r\n", three},
  };
  for (const Case& c : cases) {
    writeFile("saved.txt", c.report);
    const Result r = runBinary({"-v", "-f", c.layout, "-o", "-", "saved.txt"}, dir_);
    EXPECT_EQ(r.status, 0) << c.what;
    EXPECT_EQ(r.out, c.list) << c.what;
    EXPECT_EQ(r.err, c.err) << c.what;
  }
}

// A GEDCOM file in the code page its CHAR names gives the list the same
// file in UTF-8 gives.
TEST_F(CommandLineE2eTest, AGedcomFileIsReadInTheEncodingItsCharNames) {
  struct Case {
    const char* charValue;
    std::string names;  // the surnames in that encoding, one a line
    std::string utf8;   // the same in UTF-8
  };
  const Case cases[] = {
      {"WINDOWS-1250", "Ko\xE8\xED\n\xA3ukasiewicz\nDvo\xF8\xE1k\n",
       "Ko\xC4\x8D\xC3\xAD\n\xC5\x81ukasiewicz\nDvo\xC5\x99\xC3\xA1k\n"},
      {"CP1250", "Ko\xE8\xED\n", "Ko\xC4\x8D\xC3\xAD\n"},
      {"ISO-8859-2", "Ko\xE8\xED\n\xA3ukasiewicz\nDvo\xF8\xE1k\n",
       "Ko\xC4\x8D\xC3\xAD\n\xC5\x81ukasiewicz\nDvo\xC5\x99\xC3\xA1k\n"},
      {"WINDOWS-1251", "\xDF\xEA\xEE\xE2\xEB\xE5\xE2\n",
       "\xD0\xAF\xD0\xBA\xD0\xBE\xD0\xB2\xD0\xBB\xD0\xB5\xD0\xB2\n"},
      {"KOI8-R", "\xF1\xCB\xCF\xD7\xCC\xC5\xD7\n",
       "\xD0\xAF\xD0\xBA\xD0\xBE\xD0\xB2\xD0\xBB\xD0\xB5\xD0\xB2\n"},
      {"windows-1254", "Y\xFDld\xFDz\n", "Y\xC4\xB1ld\xC4\xB1z\n"},
      {"ISO 8859-13", "B\xE7rzi\xF2\xF0\n", "B\xC4\x93rzi\xC5\x86\xC5\xA1\n"},
  };
  const auto gedcom = [](const std::string& charValue, const std::string& names) {
    std::string file = "0 HEAD\r\n1 SOUR Legacy\r\n1 CHAR " + charValue + "\r\n";
    std::size_t at = 0;
    for (int i = 1; at < names.size(); ++i) {
      const std::size_t end = names.find('\n', at);
      file += "0 @I" + std::to_string(i) + "@ INDI\r\n1 NAME Anna /" + names.substr(at, end - at) +
              "/\r\n";
      at = end + 1;
    }
    return file + "0 TRLR\r\n";
  };
  for (const Case& c : cases) {
    writeFile("utf8.ged", gedcom("UTF-8", c.utf8));
    writeFile("coded.ged", gedcom(c.charValue, c.names));
    const Result expected = runBinary({"-o", "-", "utf8.ged"}, dir_);
    const Result r = runBinary({"-o", "-", "coded.ged"}, dir_);
    ASSERT_EQ(expected.status, 0) << expected.err;
    EXPECT_EQ(r.status, 0) << c.charValue;
    EXPECT_EQ(r.out, expected.out) << c.charValue;
    EXPECT_EQ(r.err, "") << c.charValue;
  }
}

// -v tells what the summary's counts do not: a CHAR of no known encoding,
// and each name dropped because code page 437 spells none of it, quoted
// for the locale.
TEST_F(CommandLineE2eTest, VerboseNamesAnUnknownCharAndEachNameThatSpellsToNothing) {
  writeFile("unknown.ged",
            "0 HEAD\r\n1 CHAR FOO-1\r\n0 @I1@ INDI\r\n1 NAME /Ko\xE8\xED/\r\n0 TRLR\r\n");
  const Result unknown = runBinary({"-v", "-o", "-", "unknown.ged"}, dir_);
  EXPECT_EQ(unknown.status, 0);
  EXPECT_EQ(unknown.out, "Ko\x8A\xA1\r\n");  // as Windows-1252: è and í
  EXPECT_EQ(unknown.err,
            "trevanox: unknown.ged: CHAR 'FOO-1' names no known encoding; read as Windows-1252\n"
            "1 name written to standard output; 0 corrected, 0 dropped.\n");
  // Without -v, nothing but the list.
  EXPECT_EQ(runBinary({"-o", "-", "unknown.ged"}, dir_).err, "");

  writeFile("marks.txt",
            "    1  \xCC\x81, Hans\r\n    2  ADAMS, John\r\n    3  \xCC\x88\xCC\x81, Jan\r\n");
  const Result c = runShell("LC_ALL=C $T -v -f fr -o - marks.txt", dir_);
  EXPECT_EQ(c.status, 0);
  EXPECT_EQ(c.out, "ADAMS\r\n");
  EXPECT_EQ(c.err,
            "trevanox: marks.txt: dropped ''$'\\314\\201': no letter of it is in code page 437\n"
            "trevanox: marks.txt: dropped ''$'\\314\\210\\314\\201': no letter of it is in code "
            "page 437\n"
            "1 name written to standard output; 0 corrected, 2 dropped.\n");
  const Result utf8 = runShell("LC_ALL=C.UTF-8 $T -v -f fr -o - marks.txt", dir_);
  EXPECT_EQ(utf8.err,
            "trevanox: marks.txt: dropped '\xCC\x81': no letter of it is in code page 437\n"
            "trevanox: marks.txt: dropped '\xCC\x88\xCC\x81': no letter of it is in code page 437\n"
            "1 name written to standard output; 0 corrected, 2 dropped.\n");
}

// In a terminal whose type terminfo does not know, or none at all, the
// program says which type it could not use and leaves the terminal as it was.
TEST_F(CommandLineE2eTest, AnUnknownTerminalTypeIsNamed) {
  const std::string binary = shellQuote(binaryUnderTest());
  const std::string run = "TERM=foo " + binary + " 2>>err; echo $? >>rc; TERM='a b' " + binary +
                          " 2>>err; echo $? >>rc; env -u TERM " + binary + " 2>>err; echo $? >>rc";
  SessionOptions options;
  options.workingDirectory = dir_.string();
  TmuxSession session(givenBackCheck(run), options);
  ASSERT_TRUE(session.waitForText("TTY-SAME"));
  EXPECT_EQ(readFile("rc"), "1\n1\n1\n");
  EXPECT_EQ(readFile("err"),
            "trevanox: unknown terminal type 'foo'\n"
            "trevanox: unknown terminal type 'a b'\n"
            "trevanox: no terminal type: TERM is not set\n");
}

}  // namespace
}  // namespace trevanox::e2e
