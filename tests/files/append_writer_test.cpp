/*
 * Drives AppendWriter through its calls: appendText with a file name opens the list or adds to it,
 * appendText with an empty name finishes it, and a RunError shared with the writer keeps the first
 * failure. The tests then look at what the files hold, what the RunError recorded and, where a
 * FaultInjectingFileApi is handed in, how many writes were asked for and how long they were. That
 * object also plays scripted failures, so its steps are set before the writer gets to them.
 * Between them the tests pin down that text gathers in a buffer, that a new list takes the old
 * one's place only at the finish, and that a failed run leaves the old list as it was.
 */
#include "files/append_writer.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "support/fault_injecting_file_api.hpp"
#include "support/temp_dir.hpp"
#include "support/unnamed_files.hpp"

namespace trevanox {
namespace {

using trevanox::testing::FaultInjectingFileApi;
using Step = FaultInjectingFileApi::Step;

const std::string kCrLf = "\r\n";

// A text of `length` bytes that shows where each byte came from.
std::string textOf(std::size_t length, char first) {
  std::string text(length, first);
  for (std::size_t i = 0; i < length; ++i) {
    // The pattern repeats after 23 bytes, which shares no factor with a power of two, so text that
    // is lost or shifted by such a size no longer matches. From 'a', for example, offset 8192
    // holds 'e', since 8192 % 23 is 4.
    text[i] = static_cast<char>(first + i % 23);
  }
  return text;
}

// GoogleTest builds a new fixture for each test, so files do not carry over from one test to the
// next. They do carry over between the cases a test loops through, which is why those loops write
// or remove the list themselves.
class AppendWriterTest : public ::testing::Test {
 protected:
  std::string pathOf(const std::string& name) const { return dir_.file(name); }
  static std::string contents(const std::string& path) { return trevanox::testing::readFile(path); }

  // The names in the test's directory, sorted: shows a file left behind.
  std::vector<std::string> entries() const {
    std::vector<std::string> names;
    // The iterator promises no order, hence the sort before a comparison with a fixed list. It
    // does not go into subdirectories either: a file in "lists" shows up only as "lists".
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  trevanox::testing::TempDir dir_;
  // Built from dir_, so it has to stay declared after it: members are initialised in the order of
  // their declaration.
  std::string list_ = dir_.file("NAMCODE.NMF");
};

TEST_F(AppendWriterTest, FileHoldsExactlyTheTextsHandedToIt) {
  // List and Other become real paths further down, None an empty name. Only the name's being empty
  // makes a call the finish; the texts passed with it are ignored.
  enum class Name { List, Other, None };  // None: the finish call
  struct Text {
    Name name;
    std::string first;
    std::string second;
  };
  struct Case {
    std::string label;
    std::vector<Text> calls;
    std::string expected;
  };
  const std::string longText = textOf(10000, 'a');
  const std::string text5000 = textOf(5000, 'A');
  const std::string half = textOf(2048, 'a');
  // The name counts only for the call that opens the file: "B" sent to other.nmf while the list is
  // open lands in the list, giving "A\r\nB\r\n". The case with raw bytes gives its lengths
  // outright, because a string built from the bare literal would end at the leading NUL; its 4
  // bytes and CR LF make the 6 expected.
  const std::vector<Case> cases = {
      {"names with CR LF",
       {{Name::List, "SMITH John", kCrLf}, {Name::List, "DOE Jane", kCrLf}, {Name::None, "", ""}},
       "SMITH John\r\nDOE Jane\r\n"},
      {"an existing file is emptied", {{Name::List, "", ""}, {Name::None, "", ""}}, ""},
      {"empty first text, non-empty second",
       {{Name::List, "", "X"}, {Name::List, "Y", ""}, {Name::None, "", ""}},
       "XY"},
      {"another name goes to the open file",
       {{Name::List, "A", kCrLf}, {Name::Other, "B", kCrLf}, {Name::None, "", ""}},
       "A\r\nB\r\n"},
      {"the finish writes none of its texts", {{Name::List, "A", ""}, {Name::None, "B", "C"}}, "A"},
      {"bytes as they stand, no end-of-file mark",
       {{Name::List, std::string("\0\x1a\xff\r", 4), kCrLf}, {Name::None, "", ""}},
       std::string("\0\x1a\xff\r\r\n", 6)},
      {"a text longer than the buffer is written whole",
       {{Name::List, "0123456789", ""}, {Name::List, text5000, longText}, {Name::None, "", ""}},
       "0123456789" + text5000 + longText},
      {"texts filling the buffer exactly, then more",
       {{Name::List, half, half}, {Name::List, "x", ""}, {Name::None, "", ""}},
       half + half + "x"},
      {"a second finish does nothing",
       {{Name::List, "A", ""}, {Name::None, "", ""}, {Name::None, "", ""}},
       "A"},
      {"a call after the close starts the file again",
       {{Name::List, "A", ""}, {Name::None, "", ""}, {Name::List, "B", ""}, {Name::None, "", ""}},
       "B"},
  };
  const std::string other = pathOf("other.nmf");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Written afresh for each case, so that old bytes left in the result would show, above all in
    // the case that expects an empty file.
    dir_.write("NAMCODE.NMF", "old contents\r\n");
    RunError errors;
    AppendWriter writer(errors);
    for (const Text& call : c.calls) {
      const std::string name = call.name == Name::List    ? list_
                               : call.name == Name::Other ? other
                                                          : std::string();
      writer.appendText(name, call.first, call.second);
    }
    EXPECT_FALSE(writer.isOpen());
    EXPECT_EQ(contents(list_), c.expected);
    // Checked after every case, as the second name must not even create a file.
    EXPECT_FALSE(trevanox::testing::fileExists(other));
    EXPECT_FALSE(errors.failed()) << errors.message();
  }
}

// One write each time the buffer has to make room, one at the finish.
TEST_F(AppendWriterTest, WritesInBlocks) {
  // Lengths stand for texts here: textLengths are the calls to make, writesBeforeFinish the write
  // sizes asked for until then, and writes the same list once the finish has sent out the rest.
  struct Case {
    std::string label;
    std::vector<std::size_t> textLengths;
    std::vector<std::size_t> writesBeforeFinish;
    std::vector<std::size_t> writes;
  };
  constexpr std::size_t kBlock = AppendWriter::kBufferSize;
  constexpr std::size_t kFirst = AppendWriter::kFirstBlockSize;
  // Names of 7 bytes, each with CR LF: two blocks and some.
  constexpr std::size_t kPerBlock = kBlock / 9 * 9;
  // Name and line end are separate calls in this test, so with 7 or 8 bytes free a name would
  // still go into the block without its line end, and the write sizes expected below would be
  // wrong.
  static_assert(kBlock - kPerBlock < 7, "a block ends with room too small for a name");
  std::vector<std::size_t> names;
  // Enough lines for two full blocks and a remainder that stays in the buffer until the finish.
  // With 8192 bytes again: 1820 + 182 lines are 18018 bytes, written as 8190, 8190 and 1638.
  for (std::size_t i = 0; i < 2 * kBlock / 9 + 182; ++i) {
    names.push_back(7);
    names.push_back(2);
  }
  // A write happens when the next text does not fit, not when the buffer becomes full: two halves
  // cause none, and one more byte sends out the whole block first. A text longer than the buffer
  // is not cut into blocks but written in one piece, after whatever was waiting, so 10 bytes and
  // then kBlock + 5000 give two writes of just those sizes and leave nothing for the finish.
  const std::vector<Case> cases = {
      {"nothing to write", {}, {}, {}},
      {"two halves fill the buffer without a write", {kBlock / 2, kBlock / 2}, {}, {kBlock}},
      {"the next text makes room first", {kBlock / 2, kBlock / 2, 1}, {kBlock}, {kBlock, 1}},
      {"a full buffer waits for the next text", {kBlock, kBlock}, {kBlock}, {kBlock, kBlock}},
      {"a long text goes straight out after the buffer",
       {10, kBlock + 5000},
       {10, kBlock + 5000},
       {10, kBlock + 5000}},
      {"a long text into an empty buffer", {kBlock + 10000}, {kBlock + 10000}, {kBlock + 10000}},
      // The block starts small and grows, unwritten, to its full size.
      {"past the first block's room without a write", {kFirst - 10, 20}, {}, {kFirst + 10}},
      {"a text longer than the first block into an empty buffer",
       {kFirst + 100},
       {},
       {kFirst + 100}},
      {"names",
       names,
       {kPerBlock, kPerBlock},
       {kPerBlock, kPerBlock, names.size() / 2 * 9 - 2 * kPerBlock}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    FaultInjectingFileApi files;
    RunError errors;
    AppendWriter writer(errors, files);
    std::string expected;
    // Opens the file without adding text, so that the case with nothing to write also counts one
    // open and one close.
    writer.appendText(list_, "", "");
    for (std::size_t i = 0; i < c.textLengths.size(); ++i) {
      // The starting letter changes from text to text, so that two texts written in the wrong
      // order would not match.
      const std::string text = textOf(c.textLengths[i], static_cast<char>('a' + i % 26));
      writer.appendText(list_, text, "");
      expected += text;
    }
    // Has to be compared before the finish, which adds the last partial block to the same record.
    EXPECT_EQ(files.writeRequests, c.writesBeforeFinish);
    writer.appendText("", "", "");
    EXPECT_EQ(files.writeRequests, c.writes);
    EXPECT_EQ(files.openCalls, 1);
    EXPECT_EQ(files.closeCalls, 1);
    EXPECT_EQ(contents(list_), expected);
    EXPECT_FALSE(errors.failed()) << errors.message();
  }
}

// A block never ends between a name and its line end, so a list cut short
// (a signal, a full disk) still holds whole lines only.
TEST_F(AppendWriterTest, ANameAndItsLineEndGoOutInOneBlock) {
  FaultInjectingFileApi files;
  RunError errors;
  AppendWriter writer(errors, files);
  std::string expected;
  // 6 bytes a line: after kBufferSize / 6 lines 2 bytes are free, room for
  // the name's half but not for it and its line end.
  constexpr std::size_t kLinesPerBlock = AppendWriter::kBufferSize / 6;
  // The 100 extra lines push the text past one block, so that there is a block boundary to look
  // at.
  for (std::size_t i = 0; i < kLinesPerBlock + 100; ++i) {
    writer.appendText(list_, "ABCD", kCrLf);
    expected += std::string("ABCD") + kCrLf;
  }
  writer.appendText("", "", "");
  ASSERT_GE(files.writeRequests.size(), 2u);
  EXPECT_EQ(files.writeRequests[0], kLinesPerBlock * 6);
  for (std::size_t size : files.writeRequests) {
    // Both texts of a line come in one call here, so a size that is no multiple of 6 would mean
    // that a block ended inside a line.
    EXPECT_EQ(size % 6, 0u);
  }
  EXPECT_EQ(contents(list_), expected);
}

TEST_F(AppendWriterTest, InterruptedAndShortWritesAreRetried) {
  FaultInjectingFileApi files;
  // The steps are used up in order, one for each write. "AB\r\n" goes out as an interrupted try
  // that stores nothing, then 1 byte, 2 bytes and the last 1; the writer has to go on from the
  // first unwritten byte each time, or bytes would be doubled or lost.
  files.writeSteps = {
      Step::fail(EINTR), Step::shorten(1),   Step::shorten(2), Step::pass(),  // "AB\r\n"
      Step::fail(EINTR), Step::shorten(100), Step::shorten(1), Step::pass(),  // the long text
      Step::shorten(3),  Step::pass(),                                        // the finish
  };
  RunError errors;
  AppendWriter writer(errors, files);
  // Longer than the buffer, so the call that brings it first sends out the waiting "AB\r\n" and
  // then writes the text directly, as the script expects.
  const std::string text = textOf(AppendWriter::kBufferSize + 5000, 'a');
  writer.appendText(list_, "AB", kCrLf);
  writer.appendText(list_, text, kCrLf);
  writer.appendText(list_, "CD", kCrLf);
  writer.appendText("", "", "");
  EXPECT_EQ(contents(list_), "AB\r\n" + text + "\r\nCD\r\n");
  // Steps left over would mean fewer writes than planned, and the retries they stand for would
  // have gone untested.
  EXPECT_TRUE(files.writeSteps.empty()) << "every scripted write was reached";
  EXPECT_FALSE(errors.failed()) << errors.message();
}

TEST_F(AppendWriterTest, FailedWriteIsRecordedAndLaterTextsDropped) {
  struct Case {
    std::string label;
    Step step;
    int expectedError;
  };
  // A write that reports 0 bytes sets no error of its own. It counts as a full disk, since trying
  // again could go on forever.
  const std::vector<Case> cases = {
      {"disk full", Step::fail(ENOSPC), ENOSPC},
      {"input/output error", Step::fail(EIO), EIO},
      {"a write that stores nothing", Step::shorten(0), ENOSPC},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    FaultInjectingFileApi files;
    files.writeSteps = {c.step};
    files.closeError = EBADF;  // a later failure does not replace the first
    RunError errors;
    AppendWriter writer(errors, files);
    // Fills the buffer to the last byte without a write, so the scripted failure waits for the
    // next call.
    writer.appendText(list_, textOf(AppendWriter::kBufferSize, 'a'), "");
    writer.appendText(list_, "B", kCrLf);  // makes room: the write fails
    // Long enough to be written directly if the writer still took text. The count staying at 1
    // shows that it is dropped, and that the finish does not try the failed block again.
    writer.appendText(list_, textOf(AppendWriter::kBufferSize + 5000, 'c'), kCrLf);
    writer.appendText(list_, "D", kCrLf);
    EXPECT_EQ(files.writeRequests.size(), 1u);
    writer.appendText("", "", "");
    EXPECT_EQ(files.writeRequests.size(), 1u);
    EXPECT_FALSE(writer.isOpen());
    EXPECT_EQ(files.closeCalls, 1);
    EXPECT_EQ(contents(list_), "");
    EXPECT_EQ(errors.code(), c.expectedError);
    EXPECT_EQ(errors.action(), RunError::Action::Write);
    EXPECT_EQ(errors.path(), list_);
  }
}

TEST_F(AppendWriterTest, FullDeviceIsReported) {
  if (!trevanox::testing::fileExists("/dev/full")) {
    GTEST_SKIP() << "this system has no /dev/full";
  }
  RunError errors;
  AppendWriter writer(errors);
  // /dev/full can be opened but answers each write with ENOSPC. This line is short enough to wait
  // in the buffer, so the failure comes only with the finish call, and from the real file system
  // instead of a script.
  writer.appendText("/dev/full", "SMITH John", kCrLf);
  writer.appendText("", "", "");
  EXPECT_FALSE(writer.isOpen());
  EXPECT_EQ(errors.code(), ENOSPC);
  EXPECT_EQ(errors.action(), RunError::Action::Write);
  EXPECT_NE(errors.message().find("/dev/full"), std::string::npos) << errors.message();
  EXPECT_NE(errors.message().find("No space left on device"), std::string::npos)
      << errors.message();
}

TEST_F(AppendWriterTest, RefusedCreateIsRecordedAndEndsTheList) {
  const std::string badPath = pathOf("no-such-dir/NAMCODE.NMF");
  FaultInjectingFileApi files;
  RunError errors;
  AppendWriter writer(errors, files);
  // This call records the failure, and the next one must not try the directory again or replace
  // what was recorded.
  writer.appendText(badPath, "A", kCrLf);
  writer.appendText(badPath, "B", kCrLf);
  EXPECT_FALSE(writer.isOpen());
  EXPECT_EQ(files.openCalls, 0);  // the missing directory is found first
  EXPECT_EQ(errors.code(), ENOENT);
  EXPECT_EQ(errors.action(), RunError::Action::Create);
  EXPECT_EQ(errors.path(), badPath);
  EXPECT_EQ(errors.message(), "Cannot create " + badPath + ": No such file or directory");

  // The run has failed, so nothing is made, whatever name comes next.
  writer.appendText(list_, "C", kCrLf);
  writer.appendText("", "", "");
  EXPECT_FALSE(trevanox::testing::fileExists(list_));
  EXPECT_EQ(files.openCalls, 0);
}

TEST_F(AppendWriterTest, ReadOnlyFileIsNotWritten) {
  if (::geteuid() == 0) {
    GTEST_SKIP() << "root may write a read-only file";
  }
  dir_.write("NAMCODE.NMF", "keep");
  // Putting a new file in the list's place needs write permission on the directory, not on the old
  // file. The system would therefore let a read-only list be replaced, and the writer has to look
  // at the file's own permission.
  ASSERT_EQ(::chmod(list_.c_str(), 0444), 0) << std::strerror(errno);
  FaultInjectingFileApi files;
  RunError errors;
  AppendWriter writer(errors, files);
  writer.appendText(list_, "A", kCrLf);
  writer.appendText(list_, "B", kCrLf);
  writer.appendText("", "", "");
  EXPECT_EQ(files.openCalls, 0);  // refused before any file is made
  EXPECT_EQ(errors.code(), EACCES);
  EXPECT_EQ(errors.action(), RunError::Action::Create);
  EXPECT_EQ(contents(list_), "keep");
}

TEST_F(AppendWriterTest, FinishWithNothingOpenIsQuiet) {
  FaultInjectingFileApi files;
  RunError errors;
  AppendWriter writer(errors, files);
  writer.appendText("", "", "");
  // An empty name is a finish even when texts come with it; with nothing open it neither makes a
  // file nor counts as an error.
  writer.appendText("", "A", kCrLf);
  EXPECT_EQ(files.openCalls, 0);
  EXPECT_FALSE(errors.failed()) << errors.message();
}

TEST_F(AppendWriterTest, FailedCloseIsRecorded) {
  FaultInjectingFileApi files;
  // The writes themselves succeed here. The system may report lost data only at the close, so its
  // result decides whether there is a list too.
  files.closeError = EIO;
  RunError errors;
  AppendWriter writer(errors, files);
  writer.appendText(list_, "A", kCrLf);
  writer.appendText("", "", "");
  EXPECT_FALSE(writer.isOpen());
  EXPECT_EQ(errors.code(), EIO);
  EXPECT_EQ(errors.action(), RunError::Action::Close);
  EXPECT_EQ(errors.path(), list_);
  EXPECT_EQ(entries(), std::vector<std::string>{}) << "a failed close makes no list";

  writer.appendText("", "", "");  // the descriptor is gone: never closed twice
  // A second close could hit an unrelated file that has since been given the same descriptor
  // number.
  EXPECT_EQ(files.closeCalls, 1);
}

TEST_F(AppendWriterTest, TheListIsReplacedWholeOnlyAtTheFinish) {
  dir_.write("NAMCODE.NMF", "OLD\r\n");
  RunError errors;
  AppendWriter writer(errors);
  writer.appendText(list_, "A", kCrLf);
  // Sends the buffered text to the file without finishing the list, so that the half-way state can
  // be looked at.
  writer.writeOut();
  // Until the finish the old list is as it was; the new one grows beside it
  // in a file with no name, which nothing can leave behind.
  EXPECT_EQ(contents(list_), "OLD\r\n");
  EXPECT_EQ(entries(), std::vector<std::string>{"NAMCODE.NMF"});
  EXPECT_EQ(trevanox::testing::unnamedFileContents(dir_.path()), "A\r\n");

  writer.appendText("", "", "");
  EXPECT_FALSE(errors.failed()) << errors.message();
  EXPECT_EQ(contents(list_), "A\r\n");
  EXPECT_EQ(entries(), std::vector<std::string>{"NAMCODE.NMF"});
}

TEST_F(AppendWriterTest, AnyFailureOfTheRunKeepsTheOldList) {
  struct Case {
    const char* name;
    std::function<void(FaultInjectingFileApi&)> script;
    std::function<void(RunError&)> before;  // a failure elsewhere in the run
    int error;
    bool durable = false;  // the screens' list, synced
  };
  // Each entry fails the run at another point. The size limit lets one block through first, so
  // there the new file already holds text when the error comes. The "report" entry has no file
  // failure at all: the error is recorded by another part of the run, and the finish must notice
  // it in the shared RunError and leave the old list alone.
  const Case cases[] = {
      {"write", [](FaultInjectingFileApi& f) { f.writeSteps = {Step::fail(ENOSPC)}; }, nullptr,
       ENOSPC},
      {"size limit",
       [](FaultInjectingFileApi& f) {
         f.writeSteps = {Step::pass(), Step::fail(EFBIG)};
       },
       nullptr, EFBIG},
      {"close", [](FaultInjectingFileApi& f) { f.closeError = EIO; }, nullptr, EIO},
      {"sync", [](FaultInjectingFileApi& f) { f.syncError = EIO; }, nullptr, EIO, true},
      {"report", nullptr,
       [](RunError& e) { e.record(RunError::Action::Read, "r.txt", RunError::Reason::Changed); },
       ESTALE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dir_.write("NAMCODE.NMF", "OLD\r\n");
    FaultInjectingFileApi files;
    // Either function may be missing from a case, and calling an empty std::function throws.
    if (c.script) {
      c.script(files);
    }
    RunError errors;
    {
      // The inner block ends the writer's life before the checks, so they also cover what its
      // destructor leaves in the directory.
      AppendWriter writer(errors, files);
      if (c.durable) {
        writer.makeDurable();
      }
      // A line is at least 7 bytes ("NAME0" and CR LF), so this comes to about three buffers or
      // more and forces at least two writes before the finish. The size limit case needs the
      // second one.
      for (std::size_t i = 0; i < 3 * AppendWriter::kBufferSize / 7; ++i) {
        writer.appendText(list_, "NAME" + std::to_string(i), kCrLf);
      }
      if (c.before) {
        c.before(errors);
      }
      writer.appendText("", "", "");
    }
    EXPECT_EQ(errors.code(), c.error) << errors.message();
    EXPECT_EQ(contents(list_), "OLD\r\n");
    EXPECT_EQ(entries(), std::vector<std::string>{"NAMCODE.NMF"});
  }
}

TEST_F(AppendWriterTest, AListNamedToTheFileSystemsLimitStillGetsAFileBesideIt) {
  // 255 bytes, the longest one name may be: the unfinished file's name (on
  // a file system without unnamed files) is cut to fit, and still says
  // whose it is.
  const std::string name(255, 'L');
  const std::string list = pathOf(name);
  dir_.write(name, "OLD\r\n");
  FaultInjectingFileApi files;
  // Makes the writer do without an unnamed file, so that the unfinished list has a name and can be
  // seen in the directory.
  files.unnamedError = EOPNOTSUPP;
  RunError errors;
  AppendWriter writer(errors, files);
  writer.appendText(list, "A", kCrLf);
  // Without this the "A" line would still be in the buffer; the file beside the list is looked at
  // while the run is under way.
  writer.writeOut();
  const std::vector<std::string> during = entries();
  ASSERT_EQ(during.size(), 2u);
  // Which of the two names sorts first depends on how the unfinished one begins, so the one that
  // is not the list is picked.
  const std::string& unfinished = during[0] == name ? during[1] : during[0];
  EXPECT_EQ(unfinished.size(), 255u);
  EXPECT_NE(unfinished.find(".trevanox-"), std::string::npos) << unfinished;
  writer.appendText("", "", "");
  EXPECT_FALSE(errors.failed()) << errors.message();
  EXPECT_EQ(contents(list), "A\r\n");
  EXPECT_EQ(entries(), std::vector<std::string>{name});
}

TEST_F(AppendWriterTest, AnUnfinishedListIsRemovedWhenTheWriterGoes) {
  dir_.write("NAMCODE.NMF", "OLD\r\n");
  FaultInjectingFileApi files;
  RunError errors;
  {
    AppendWriter writer(errors, files);
    // No finish follows. The destructor has to close the file and throw the text away, not
    // complete the list: only an explicit finish may replace the old one.
    writer.appendText(list_, "A", kCrLf);
  }
  EXPECT_EQ(files.closeCalls, 1);
  EXPECT_EQ(contents(list_), "OLD\r\n");
  EXPECT_EQ(entries(), std::vector<std::string>{"NAMCODE.NMF"});
}

TEST_F(AppendWriterTest, ASymlinkedListStaysALinkAndItsTargetIsReplaced) {
  std::filesystem::create_directory(pathOf("lists"));
  for (const bool targetExists : {true, false}) {
    SCOPED_TRACE(targetExists ? "target exists" : "dangling link");
    // remove() takes away a link itself and not its target, and does not mind a missing file. Both
    // names must be free again, as create_symlink fails when the link from the first pass still
    // exists.
    std::filesystem::remove(pathOf("lists/real.nmf"));
    std::filesystem::remove(list_);
    if (targetExists) {
      dir_.write("lists/real.nmf", "OLD\r\n");
    }
    // The target is relative, so it is looked up from the link's own directory and not from where
    // the test runs.
    std::filesystem::create_symlink("lists/real.nmf", list_);
    RunError errors;
    AppendWriter writer(errors);
    writer.appendText(list_, "A", kCrLf);
    writer.appendText("", "", "");
    EXPECT_FALSE(errors.failed()) << errors.message();
    // A rename onto the link's own name would have put a plain file there. The writer has to
    // follow the link and replace, or in the dangling case create, the file it names.
    EXPECT_TRUE(std::filesystem::is_symlink(list_));
    EXPECT_EQ(contents(pathOf("lists/real.nmf")), "A\r\n");
    // Capitals sort before small letters, hence this order. The extra parentheses keep the macro
    // from taking the comma in the braces as the end of an argument.
    EXPECT_EQ(entries(), (std::vector<std::string>{"NAMCODE.NMF", "lists"}));
  }
}

TEST_F(AppendWriterTest, PermissionBitsAreTheOldListsOrTheUmasks) {
  const mode_t previous = ::umask(022);
  struct Case {
    std::optional<mode_t> before;
    mode_t after;
  };
  // A new list gets 0666 less the umask 022, which is 0644. The old list's 0664 would also shrink
  // to 0644 under that umask, so finding 0664 again shows that its bits were carried over and not
  // just asked for at creation.
  for (const Case& c : {Case{0600, 0600}, Case{0664, 0664}, Case{std::nullopt, 0644}}) {
    std::filesystem::remove(list_);
    if (c.before) {
      dir_.write("NAMCODE.NMF", "OLD\r\n");
      ASSERT_EQ(::chmod(list_.c_str(), *c.before), 0);
    }
    RunError errors;
    AppendWriter writer(errors);
    writer.appendText(list_, "A", kCrLf);
    writer.appendText("", "", "");
    struct stat info {};
    ASSERT_EQ(::stat(list_.c_str(), &info), 0);
    // st_mode also holds the file type; the mask leaves the permission bits and the set-id and
    // sticky bits.
    EXPECT_EQ(info.st_mode & 07777, c.after) << std::oct << c.after;
  }
  ::umask(previous);
}

TEST_F(AppendWriterTest, AFifoIsWrittenAsItIsAndOnlyWithAReader) {
  const std::string fifo = pathOf("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  {
    RunError errors;
    AppendWriter writer(errors);
    // Opening a FIFO for writing normally waits for a reader, which would hang the run here.
    writer.appendText(fifo, "A", kCrLf);  // no process reads: refused at once
    writer.appendText("", "", "");
    EXPECT_EQ(errors.message(), "Cannot create " + fifo + ": no process is reading it");
  }
  // O_NONBLOCK lets this open return although nobody writes yet. The reader has to be there before
  // the writer opens the FIFO, or the list is refused as above.
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  RunError errors;
  AppendWriter writer(errors);
  writer.appendText(fifo, "A", kCrLf);
  writer.appendText("", "", "");
  EXPECT_FALSE(errors.failed()) << errors.message();
  char got[8] = {};
  // The 3 bytes are in the pipe once the finish has written them. The array starts as zeros, so
  // the text is terminated for the comparison after it.
  EXPECT_EQ(::read(reader, got, sizeof got), 3);
  EXPECT_STREQ(got, "A\r\n");
  ::close(reader);
  EXPECT_EQ(entries(), std::vector<std::string>{"fifo"});
}

TEST_F(AppendWriterTest, ATerminalIsNoList) {
  // A pseudo-terminal serves as the terminal, so the test needs none of its own; O_NOCTTY keeps it
  // from becoming the process's controlling one. The other side can be opened only after grantpt
  // and unlockpt.
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  const std::string terminal = ::ptsname(master);
  RunError errors;
  AppendWriter writer(errors);
  writer.appendText(terminal, "A", kCrLf);
  writer.appendText("", "", "");
  EXPECT_EQ(errors.message(), "Cannot create " + terminal + ": is a terminal");
  ::close(master);
}

TEST_F(AppendWriterTest, AListNameThatLeadsToTheReportIsRefused) {
  const std::string report = dir_.write("report.txt", "REPORT\r\n");
  // Stays open through the whole test, because the /dev/fd and /proc/self/fd names below lead to
  // the report only while this descriptor exists.
  const int fd = ::open(report.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  struct stat info {};
  ASSERT_EQ(::fstat(fd, &info), 0);
  std::filesystem::create_symlink("report.txt", pathOf("link"));
  // A hard link has a path of its own and nothing to follow, so comparing names cannot find it
  // out. Only the file's identity, taken from fstat above, tells that it is the report.
  ASSERT_EQ(::link(report.c_str(), pathOf("hard").c_str()), 0);
  for (const std::string& name :
       {"/dev/fd/" + std::to_string(fd), "/proc/self/fd/" + std::to_string(fd), pathOf("link"),
        pathOf("hard"), report}) {
    SCOPED_TRACE(name);
    RunError errors;
    AppendWriter writer(errors);
    // A refusal both returns false and records the reason, so the appendText calls that follow
    // find a failed run and write nothing.
    EXPECT_FALSE(writer.keepOff(identityOf(info), -1, name));
    EXPECT_EQ(errors.reason(), RunError::Reason::IsTheReport);
    EXPECT_EQ(errors.message(), "Cannot create " + name + ": is the report");
    writer.appendText(name, "A", kCrLf);
    writer.appendText("", "", "");
    EXPECT_EQ(contents(report), "REPORT\r\n");
  }
  // Pointed at the report after the check, before or after the list's file
  // was made: caught when the first names are written.
  for (const bool prepared : {false, true}) {
    SCOPED_TRACE(prepared ? "prepared" : "not prepared");
    // Removes the link made in the first pass, not the report it points to, so that keepOff finds
    // no list and agrees.
    std::filesystem::remove(list_);
    RunError errors;
    AppendWriter writer(errors);
    EXPECT_TRUE(writer.keepOff(identityOf(info), -1, list_));
    if (prepared) {
      EXPECT_TRUE(writer.prepare(list_)) << errors.message();
    }
    // Changes what the name means after it was accepted. The answer from keepOff is therefore not
    // final: the writer has to compare again when the text arrives, also when prepare has already
    // made the file.
    std::filesystem::create_symlink("report.txt", list_);
    writer.appendText(list_, "A", kCrLf);
    writer.appendText("", "", "");
    EXPECT_EQ(errors.reason(), RunError::Reason::IsTheReport);
    EXPECT_EQ(contents(report), "REPORT\r\n");
  }
  ::close(fd);
}

}  // namespace
}  // namespace trevanox
