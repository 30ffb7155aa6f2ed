#include "files/write_behind.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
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

constexpr std::size_t kBlock = 4096;
// More blocks than the ring holds, so that every slot is filled and reused.
constexpr std::size_t kManyBlocks = WriteBehind::kSlots * WriteBehind::kBlocksPerSlot * 3 + 5;

// Block i: a length that differs from its neighbours', and bytes that say
// which block they came from.
std::size_t lengthOf(std::size_t i) { return 1 + (i * 977) % kBlock; }
std::string bytesOf(std::size_t i) {
  std::string bytes(lengthOf(i), static_cast<char>('A' + i % 26));
  bytes.back() = static_cast<char>('a' + i % 26);
  return bytes;
}

class WriteBehindTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    if (::sched_getaffinity(0, sizeof cpus, &cpus) == 0 && CPU_COUNT(&cpus) < 2) {
      GTEST_SKIP() << "one processor: no thread is started to write behind";
    }
    fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(fd_, 0);
  }
  void TearDown() override {
    if (fd_ >= 0) {
      ::close(fd_);
    }
  }

  // Hands over `count` blocks, then waits for them to be written; gives
  // what the file should hold.
  std::string handOverBlocks(WriteBehind& behind, std::size_t count) {
    std::string expected;
    char* block = behind.block();
    for (std::size_t i = 0; i < count; ++i) {
      const std::string bytes = bytesOf(i);
      std::memcpy(block, bytes.data(), bytes.size());
      expected += bytes;
      block = behind.handOver(bytes.size());
    }
    behind.drain();
    return expected;
  }

  trevanox::testing::TempDir dir_;
  std::string path_ = dir_.file("LIST.NMF");
  int fd_ = -1;
};

TEST_F(WriteBehindTest, BlocksAreWrittenInOrderEachWithItsOwnWrite) {
  struct Case {
    const char* label;
    std::size_t blocks;
    std::vector<Step> steps;
  };
  const std::vector<Case> cases = {
      {"nothing handed over", 0, {}},
      {"part of one slot", 3, {}},
      {"exactly one slot", WriteBehind::kBlocksPerSlot, {}},
      {"the ring several times over", kManyBlocks, {}},
      {"interrupted and short writes retried",
       kManyBlocks,
       {Step::fail(EINTR), Step::shorten(1), Step::pass(), Step::shorten(100)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ASSERT_EQ(::ftruncate(fd_, 0), 0);
    ASSERT_EQ(::lseek(fd_, 0, SEEK_SET), 0);
    FaultInjectingFileApi files;
    files.writeSteps.assign(c.steps.begin(), c.steps.end());
    std::string expected;
    {
      WriteBehind behind(files, fd_, kBlock + 32);
      ASSERT_TRUE(behind.start());
      expected = handOverBlocks(behind, c.blocks);
      EXPECT_EQ(behind.failure(), 0);
    }
    EXPECT_EQ(trevanox::testing::readFile(path_), expected);
    EXPECT_TRUE(files.writeSteps.empty());
    // Without scripted steps each block is one write of its length.
    if (c.steps.empty()) {
      std::vector<std::size_t> lengths;
      for (std::size_t i = 0; i < c.blocks; ++i) {
        lengths.push_back(lengthOf(i));
      }
      EXPECT_EQ(files.writeRequests, lengths);
    }
  }
}

TEST_F(WriteBehindTest, TheFirstFailedWriteEndsTheWriting) {
  // The block whose write fails: the first, within a slot, at a slot's
  // end, after the ring went round, the last.
  const std::size_t at[] = {0, 5, WriteBehind::kBlocksPerSlot - 1,
                            WriteBehind::kSlots * WriteBehind::kBlocksPerSlot + 2, kManyBlocks - 1};
  const std::vector<std::pair<Step, int>> failures = {
      {Step::fail(EIO), EIO}, {Step::fail(ENOSPC), ENOSPC}, {Step::shorten(0), ENOSPC}};
  for (const std::size_t failing : at) {
    for (const auto& [step, error] : failures) {
      SCOPED_TRACE("block " + std::to_string(failing) + ", errno " + std::to_string(error));
      ASSERT_EQ(::ftruncate(fd_, 0), 0);
      ASSERT_EQ(::lseek(fd_, 0, SEEK_SET), 0);
      FaultInjectingFileApi files;
      files.writeSteps.assign(failing, Step::pass());
      files.writeSteps.push_back(step);
      {
        WriteBehind behind(files, fd_, kBlock + 32);
        ASSERT_TRUE(behind.start());
        handOverBlocks(behind, kManyBlocks);
        EXPECT_EQ(behind.failure(), error);
      }
      // Nothing was tried after the failure; what came before is all there.
      EXPECT_EQ(files.writeRequests.size(), failing + 1);
      std::string before;
      for (std::size_t i = 0; i < failing; ++i) {
        before += bytesOf(i);
      }
      EXPECT_EQ(trevanox::testing::readFile(path_), before);
    }
  }
}

TEST_F(WriteBehindTest, StoppingWritesWhatWasHandedOver) {
  FaultInjectingFileApi files;
  std::string expected;
  {
    WriteBehind behind(files, fd_, kBlock + 32);
    ASSERT_TRUE(behind.start());
    char* block = behind.block();
    // Two whole slots go to the thread; the block after them stays unsent.
    for (std::size_t i = 0; i < 2 * WriteBehind::kBlocksPerSlot; ++i) {
      const std::string bytes = bytesOf(i);
      std::memcpy(block, bytes.data(), bytes.size());
      expected += bytes;
      block = behind.handOver(bytes.size());
    }
  }
  EXPECT_EQ(trevanox::testing::readFile(path_), expected);
}

// A list long enough to be written behind: the same bytes and the same
// write sizes as a short one written in place.
class LongListTest : public ::testing::Test {
 protected:
  // 7 bytes each, with the line end: 45 blocks.
  static constexpr int kNames = static_cast<int>(45 * AppendWriter::kBufferSize / 7);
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
  // Every block but the last holds as many whole 7-byte lines as fit, as
  // in a list written in place.
  ASSERT_GT(files.writeRequests.size(), 30u);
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
    files.writeSteps.assign(failing, Step::pass());
    files.writeSteps.push_back(Step::fail(EIO));
    RunError errors;
    {
      AppendWriter writer(errors, files);
      int handed = 0;
      // The failure is seen soon: within the blocks the ring holds.
      while (!writer.failed() && handed < kNames) {
        writer.appendText(list_, name(handed), "\r\n");
        ++handed;
      }
      EXPECT_TRUE(writer.failed());
      const int ringLines =
          static_cast<int>(WriteBehind::kSlots * WriteBehind::kBlocksPerSlot + 1) *
          static_cast<int>(AppendWriter::kBufferSize / 7);
      EXPECT_LT(handed,
                static_cast<int>(failing + 1) * static_cast<int>(AppendWriter::kBufferSize / 7) +
                    ringLines);
      writer.appendText(list_, "LATE", "\r\n");
      writer.writeOut();
      writer.appendText("", "", "");
    }
    EXPECT_EQ(errors.action(), RunError::Action::Write);
    EXPECT_EQ(errors.code(), EIO);
    EXPECT_EQ(errors.path(), list_);
    EXPECT_EQ(files.writeRequests.size(), failing + 1);
    EXPECT_EQ(trevanox::testing::readFile(list_), "OLD\r\n");
    std::vector<std::string> entries;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
      entries.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(entries, std::vector<std::string>{"NAMCODE.NMF"});
  }
}

}  // namespace
}  // namespace trevanox
