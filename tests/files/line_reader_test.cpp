/*
 * Checks that LineReader splits a report into lines whatever the line ends, the sizes of the reads
 * and the kind of file. The table cases write their bytes to a file, call readLine with its name
 * again and again, and compare line, status and whether the file is still open. The opening call
 * sets the status to 0, and the call that finds the end or a failure sets it to -1 and closes the
 * file, so that the next call starts over. Failures are looked up in the RunError handed to the
 * reader. A FaultInjectingFileApi cuts, fails and counts the file calls, and where a FIFO may make
 * the reader wait, it runs in a second thread.
 */
#include "files/line_reader.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <future>
#include <string>
#include <vector>

#include "support/fault_injecting_file_api.hpp"
#include "support/temp_dir.hpp"

namespace trevanox {
namespace {

using trevanox::testing::FaultInjectingFileApi;

// A std::string and not a literal, so that it can be joined with + to literals on either side.
const std::string kCrLf = "\r\n";
const std::string kCtrlZ = "\x1a";

// What one readLine call must leave with its caller: the line without its line end, and the status
// variable as it stands afterwards.
struct Call {
  std::string line;
  ReadStatus status;
};

// One file and the calls played against it. The calls go on to the one that gives -1, and in some
// cases past it, to show that the file starts over.
struct LineCase {
  std::string label;
  std::string bytes;
  std::vector<Call> calls;  // what successive calls with the file's name give
};

// Equal byte strings; on a difference, names the lengths and the first
// differing offset instead of printing kilobytes of text.
::testing::AssertionResult sameBytes(const std::string& actual, const std::string& expected) {
  if (actual == expected) {
    return ::testing::AssertionSuccess();
  }
  std::size_t at = 0;
  // Both lengths are checked before the bytes are compared. If one string begins with the whole of
  // the other, the offset is the shorter length: "AB" against "ABC" gives 2.
  while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) {
    ++at;
  }
  auto failure = ::testing::AssertionFailure()
                 << "got " << actual.size() << " bytes, expected " << expected.size()
                 << ", first difference at offset " << at;
  if (actual.size() <= 40 && expected.size() <= 40) {
    failure << " (got \"" << actual << "\", expected \"" << expected << "\")";
  }
  return failure;
}

// The rules for ends show here. A line end at the very end is followed by one more, empty line:
// "A\r\nB\r\n" gives A, B, an empty line and then -1, while "A\r\nBD" gives A, BD and -1. Ctrl-Z
// cuts the file only in the last line, the one with no line end after it; in an earlier line it is
// content. An empty file gives -1 at once, without an empty line.
std::vector<LineCase> shortCases() {
  // Joined with + because in a literal the hex escape would swallow a following B, C or D as
  // further digits.
  const std::string z = kCtrlZ;
  // The case with a zero byte states its length: 9 bytes in the file, of which the line is the
  // first 7, without the CR LF.
  return {
      {"CR LF lines, then reopened after the end",
       "A\r\nB\r\n",
       {{"A", 0}, {"B", 0}, {"", 0}, {"", -1}, {"A", 0}}},
      {"empty CR LF lines", "\r\n\r\nX\r\n", {{"", 0}, {"", 0}, {"X", 0}, {"", 0}, {"", -1}}},
      {"last line without a line end keeps all its bytes",
       "A\r\nBD",
       {{"A", 0}, {"BD", 0}, {"", -1}}},
      {"no line end at all", "ABD", {{"ABD", 0}, {"", -1}}},
      {"one byte", "X", {{"X", 0}, {"", -1}}},
      {"CR as the last byte", "ABD\r", {{"ABD", 0}, {"", 0}, {"", -1}}},
      {"Ctrl-Z after the last line end", "A\r\nB\r\n" + z, {{"A", 0}, {"B", 0}, {"", 0}, {"", -1}}},
      {"Ctrl-Z ends the last line", "A\r\nB" + z + "more", {{"A", 0}, {"B", 0}, {"", -1}}},
      {"first Ctrl-Z of the last line counts",
       "A\r\nB" + z + "C" + z + "D",
       {{"A", 0}, {"B", 0}, {"", -1}}},
      {"Ctrl-Z before the last line end is content",
       "A\r\n" + z + "B\r\nD\r\n",
       {{"A", 0}, {z + "B", 0}, {"D", 0}, {"", 0}, {"", -1}}},
      {"lone CRs", "AB\rXY\rEF\r", {{"AB", 0}, {"XY", 0}, {"EF", 0}, {"", 0}, {"", -1}}},
      {"CR then CR LF", "A\r\r\nB", {{"A", 0}, {"", 0}, {"B", 0}, {"", -1}}},
      {"lone LFs", "A\nB\n", {{"A", 0}, {"B", 0}, {"", 0}, {"", -1}}},
      {"LF CR is two line ends", "A\n\rB", {{"A", 0}, {"", 0}, {"B", 0}, {"", -1}}},
      {"mixed line ends", "A\r\nB\nC\rD", {{"A", 0}, {"B", 0}, {"C", 0}, {"D", 0}, {"", -1}}},
      {"other control and code page bytes are content",
       std::string("A\0B\fC\x81\xe9\r\n", 9),
       {{std::string("A\0B\fC\x81\xe9", 7), 0}, {"", 0}, {"", -1}}},
      {"empty file, every call", "", {{"", -1}, {"", -1}}},
  };
}

// Lines around the chunk size, and far longer ones.
std::vector<LineCase> chunkCases() {
  constexpr std::size_t kChunk = LineReader::kChunkSize;
  std::vector<LineCase> cases;
  // At the file's start, a line of kChunk - 2 ends with its CR LF exactly at the chunk's end, one
  // of kChunk - 1 has its LF in the next chunk, and the two longer ones have their whole line end
  // there.
  for (std::size_t length : {kChunk - 2, kChunk - 1, kChunk, kChunk + 1}) {
    const std::string text(length, 'x');
    cases.push_back({"line of " + std::to_string(length) + " at the file's start",
                     text + kCrLf + "next" + kCrLf,
                     {{text, 0}, {"next", 0}, {"", 0}, {"", -1}}});
    // The four bytes of "ab" and its CR LF push the long line along, so it begins inside the chunk
    // and crosses the boundary at another place.
    cases.push_back({"line of " + std::to_string(length) + " from inside the first chunk",
                     "ab" + kCrLf + text + kCrLf + "end",
                     {{"ab", 0}, {text, 0}, {"end", 0}, {"", -1}}});
  }
  const std::string ten(kChunk + 10000, 'y');
  const std::string twenty(2 * kChunk + 20000, 'z');
  // The long lines end in a lone LF and a lone CR, so both kinds must be found in a later chunk
  // than the one where the line began.
  cases.push_back({"lines of more than one and more than two chunks",
                   "A" + kCrLf + ten + "\n" + twenty + "\rB",
                   {{"A", 0}, {ten, 0}, {twenty, 0}, {"B", 0}, {"", -1}}});
  const std::string chunkLine(kChunk - 1, 'p');  // its line end is the chunk's last byte
  // The LF that opens the second chunk belongs to the CR that closed the first. Taken by itself it
  // would give an empty line before Z.
  cases.push_back({"CR LF split between chunks",
                   chunkLine + kCrLf + "Z",
                   {{chunkLine, 0}, {"Z", 0}, {"", -1}}});
  // Here the byte after the closing CR is a line end of its own, so an empty line must come out.
  // The reader may pass over that byte only if it is an LF.
  cases.push_back({"CR closing a chunk, CR opening the next",
                   chunkLine + "\r\rZ",
                   {{chunkLine, 0}, {"", 0}, {"Z", 0}, {"", -1}}});
  cases.push_back(
      {"lone CR closing a chunk", chunkLine + "\rZ", {{chunkLine, 0}, {"Z", 0}, {"", -1}}});
  // No byte follows the CR, yet the empty last line is still due before -1.
  cases.push_back(
      {"CR closing the only chunk", chunkLine + "\r", {{chunkLine, 0}, {"", 0}, {"", -1}}});
  // The CR LF fills the chunk to its last byte, so its CR already has its LF. The LF that opens
  // the next chunk is a second line end.
  cases.push_back({"LF opening a chunk after a line end",
                   std::string(kChunk - 2, 'p') + kCrLf + "\nZ",
                   {{std::string(kChunk - 2, 'p'), 0}, {"", 0}, {"Z", 0}, {"", -1}}});
  const std::string longLast(2 * kChunk + 9000, 'q');
  cases.push_back({"last line of more than two chunks without a line end",
                   "A" + kCrLf + longLast,
                   {{"A", 0}, {longLast, 0}, {"", -1}}});
  const std::string beforeMark(kChunk + 5000, 'q');
  cases.push_back({"Ctrl-Z in a later chunk of the last line",
                   "A" + kCrLf + beforeMark + kCtrlZ + "junk",
                   {{"A", 0}, {beforeMark, 0}, {"", -1}}});
  // A Ctrl-Z cannot cut the line as soon as it is seen: a line end follows it here, which makes it
  // content.
  cases.push_back({"Ctrl-Z in a long line that has a line end",
                   beforeMark + kCtrlZ + "r" + kCrLf,
                   {{beforeMark + kCtrlZ + "r", 0}, {"", 0}, {"", -1}}});

  // Many lines of varied lengths and line ends, the chunk boundaries falling
  // wherever they fall.
  LineCase mixed{"3000 lines with mixed line ends", "", {}};
  // Holds neither CR nor LF, so line ends come only from the table below. It does hold Ctrl-Z,
  // which stays content because each of these lines has a line end.
  const std::string content = std::string("abc XYZ\0\x1a\xff\f", 12);
  const char* ends[] = {"\r\n", "\r", "\n"};
  std::string previousEnd;
  for (int i = 0; i < 3000; ++i) {
    std::string line;
    // 37 and 300 share no factor, so every length from 0 to 299 comes up once in each 300 lines:
    // 0, 37, 74 and so on.
    for (int j = 0; j < (i * 37) % 300; ++j) {
      line += content[(i + j) % content.size()];
    }
    std::string end = ends[i % 3];
    if (previousEnd == "\r" && line.empty() && end == "\n") {
      end = kCrLf;  // a lone CR followed by LF would be a single CR LF
    }
    mixed.bytes += line + end;
    mixed.calls.push_back({line, 0});
    previousEnd = end;
  }
  // Has no line end, so -1 follows it directly, without an empty line between.
  mixed.bytes += "last";
  mixed.calls.push_back({"last", 0});
  mixed.calls.push_back({"", -1});
  cases.push_back(mixed);
  return cases;
}

// GoogleTest builds a new fixture for each test, so the tests can use the same file names without
// meeting each other's files.
class LineReaderTest : public ::testing::Test {
 protected:
  // Gives the path only and creates nothing, for files that must be missing and for FIFOs that the
  // test makes itself.
  std::string pathOf(const std::string& name) const { return dir_.file(name); }

  // Gives back the path. runCase relies on a second write under the same name replacing the
  // earlier bytes.
  std::string writeFile(const std::string& name, const std::string& bytes) const {
    return dir_.write(name, bytes);
  }

  // Plays a case's calls against a fresh reader and checks each result.
  void runCase(const LineCase& c, FileApi& files) {
    SCOPED_TRACE(c.label);
    const std::string path = writeFile("report.txt", c.bytes);
    // Declared before the reader, so it is destroyed after it.
    RunError errors;
    LineReader reader(errors, files);
    ReadStatus status = 7;  // anything but 0 or -1: the first call must set it
    // Text that must be gone after the first call, even if that call finds no line.
    std::string line = "left over";
    for (std::size_t i = 0; i < c.calls.size(); ++i) {
      SCOPED_TRACE("call " + std::to_string(i + 1));
      reader.readLine(path, status, line);
      EXPECT_TRUE(sameBytes(line, c.calls[i].line));
      EXPECT_EQ(status, c.calls[i].status);
      // The file stays open after its last line has been given, and is closed by the call that
      // reports -1.
      EXPECT_EQ(reader.isOpen(), status == 0);
    }
    // Reaching the end is not a failure.
    EXPECT_FALSE(errors.failed()) << errors.message();
  }

  trevanox::testing::TempDir dir_;
};

TEST_F(LineReaderTest, SplitsLines) {
  FileApi& files = posixFileApi();
  for (const LineCase& c : shortCases()) {
    runCase(c, files);
  }
}

TEST_F(LineReaderTest, LinesCrossChunkBoundariesWhole) {
  FileApi& files = posixFileApi();
  for (const LineCase& c : chunkCases()) {
    runCase(c, files);
  }
}

// A pipe may hand over fewer bytes than asked; the lines must not change.
TEST_F(LineReaderTest, ShortReadsGiveTheSameLines) {
  // With 1 byte at a time every CR LF is split between two reads; 3 and 4095 move the splits to
  // other places in the lines.
  for (std::size_t limit : {1u, 3u, 4095u}) {
    SCOPED_TRACE("reads of at most " + std::to_string(limit) + " bytes");
    FaultInjectingFileApi files;
    files.readLimit = limit;
    for (const LineCase& c : shortCases()) {
      runCase(c, files);
    }
    for (const LineCase& c : chunkCases()) {
      runCase(c, files);
    }
  }
}

TEST_F(LineReaderTest, ReadsInWholeChunks) {
  // Lines of 64 bytes, exactly 10 chunks of them.
  const std::string text(62, 'n');
  // 62 bytes of text and a CR LF make 64, so no line crosses a chunk boundary.
  constexpr std::size_t kLines = 10 * LineReader::kChunkSize / 64;
  std::string bytes;
  for (std::size_t i = 0; i < kLines; ++i) {
    bytes += text + kCrLf;
  }
  const std::string path = writeFile("report.txt", bytes);
  FaultInjectingFileApi files;
  RunError errors;
  LineReader reader(errors, files);
  ReadStatus status = 0;
  std::string line;
  std::size_t lines = 0;
  for (reader.readLine(path, status, line); status == 0; reader.readLine(path, status, line)) {
    // Leaves out the empty line that follows the last line end.
    if (!line.empty()) {
      ASSERT_EQ(line, text);
      ++lines;
    }
  }
  // Only lines equal to text were counted, so none was lost or cut.
  EXPECT_EQ(lines, kLines);
  // Ten full chunks, then the read that finds the end.
  EXPECT_EQ(files.readRequests, std::vector<std::size_t>(11, LineReader::kChunkSize));
}

// A short report is read in one chunk of its size rounded up to a page,
// not in the full chunk's room; the lines are the same.
TEST_F(LineReaderTest, ShortReportIsReadInAChunkOfItsSize) {
  constexpr std::size_t kChunk = LineReader::kChunkSize;
  // The requests are the sizes asked for in each read, not the bytes that came back.
  struct SizeCase {
    std::size_t bytes;
    std::vector<std::size_t> requests;
  };
  // Up to the full chunk, the room is larger than the file: 4092 bytes fit in one page of 4096,
  // but 4096 bytes get two pages, 8192. From kChunk on the room stays at kChunk, so kChunk + 4
  // bytes take a full read, a read of the last 4 bytes and one that finds the end.
  const std::vector<SizeCase> cases = {
      // Each read to the end, then the one that finds it.
      {0, {4096}},
      {24, {4096, 4096}},
      {4092, {4096, 4096}},
      {4096, {8192, 8192}},
      {kChunk - 4, {kChunk, kChunk}},
      {kChunk, {kChunk, kChunk}},
      {kChunk + 4, {kChunk, kChunk, kChunk}},
  };
  for (const SizeCase& c : cases) {
    SCOPED_TRACE(c.bytes);
    std::string bytes;
    // Each round adds 4 bytes, and the sizes above are multiples of 4, so they are met exactly.
    while (bytes.size() < c.bytes) {
      bytes += "AB\r\n";
    }
    const std::string path = writeFile("report.txt", bytes);
    FaultInjectingFileApi files;
    RunError errors;
    LineReader reader(errors, files);
    ReadStatus status = 0;
    std::string line;
    std::size_t full = 0;
    for (reader.readLine(path, status, line); status == 0; reader.readLine(path, status, line)) {
      // The empty line after the last line end is not counted, which leaves one line for every 4
      // bytes.
      full += line == "AB" ? 1 : 0;
    }
    EXPECT_FALSE(errors.failed());
    EXPECT_EQ(full, c.bytes / 4);
    EXPECT_EQ(files.readRequests, c.requests);
  }
}

// A report that grows after it was opened is still read to its end, in
// chunks of the size it had, and told as changed.
TEST_F(LineReaderTest, ReportGrownAfterOpeningIsReadWholeAndToldChanged) {
  const std::string path = writeFile("report.txt", "A\r\n");
  RunError errors;
  LineReader reader(errors);
  // Opens the report before any line is asked for, so the size is taken while the file holds 3
  // bytes.
  ASSERT_TRUE(reader.openReport(path));
  {
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE(fd, 0);
    // Three pages in a single line, more than the one page of room that a 3-byte file gets, so the
    // line has to be put together from several reads.
    const std::string more(3 * 4096, 'x');
    ASSERT_EQ(::write(fd, more.data(), more.size()), static_cast<ssize_t>(more.size()));
    ::close(fd);
  }
  ReadStatus status = 0;
  std::vector<std::size_t> lengths;
  for (std::string_view line = reader.readLine(path, status); status == 0;
       line = reader.readLine(path, status)) {
    // Keeps sizes and not the views, so that nothing depends on how long a returned view stays
    // valid.
    lengths.push_back(line.size());
  }
  EXPECT_EQ(lengths, (std::vector<std::size_t>{1, 3 * 4096}));
  // Every line came out, and the change is recorded as a failure all the same.
  EXPECT_TRUE(errors.failed());
}

TEST_F(LineReaderTest, MissingFileIsRecordedAndTriedAgain) {
  const std::string path = pathOf("missing.txt");
  FaultInjectingFileApi files;
  RunError errors;
  LineReader reader(errors, files);
  ReadStatus status = 0;
  std::string line = "left over";
  for (int call = 1; call <= 2; ++call) {
    reader.readLine(path, status, line);
    EXPECT_EQ(line, "");
    EXPECT_EQ(status, -1);
    EXPECT_FALSE(reader.isOpen());
    // Each call tries to open the file again; an earlier failure is not taken for the end of the
    // file.
    EXPECT_EQ(files.openCalls, call);
  }
  EXPECT_EQ(errors.code(), ENOENT);
  EXPECT_EQ(errors.action(), RunError::Action::Open);
  EXPECT_EQ(errors.path(), path);
  EXPECT_EQ(errors.message(), "Cannot open " + path + ": No such file or directory");

  // The file now exists, and the same reader opens it although its earlier calls failed.
  writeFile("missing.txt", "A\r\n");
  reader.readLine(path, status, line);
  EXPECT_EQ(line, "A");
  EXPECT_EQ(status, 0);
}

TEST_F(LineReaderTest, DirectoryIsRefused) {
  RunError errors;
  LineReader reader(errors);
  ReadStatus status = 0;
  std::string line = "left over";
  reader.readLine(dir_.path().string(), status, line);
  EXPECT_EQ(line, "");
  EXPECT_EQ(status, -1);
  EXPECT_FALSE(reader.isOpen());
  EXPECT_EQ(errors.code(), EISDIR);
  // Linux lets a directory be opened for reading and reports EISDIR only when it is read, so the
  // reader has to look at the kind of file while opening for the action to be Open.
  EXPECT_EQ(errors.action(), RunError::Action::Open);
  EXPECT_EQ(errors.path(), dir_.path().string());
}

TEST_F(LineReaderTest, EmptyNameClosesAndTheNextCallStartsOver) {
  const std::string path = writeFile("report.txt", "A\r\nB\r\n");
  FaultInjectingFileApi files;
  RunError errors;
  ReadStatus status = 0;
  std::string line;
  {
    // The reader lives in an inner block so that its destructor has run before the closes are
    // counted for the last time.
    LineReader reader(errors, files);
    reader.readLine("", status, line);  // nothing open: only the status changes
    EXPECT_EQ(status, -1);
    EXPECT_EQ(files.openCalls, 0);

    reader.readLine(path, status, line);
    EXPECT_EQ(line, "A");
    reader.readLine("", status, line);
    EXPECT_EQ(line, "");
    EXPECT_EQ(status, -1);
    EXPECT_FALSE(reader.isOpen());
    EXPECT_EQ(files.closeCalls, 1);

    // Starts again with A; going on where the reader stood would give B.
    reader.readLine(path, status, line);
    EXPECT_EQ(line, "A");
    EXPECT_EQ(status, 0);
  }
  EXPECT_EQ(files.closeCalls, 2) << "the destructor closes the file left open";
  EXPECT_FALSE(errors.failed());
}

TEST_F(LineReaderTest, AnotherNameStillReadsTheOpenFile) {
  const std::string path = writeFile("report.txt", "A\r\nB\r\n");
  const std::string other = writeFile("other.txt", "X\r\n");
  FaultInjectingFileApi files;
  RunError errors;
  LineReader reader(errors, files);
  ReadStatus status = 0;
  std::string line;
  reader.readLine(path, status, line);
  // The name counts only when no file is open. The reader goes on with B, and the other file is
  // not opened.
  reader.readLine(other, status, line);
  EXPECT_EQ(line, "B");
  EXPECT_EQ(files.openCalls, 1);
}

TEST_F(LineReaderTest, StatusSetByTheCallerIsNotRead) {
  const std::string path = writeFile("report.txt", "A\r\nB\r\n");
  RunError errors;
  LineReader reader(errors);
  ReadStatus status = 0;
  std::string line;
  reader.readLine(path, status, line);
  // A call that gives a further line neither reads nor sets the status: 0 is written on opening
  // and -1 at the end. The -1 put here therefore stays although B is delivered and the file is
  // open, so callers must leave the variable alone between calls.
  status = -1;
  reader.readLine(path, status, line);
  EXPECT_EQ(line, "B");
  EXPECT_EQ(status, -1);
  EXPECT_TRUE(reader.isOpen());
}

TEST_F(LineReaderTest, LongFileNameIsUsedWhole) {
  const std::string name(200, 'n');
  const std::string path = writeFile(name, "A\r\n");
  // A decoy under the first 79 characters of the name. If the name were cut there, the wrong file
  // would be read without any error, and only the line would tell.
  writeFile(name.substr(0, 79), "wrong file\r\n");
  RunError errors;
  LineReader reader(errors);
  ReadStatus status = 0;
  std::string line;
  reader.readLine(path, status, line);
  EXPECT_EQ(line, "A");
  EXPECT_FALSE(errors.failed());
}

TEST_F(LineReaderTest, InterruptedReadsAreRetried) {
  const std::string path = writeFile("report.txt", std::string(5000, 'x') + "\r\nB");
  FaultInjectingFileApi files;
  // The steps are used up in order, one for each read: the first read is interrupted, its repeat
  // passes, and the next one is interrupted twice. B has no line end, so the reader must get past
  // these before it knows that B is the last line.
  files.readSteps = {FaultInjectingFileApi::Step::fail(EINTR), FaultInjectingFileApi::Step::pass(),
                     FaultInjectingFileApi::Step::fail(EINTR),
                     FaultInjectingFileApi::Step::fail(EINTR)};
  RunError errors;
  LineReader reader(errors, files);
  ReadStatus status = 0;
  std::string line;
  reader.readLine(path, status, line);
  EXPECT_EQ(line, std::string(5000, 'x'));
  reader.readLine(path, status, line);
  EXPECT_EQ(line, "B");
  EXPECT_EQ(status, 0);
  EXPECT_FALSE(errors.failed());
}

TEST_F(LineReaderTest, FailedReadEndsTheFile) {
  // Chunk 1 holds "A" and the start of a line that goes on into chunk 2.
  const std::string bytes = "A\r\n" + std::string(LineReader::kChunkSize, 'x') + "\r\nB\r\n";
  const std::string path = writeFile("report.txt", bytes);
  struct Failure {
    int atRead;
    std::vector<Call> calls;
  };
  // When the second read fails, A has already been given. The x bytes read so far are not passed
  // off as a line; the call gives an empty line and -1.
  const std::vector<Failure> failures = {
      {1, {{"", -1}}},
      {2, {{"A", 0}, {"", -1}}},
  };
  for (const Failure& f : failures) {
    SCOPED_TRACE("read " + std::to_string(f.atRead) + " fails");
    FaultInjectingFileApi files;
    // Reads before the failing one pass. With atRead 2 the steps are one pass and then EIO.
    for (int i = 1; i < f.atRead; ++i) {
      files.readSteps.push_back(FaultInjectingFileApi::Step::pass());
    }
    files.readSteps.push_back(FaultInjectingFileApi::Step::fail(EIO));
    RunError errors;
    LineReader reader(errors, files);
    ReadStatus status = 0;
    std::string line;
    for (const Call& call : f.calls) {
      reader.readLine(path, status, line);
      EXPECT_EQ(line, call.line);
      EXPECT_EQ(status, call.status);
    }
    EXPECT_FALSE(reader.isOpen());
    EXPECT_EQ(files.closeCalls, 1);
    EXPECT_EQ(errors.code(), EIO);
    EXPECT_EQ(errors.action(), RunError::Action::Read);
    EXPECT_EQ(errors.path(), path);

    // No steps are left, so the reads succeed, and the file begins again at A.
    reader.readLine(path, status, line);  // the next call starts the file again
    EXPECT_EQ(line, "A");
    EXPECT_EQ(status, 0);
  }
}

// The screens read no key while converting, so a FIFO that no process
// writes must not keep them waiting: it is refused at once.
TEST_F(LineReaderTest, FifoWithoutWriterIsRefusedAtOnce) {
  const std::string path = pathOf("fifo");
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0) << std::strerror(errno);
  RunError errors;
  LineReader reader(errors);
  ReadStatus status = 0;
  std::string line = "left over";
  // Runs in a second thread so that a reader stuck in opening shows up as a timeout and does not
  // hang the test.
  auto done = std::async(std::launch::async, [&] { reader.readLine(path, status, line); });
  if (done.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
    // Let the stuck reader go: a writer that arrives and leaves ends its wait.
    const int writer = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
    // Opening a FIFO for writing with O_NONBLOCK fails when no process has it open for reading, so
    // there may be nothing to close.
    if (writer >= 0) {
      ::close(writer);
    }
    // FAIL returns from the test, and the thread still uses its local variables by reference, so
    // it has to finish first.
    done.wait();
    FAIL() << "readLine waited for a writer";
  }
  EXPECT_EQ(line, "");
  EXPECT_EQ(status, -1);
  EXPECT_FALSE(reader.isOpen());
  EXPECT_EQ(errors.message(), "Cannot open " + path + ": no process is writing it");
}

// The command line waits for a FIFO's writer, as a filter does
// (`trevanox -f fr fifo & zcat r.gz > fifo`), and reads it to its end.
TEST_F(LineReaderTest, FifoWaitsForALateWriterWhenAsked) {
  const std::string path = pathOf("fifo");
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0) << std::strerror(errno);
  RunError errors;
  LineReader reader(errors);
  // Without this call a FIFO that has no writer is refused at once, as the test before this one
  // shows.
  reader.waitForWriters(true);
  // Filled by the second thread, and looked at here only after its future is ready.
  std::vector<std::string> lines;
  auto done = std::async(std::launch::async, [&] {
    ReadStatus status = 0;
    std::string line;
    do {
      reader.readLine(path, status, line);
      lines.push_back(line);
    } while (status != -1);
  });
  // Nobody has opened the FIFO for writing yet, so the first readLine must still be waiting.
  EXPECT_EQ(done.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout)
      << "the reader did not wait for a writer";
  // Opened without O_NONBLOCK, so this returns once the reader has its end of the FIFO open.
  const int writer = ::open(path.c_str(), O_WRONLY);
  ASSERT_GE(writer, 0) << std::strerror(errno);
  ASSERT_EQ(::write(writer, "A\r\nB\r\n", 6), 6);
  ::close(writer);
  ASSERT_EQ(done.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  // The first empty line is the one after the last line end; the second comes from the call that
  // gave -1, which the loop stores too.
  EXPECT_EQ(lines, (std::vector<std::string>{"A", "B", "", ""}));
  EXPECT_FALSE(errors.failed()) << errors.message();
}

// A FIFO whose writer is there but has written nothing yet is read as usual.
TEST_F(LineReaderTest, FifoWithAWriterIsReadWithoutWaitingBeingAsked) {
  const std::string path = pathOf("fifo");
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0) << std::strerror(errno);
  const int writer = ::open(path.c_str(), O_RDWR);  // Linux lets this not wait
  ASSERT_GE(writer, 0) << std::strerror(errno);
  RunError errors;
  LineReader reader(errors);
  std::string first;
  auto done = std::async(std::launch::async, [&] {
    ReadStatus status = 0;
    reader.readLine(path, status, first);
  });
  // There is a writer but no byte, so the reader is let in and then waits for data.
  EXPECT_EQ(done.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
  ASSERT_EQ(::write(writer, "NAME\r\n", 6), 6);
  // The line must arrive while the writer is still open, so the reader may not hold back a
  // finished line until the FIFO ends.
  ASSERT_EQ(done.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  ::close(writer);
  EXPECT_EQ(first, "NAME");
  EXPECT_FALSE(errors.failed()) << errors.message();
}

// The end of a FIFO is where its writer closes, not where the bytes written
// so far run out.
TEST_F(LineReaderTest, FifoIsReadUntilItsWriterCloses) {
  const std::string path = pathOf("fifo");
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0) << std::strerror(errno);
  // Opened for reading and writing (as Linux allows) so that it neither waits
  // for a reader nor leaves the FIFO without a writer.
  const int writer = ::open(path.c_str(), O_RDWR);
  ASSERT_GE(writer, 0) << std::strerror(errno);
  // Leaves B without a line end. The first call can give A, but B must be kept until more bytes or
  // the end arrive.
  ASSERT_EQ(::write(writer, "A\r\nB", 4), 4);

  RunError errors;
  LineReader reader(errors);
  ReadStatus status = 7;
  std::string line;
  reader.readLine(path, status, line);
  EXPECT_EQ(line, "A");
  EXPECT_EQ(status, 0);
  // Completes the kept B to the line BC. The writer is closed before the remaining calls because D
  // has no line end, and only the close shows that it is finished; in this single thread the
  // reader would otherwise wait for good.
  ASSERT_EQ(::write(writer, "C\r\nD", 4), 4);
  ::close(writer);

  const std::vector<Call> rest = {{"BC", 0}, {"D", 0}, {"", -1}};
  for (const Call& call : rest) {
    reader.readLine(path, status, line);
    EXPECT_EQ(line, call.line);
    EXPECT_EQ(status, call.status);
  }
  EXPECT_FALSE(errors.failed()) << errors.message();
}

}  // namespace
}  // namespace trevanox

namespace trevanox {
namespace {

// Where reading stands, line by line and after a chunk's lines taken in one go.
TEST_F(LineReaderTest, CountsTheLinesGivenAndTheBytesRead) {
  const std::string path = writeFile("report.txt", "A\r\nBB\nC\rD");
  RunError errors;
  LineReader reader(errors);
  ReadStatus status = 0;
  // The offset stands after the line's own line end: A with CR LF ends at 3, BB with LF at 6, C
  // with CR at 8, and D, which has none, at 9.
  const std::pair<std::size_t, std::uint64_t> expected[] = {{1, 3}, {2, 6}, {3, 8}, {4, 9}};
  for (const auto& [line, offset] : expected) {
    reader.readLine(path, status);
    EXPECT_EQ(reader.lineNumber(), line);
    EXPECT_EQ(reader.offset(), offset);
  }

  std::string many;
  for (int i = 0; i < 3000; ++i) {
    many += "line " + std::to_string(i) + "\r\n";
  }
  const std::string other = writeFile("many.txt", many);
  LineReader second(errors);
  std::size_t taken = 0;
  second.readLine(other, status);
  second.takeLines(other, [&taken](std::string_view) { return ++taken < 100; });
  EXPECT_EQ(second.lineNumber(), 100u);  // the first, then 99 taken
  EXPECT_EQ(second.readLine(other, status), "line 100");
  EXPECT_EQ(second.lineNumber(), 101u);
  EXPECT_EQ(second.offset(), many.find("line 101"));
  EXPECT_FALSE(errors.failed());
}

TEST_F(LineReaderTest, TakeWhileGivesTheLinesReadLineWouldAndStopsWhereAsked) {
  // Runs that takeWhile takes until a line starting with x, which readLine
  // then gives; whatever the reads' splits and the line ends, the lines and
  // their numbers are readLine's own.
  for (const std::string end : {"\n", "\r\n", "\r"}) {
    std::string file;
    for (const char* line : {"a1", "a2", "x3", "", "a5", "x6", "a7", "a8", "a9", "x10", "a11"}) {
      file += std::string(line) + end;
    }
    file += "a12";
    const std::string path = writeFile("report.txt", file);
    // The lines are 0 to 3 bytes long before their ends, so these limits let reads stop inside
    // lines, between CR and LF, and after several lines at once.
    for (std::size_t limit = 1; limit <= 12; ++limit) {
      SCOPED_TRACE("limit " + std::to_string(limit) + ", line end " + std::to_string(end.size()));
      FaultInjectingFileApi files;
      files.readLimit = limit;
      RunError errors;
      LineReader reader(errors, files);
      ReadStatus status = 0;
      std::vector<std::string> got;
      std::vector<std::size_t> numbers;
      do {
        LineReader::ChunkLines lines = reader.chunkLines(path);
        // Taken before the run, so that the numbers of its lines can be worked out from it.
        const std::size_t before = reader.lineNumber();
        std::size_t seen = 0;
        const std::size_t taken = lines.takeWhile([&](std::string_view line) {
          // The file has an empty line, so the length is checked before the first byte.
          if (!line.empty() && line[0] == 'x') {
            return false;
          }
          got.emplace_back(line);
          numbers.push_back(before + ++seen);
          return true;
        });
        // Tells the reader how far the run went. It comes before lineNumber and readLine, so that
        // both go on after the lines already taken.
        reader.tookLines(lines);
        EXPECT_EQ(reader.lineNumber(), before + taken);
        // Gives the line starting with x that stopped the run, or simply the next line if the run
        // ended for another reason. Which lines come by which way may change with the limit, but
        // their order may not.
        got.emplace_back(reader.readLine(path, status));
        numbers.push_back(reader.lineNumber());
      } while (status != -1);
      // The empty string in fourth place is the file's blank line; the last one comes from the
      // call that gave -1, as a12 has no line end.
      const std::vector<std::string> expected = {"a1", "a2", "x3",  "",    "a5",  "x6", "a7",
                                                 "a8", "a9", "x10", "a11", "a12", ""};
      EXPECT_EQ(got, expected);
      // The call that finds the end gives no line, so the number stays at 12.
      const std::vector<std::size_t> expectedNumbers = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 12};
      EXPECT_EQ(numbers, expectedNumbers);
      EXPECT_FALSE(errors.failed());
    }
  }
}

}  // namespace
}  // namespace trevanox
