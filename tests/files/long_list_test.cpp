/*
 * Drives an AppendWriter through a file layer that records write requests and fails them on
 * script, with enough lines to fill about 45 blocks. Lines go in one by one, an append of empty
 * strings ends the list, and the bytes on disk and the sizes of the writes are then compared with
 * what was handed over.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <numeric>
#include <string>
#include <vector>

#include "files/append_writer.hpp"
#include "support/fault_injecting_file_api.hpp"
#include "support/temp_dir.hpp"

namespace trevanox {
namespace {

using trevanox::testing::FaultInjectingFileApi;
using Step = FaultInjectingFileApi::Step;

// A list of many blocks: each block written whole with one write, and a
// failure anywhere ending the list.
class LongListTest : public ::testing::Test {
 protected:
  // 7 bytes each, with the line end: 45 blocks.
  static constexpr int kNames = static_cast<int>(45 * AppendWriter::kBufferSize / 7);
  // The modulo keeps the number at four digits, 1000 to 9999, so a line is 5 + 2 = 7 bytes; the
  // block sizes checked below rest on that.
  static std::string name(int i) { return "N" + std::to_string(1000 + i % 9000); }

  trevanox::testing::TempDir dir_;
  std::string list_ = dir_.file("NAMCODE.NMF");
};

TEST_F(LongListTest, SameBytesAndBlocksAsWrittenInPlace) {
  FaultInjectingFileApi files;
  RunError errors;
  std::string expected;
  {
    AppendWriter writer(errors, files);
    for (int i = 0; i < kNames; ++i) {
      writer.appendText(list_, name(i), "\r\n");
      expected += name(i) + "\r\n";
    }
    writer.appendText("", "", "");
  }
  EXPECT_FALSE(errors.failed()) << errors.message();
  EXPECT_EQ(trevanox::testing::readFile(list_), expected);
  // Every block but the last holds as many whole 7-byte lines as fit.
  ASSERT_GT(files.writeRequests.size(), 30u);
  // Integer division drops the part line: a buffer of 4096 bytes, say, would take 585 lines, 4095
  // bytes.
  const std::size_t perBlock = (AppendWriter::kBufferSize / 7) * 7;
  for (std::size_t i = 0; i + 1 < files.writeRequests.size(); ++i) {
    ASSERT_EQ(files.writeRequests[i], perBlock) << "write " << i;
  }
  EXPECT_EQ(std::accumulate(files.writeRequests.begin(), files.writeRequests.end(), std::size_t{0}),
            expected.size());
}

TEST_F(LongListTest, WriteOutPutsEverythingInTheFile) {
  FaultInjectingFileApi files;
  RunError errors;
  AppendWriter writer(errors, files);
  std::size_t handed = 0;
  std::string expected;
  for (int round = 0; round < 3; ++round) {
    for (int i = 0; i < kNames / 3; ++i) {
      writer.appendText(list_, name(i), "\r\n");
      handed += name(i).size() + 2;
      expected += name(i) + "\r\n";
    }
    // A partly filled block may be pending here; the sum below matches only if writeOut sends that
    // too.
    writer.writeOut();
    EXPECT_EQ(
        std::accumulate(files.writeRequests.begin(), files.writeRequests.end(), std::size_t{0}),
        handed);
  }
  // A long name after the drain goes out after everything before it.
  const std::string longName(10000, 'L');
  writer.appendText(list_, longName, "\r\n");
  writer.appendText("", "", "");
  EXPECT_FALSE(errors.failed()) << errors.message();
  EXPECT_EQ(trevanox::testing::readFile(list_), expected + longName + "\r\n");
}

TEST_F(LongListTest, AWriteFailingMidWayEndsTheListAndKeepsTheOldOne) {
  for (const std::size_t failing : {std::size_t{16}, std::size_t{17}, std::size_t{40}}) {
    SCOPED_TRACE("write " + std::to_string(failing));
    dir_.write("NAMCODE.NMF", "OLD\r\n");
    FaultInjectingFileApi files;
    // Steps are used up one per write: with 16, writes 0 to 15 pass and write 16 gets EIO, so 17
    // requests are counted.
    files.writeSteps.assign(failing, Step::pass());
    files.writeSteps.push_back(Step::fail(EIO));
    RunError errors;
    {
      AppendWriter writer(errors, files);
      int handed = 0;
      // The failure is seen at once: at the block whose write failed.
      while (!writer.failed() && handed < kNames) {
        writer.appendText(list_, name(handed), "\r\n");
        ++handed;
      }
      EXPECT_TRUE(writer.failed());
      // With 16, the 17th block is full after 17 blocks' worth of lines, and the next line, which
      // no longer fits, sets off its write: hence the + 1.
      EXPECT_LE(
          handed,
          static_cast<int>(failing + 1) * static_cast<int>(AppendWriter::kBufferSize / 7) + 1);
      // Calls after the failure must neither write nor replace the recorded error, which the
      // checks after this block would show.
      writer.appendText(list_, "LATE", "\r\n");
      writer.writeOut();
      writer.appendText("", "", "");
    }
    EXPECT_EQ(errors.action(), RunError::Action::Write);
    EXPECT_EQ(errors.code(), EIO);
    EXPECT_EQ(errors.path(), list_);
    EXPECT_EQ(files.writeRequests.size(), failing + 1);
    EXPECT_EQ(trevanox::testing::readFile(list_), "OLD\r\n");
    // A single entry means that no partly written file stays beside the old list.
    std::vector<std::string> entries;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
      entries.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(entries, std::vector<std::string>{"NAMCODE.NMF"});
  }
}

}  // namespace
}  // namespace trevanox
