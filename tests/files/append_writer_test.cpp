#include "files/append_writer.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "support/fake_file_api.hpp"
#include "support/temp_dir.hpp"

namespace trevanox {
namespace {

using trevanox::testing::FakeFileApi;
using Step = FakeFileApi::Step;

const std::string kCrLf = "\r\n";

// A text of `length` bytes that shows where each byte came from.
std::string textOf(std::size_t length, char first) {
  std::string text(length, first);
  for (std::size_t i = 0; i < length; ++i) {
    text[i] = static_cast<char>(first + i % 23);
  }
  return text;
}

class AppendWriterTest : public ::testing::Test {
 protected:
  std::string pathOf(const std::string& name) const { return dir_.file(name); }
  static std::string contents(const std::string& path) { return trevanox::testing::readFile(path); }

  trevanox::testing::TempDir dir_;
  std::string list_ = dir_.file("NAMCODE.NMF");
};

TEST_F(AppendWriterTest, FileHoldsExactlyTheTextsHandedToIt) {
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
    EXPECT_FALSE(trevanox::testing::fileExists(other));
    EXPECT_FALSE(errors.failed()) << errors.message();
  }
}

// One write each time the buffer has to make room, one at the finish.
TEST_F(AppendWriterTest, WritesInBlocks) {
  struct Case {
    std::string label;
    std::vector<std::size_t> textLengths;
    std::vector<std::size_t> writesBeforeFinish;
    std::vector<std::size_t> writes;
  };
  std::vector<std::size_t> names;  // 1000 names of 8 bytes, each with CR LF
  for (int i = 0; i < 1000; ++i) {
    names.push_back(8);
    names.push_back(2);
  }
  const std::vector<Case> cases = {
      {"nothing to write", {}, {}, {}},
      {"two halves fill the buffer without a write", {2048, 2048}, {}, {4096}},
      {"the next text makes room first", {2048, 2048, 1}, {4096}, {4096, 1}},
      {"a full buffer waits for the next text", {4096, 4096}, {4096}, {4096, 4096}},
      {"a long text goes straight out after the buffer", {10, 5000}, {10, 5000}, {10, 5000}},
      {"a long text into an empty buffer", {10000}, {10000}, {10000}},
      {"1000 names", names, {4090, 4090}, {4090, 4090, 1820}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    FakeFileApi files;
    RunError errors;
    AppendWriter writer(errors, files);
    std::string expected;
    writer.appendText(list_, "", "");
    for (std::size_t i = 0; i < c.textLengths.size(); ++i) {
      const std::string text = textOf(c.textLengths[i], static_cast<char>('a' + i % 26));
      writer.appendText(list_, text, "");
      expected += text;
    }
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
  FakeFileApi files;
  RunError errors;
  AppendWriter writer(errors, files);
  std::string expected;
  for (int i = 0; i < 1000; ++i) {
    // 6 bytes a line: after 682 lines 4 bytes are free, room for the name
    // but not for its line end.
    writer.appendText(list_, "ABCD", kCrLf);
    expected += std::string("ABCD") + kCrLf;
  }
  writer.appendText("", "", "");
  ASSERT_GE(files.writeRequests.size(), 2u);
  EXPECT_EQ(files.writeRequests[0], 682u * 6);
  for (std::size_t size : files.writeRequests) {
    EXPECT_EQ(size % 6, 0u);
  }
  EXPECT_EQ(contents(list_), expected);
}

// Texts that may be read past their end are copied a whole move at a
// time; only their own bytes reach the file, and the blocks are the same.
TEST_F(AppendWriterTest, TextsReadPastTheirEndGiveTheSameFileAndBlocks) {
  const std::string source = textOf(200, 'a');
  const std::string otherList = dir_.file("OTHER.NMF");
  FakeFileApi padded;
  FakeFileApi plain;
  RunError errors;
  {
    AppendWriter paddedWriter(errors, padded);
    AppendWriter plainWriter(errors, plain);
    for (std::size_t i = 0; i < 3000; ++i) {
      const std::size_t length = i * 7 % 41;  // 0 to 40: both sides of one move
      const std::string_view name(source.data() + i % 50, length);
      paddedWriter.appendText(list_, name, source.size() - i % 50, kCrLf);
      plainWriter.appendText(otherList, name, kCrLf);
    }
    paddedWriter.appendText("", "", "");
    plainWriter.appendText("", "", "");
  }
  EXPECT_FALSE(errors.failed()) << errors.message();
  EXPECT_GT(padded.writeRequests.size(), 10u);
  EXPECT_EQ(padded.writeRequests, plain.writeRequests);
  EXPECT_EQ(contents(list_), contents(otherList));
}

TEST_F(AppendWriterTest, InterruptedAndShortWritesAreRetried) {
  FakeFileApi files;
  files.writeSteps = {
      Step::fail(EINTR), Step::shorten(1),   Step::shorten(2), Step::pass(),  // "AB\r\n"
      Step::fail(EINTR), Step::shorten(100), Step::shorten(1), Step::pass(),  // the long text
      Step::shorten(3),  Step::pass(),                                        // the finish
  };
  RunError errors;
  AppendWriter writer(errors, files);
  const std::string text = textOf(5000, 'a');
  writer.appendText(list_, "AB", kCrLf);
  writer.appendText(list_, text, kCrLf);
  writer.appendText(list_, "CD", kCrLf);
  writer.appendText("", "", "");
  EXPECT_EQ(contents(list_), "AB\r\n" + text + "\r\nCD\r\n");
  EXPECT_TRUE(files.writeSteps.empty()) << "every scripted write was reached";
  EXPECT_FALSE(errors.failed()) << errors.message();
}

TEST_F(AppendWriterTest, FailedWriteIsRecordedAndLaterTextsDropped) {
  struct Case {
    std::string label;
    Step step;
    int expectedError;
  };
  const std::vector<Case> cases = {
      {"disk full", Step::fail(ENOSPC), ENOSPC},
      {"input/output error", Step::fail(EIO), EIO},
      {"a write that stores nothing", Step::shorten(0), ENOSPC},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    FakeFileApi files;
    files.writeSteps = {c.step};
    files.closeError = EBADF;  // a later failure does not replace the first
    RunError errors;
    AppendWriter writer(errors, files);
    writer.appendText(list_, textOf(4096, 'a'), "");
    writer.appendText(list_, "B", kCrLf);  // makes room: the write fails
    writer.appendText(list_, textOf(5000, 'c'), kCrLf);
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
  writer.appendText("/dev/full", "SMITH John", kCrLf);
  writer.appendText("", "", "");
  EXPECT_FALSE(writer.isOpen());
  EXPECT_EQ(errors.code(), ENOSPC);
  EXPECT_EQ(errors.action(), RunError::Action::Write);
  EXPECT_NE(errors.message().find("/dev/full"), std::string::npos) << errors.message();
  EXPECT_NE(errors.message().find("No space left on device"), std::string::npos)
      << errors.message();
}

TEST_F(AppendWriterTest, RefusedCreateIsRecordedAndTriedAgain) {
  const std::string badPath = pathOf("no-such-dir/NAMCODE.NMF");
  FakeFileApi files;
  RunError errors;
  AppendWriter writer(errors, files);
  writer.appendText(badPath, "A", kCrLf);
  writer.appendText(badPath, "B", kCrLf);
  EXPECT_FALSE(writer.isOpen());
  EXPECT_EQ(files.openCalls, 2);
  EXPECT_EQ(errors.code(), ENOENT);
  EXPECT_EQ(errors.action(), RunError::Action::Create);
  EXPECT_EQ(errors.path(), badPath);
  EXPECT_EQ(errors.message(), "Cannot create " + badPath + ": No such file or directory");

  // The next call, whatever name it brings, creates again.
  writer.appendText(list_, "C", kCrLf);
  writer.appendText("", "", "");
  EXPECT_EQ(contents(list_), "C\r\n");
}

TEST_F(AppendWriterTest, ReadOnlyFileIsNotWritten) {
  if (::geteuid() == 0) {
    GTEST_SKIP() << "root may write a read-only file";
  }
  dir_.write("NAMCODE.NMF", "keep");
  ASSERT_EQ(::chmod(list_.c_str(), 0444), 0) << std::strerror(errno);
  FakeFileApi files;
  RunError errors;
  AppendWriter writer(errors, files);
  writer.appendText(list_, "A", kCrLf);
  writer.appendText(list_, "B", kCrLf);
  writer.appendText("", "", "");
  EXPECT_EQ(files.openCalls, 2);
  EXPECT_EQ(errors.code(), EACCES);
  EXPECT_EQ(errors.action(), RunError::Action::Create);
  EXPECT_EQ(contents(list_), "keep");
}

TEST_F(AppendWriterTest, FinishWithNothingOpenIsQuiet) {
  FakeFileApi files;
  RunError errors;
  AppendWriter writer(errors, files);
  writer.appendText("", "", "");
  writer.appendText("", "A", kCrLf);
  EXPECT_EQ(files.openCalls, 0);
  EXPECT_FALSE(errors.failed()) << errors.message();
}

TEST_F(AppendWriterTest, FailedCloseIsRecorded) {
  FakeFileApi files;
  files.closeError = EIO;
  RunError errors;
  AppendWriter writer(errors, files);
  writer.appendText(list_, "A", kCrLf);
  writer.appendText("", "", "");
  EXPECT_FALSE(writer.isOpen());
  EXPECT_EQ(errors.code(), EIO);
  EXPECT_EQ(errors.action(), RunError::Action::Close);
  EXPECT_EQ(errors.path(), list_);
  EXPECT_EQ(contents(list_), "A\r\n");

  writer.appendText("", "", "");  // the descriptor is gone: never closed twice
  EXPECT_EQ(files.closeCalls, 1);
}

TEST_F(AppendWriterTest, DestructorWritesOutAndCloses) {
  FakeFileApi files;
  RunError errors;
  {
    AppendWriter writer(errors, files);
    writer.appendText(list_, "A", kCrLf);
  }
  EXPECT_EQ(files.closeCalls, 1);
  EXPECT_EQ(contents(list_), "A\r\n");
  EXPECT_FALSE(errors.failed()) << errors.message();
}

}  // namespace
}  // namespace trevanox
