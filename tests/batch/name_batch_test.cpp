/*
 * Drives names through NameBatch and AppendWriter into a list file and compares the bytes that
 * come out. In edit mode the batch holds names and shows those with a marker to a corrector before
 * they are written; out of it they go straight to the writer. Test, batch and corrector share one
 * ListState, so a change to editMode takes effect in the middle of a run. The finished list is
 * read back only after closeBatch, because until then its bytes may sit in an unnamed file.
 */
#include "batch/name_batch.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "batch/marker_table.hpp"
#include "support/fault_injecting_file_api.hpp"
#include "support/temp_dir.hpp"
#include "support/unnamed_files.hpp"

namespace trevanox {
namespace {

using testing::readFile;
using testing::TempDir;

// A corrector that records what it was shown and acts as a test tells it.
class RecordingCorrector : public NameCorrector {
 public:
  std::vector<std::string> seen;
  // Left empty, the corrector only records, and each name stays as it was.
  std::function<void(NameBatch&, std::size_t)> action;
  void correctName(NameBatch& batch, std::size_t index) override {
    // The name is copied before the action runs, since the action may rename it or remove it from
    // this index.
    seen.emplace_back(batch.name(index));
    if (action) {
      action(batch, index);
    }
  }
};

class NameBatchTest : public ::testing::Test {
 protected:
  // This body runs after batch has been built; the file name still reaches it because the batch
  // reads the shared state later, when it needs the list.
  NameBatchTest() { run.outputName = dir.file("NAMCODE.NMF"); }

  std::string list() const { return readFile(run.outputName); }

  // Declaration order matters: the writer needs error, and the batch needs run, writer and
  // corrector. Destruction goes the other way, so the directory outlives them all.
  TempDir dir;
  ListState run;
  RunError error;
  AppendWriter writer{error};
  RecordingCorrector corrector;
  NameBatch batch{run, writer, &corrector};
};

// The exact bytes expected: CR LF ends every name, the last one too, so {"A", "B"} gives
// "A\r\nB\r\n".
std::string listOf(const std::vector<std::string>& names) {
  std::string out;
  for (const auto& n : names) {
    out += n + "\r\n";
  }
  return out;
}

TEST(MarkerTableTest, FindsTheFirstMarkerInTableOrder) {
  struct Case {
    std::string_view name;
    std::optional<std::size_t> marker;
  };
  const Case cases[] = {
      {"SMITH", std::nullopt}, {"SMITH JR", 0},  // the space, not the capital JR
      {"O'Brien (Mary)", 0},                     // space comes before "(" in the table
      {"Brown(Ann)", 1},       {"Who?", 2},     {"Jones^1", 3},
      {"Lee/Li", 4},           {"SmithJr", 5},  {"Srinivasan", 6},  // "Sr" inside a longer word
      {"SR", std::nullopt},                                         // case-sensitive
      {"JR", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MarkerTable::firstMarker(c.name), c.marker) << c.name;
    EXPECT_EQ(MarkerTable::holdsMarker(c.name), c.marker.has_value()) << c.name;
  }
  // The one-pass test against the table's own search, on names made of
  // marker bytes and their neighbours.
  std::mt19937 random(5);
  // No string terminator is added to this array, so sizeof counts the 12 listed characters and the
  // zero byte is one of them. Single letters can join into "Jr" and "Sr" or into near misses such
  // as "JR" and "jr".
  constexpr char kAlphabet[] = {' ', '(', '?', '^', '/', 'J', 'S', 'r', 'R', 'j', 'A', '\0'};
  for (int round = 0; round < 20000; ++round) {
    // Lengths run from 0 to 5, so empty names are tried too.
    std::string name(random() % 6, 'A');
    for (char& c : name) {
      c = kAlphabet[random() % sizeof kAlphabet];
    }
    ASSERT_EQ(MarkerTable::holdsMarker(name), MarkerTable::firstMarker(name).has_value()) << name;
  }
}

TEST_F(NameBatchTest, ThousandNamesFlushOnceAndCloseOnlyClosesTheFile) {
  std::vector<std::string> names;
  for (int i = 0; i < 1000; ++i) {
    names.push_back("N" + std::to_string(i));
    batch.addName(names.back());
  }
  // No name is waiting even before the close, which leaves closeBatch nothing to write.
  EXPECT_EQ(batch.count(), 0u);
  EXPECT_TRUE(run.outputWritten);
  batch.closeBatch();
  EXPECT_EQ(list(), listOf(names));
  EXPECT_FALSE(error.failed());
}

TEST_F(NameBatchTest, CorrectionOfThe1001stNameComesAfterTheFirstThousandAreWritten) {
  run.editMode = true;
  std::string listWhenAsked;
  corrector.action = [&](NameBatch&, std::size_t) {
    // A missing file reads as empty text and so fails the comparison below.
    listWhenAsked = trevanox::testing::unnamedFileContents(dir.path()).value_or("");
  };
  std::vector<std::string> names;
  for (int i = 0; i < 1000; ++i) {
    names.push_back("N" + std::to_string(i));
    batch.addName(names.back());
  }
  batch.addName("LAST NAME");
  batch.closeBatch();

  ASSERT_EQ(corrector.seen, std::vector<std::string>{"LAST NAME"});
  // While the user is asked, the first thousand are already in the
  // unfinished (unnamed) file in the list's directory, not held in memory.
  EXPECT_EQ(listWhenAsked, listOf(names));
  names.push_back("LAST NAME");
  EXPECT_EQ(list(), listOf(names));
}

TEST_F(NameBatchTest, RemovingTheThirdOfFiveMovesTheLastIntoItsPlaceAndScreensItNext) {
  run.editMode = true;
  corrector.action = [](NameBatch& b, std::size_t index) {
    // The choice goes by name, not index, because index 3 is screened twice: first as "C X", then
    // as "E X", which moved there from index 5. "D X" at index 4 follows.
    if (b.name(index) == "C X") {
      b.removeName(index);
    }
  };
  for (const char* n : {"A X", "B X", "C X", "D X", "E X"}) {
    batch.addName(n);
  }
  batch.closeBatch();
  EXPECT_EQ(corrector.seen, (std::vector<std::string>{"A X", "B X", "C X", "E X", "D X"}));
  EXPECT_EQ(list(), listOf({"A X", "B X", "E X", "D X"}));
}

TEST_F(NameBatchTest, EachFlaggedNameStopsOnceAndUnflaggedNamesNever) {
  run.editMode = true;
  for (const char* n : {"O'Brien (Mary)", "SMITH", "Srinivasan", "SMITH JR", "JONES"}) {
    batch.addName(n);
  }
  batch.closeBatch();
  // The corrector changes nothing, so these names still hold their markers after the stop;
  // screening must move on regardless.
  EXPECT_EQ(corrector.seen, (std::vector<std::string>{"O'Brien (Mary)", "Srinivasan", "SMITH JR"}));
}

TEST_F(NameBatchTest, EndingCorrectionStopsScreeningButEveryNameIsWritten) {
  run.editMode = true;
  corrector.action = [this](NameBatch& b, std::size_t index) {
    b.setName(index, "FIXED");
    run.editMode = false;
  };
  std::vector<std::string> names;
  // Each of these names holds a space and would stop. Going past 1000 shows that correction stays
  // off in the next batch as well.
  for (int i = 0; i < 1500; ++i) {
    names.push_back("NAME " + std::to_string(i));
    batch.addName(names.back());
  }
  batch.closeBatch();
  EXPECT_EQ(corrector.seen.size(), 1u);
  names[0] = "FIXED";
  EXPECT_EQ(list(), listOf(names));
}

TEST_F(NameBatchTest, WithoutEditModeNothingIsScreened) {
  batch.addName("SMITH JR");
  batch.closeBatch();
  EXPECT_TRUE(corrector.seen.empty());
  EXPECT_EQ(list(), "SMITH JR\r\n");
}

// Out of edit mode names go straight to the writer; the list and its
// blocks are those that batches of 1000 give when no name stops.
TEST_F(NameBatchTest, OutOfEditModeTheListAndItsBlocksAreThoseOfTheBatches) {
  std::vector<std::string> names;
  for (int i = 0; i < 12000; ++i) {
    // Name lengths vary from 1 to 49 bytes; i = 47 gives "vv47". Lower-case letters and digits can
    // form no marker.
    names.push_back(std::string(static_cast<std::size_t>(i % 45), 'a' + i % 26) +
                    std::to_string(i));
  }
  const auto convert = [&](bool editMode, trevanox::testing::FaultInjectingFileApi& files) {
    ListState list;
    list.outputName = dir.file(editMode ? "BATCHED.NMF" : "DIRECT.NMF");
    list.editMode = editMode;
    AppendWriter listWriter(error, files);
    RecordingCorrector keeper;  // no name holds a marker
    NameBatch names_{list, listWriter, &keeper};
    for (const std::string& name : names) {
      names_.addName(name);
    }
    names_.closeBatch();
    EXPECT_TRUE(list.outputWritten);
    EXPECT_TRUE(keeper.seen.empty());
    return readFile(list.outputName);
  };
  trevanox::testing::FaultInjectingFileApi batched;
  trevanox::testing::FaultInjectingFileApi direct;
  const std::string batchedList = convert(true, batched);
  EXPECT_EQ(convert(false, direct), batchedList);
  EXPECT_EQ(batchedList, listOf(names));
  // Makes sure the comparison of write requests covers several blocks, not one lone write.
  EXPECT_GT(batched.writeRequests.size(), 2u);
  EXPECT_EQ(direct.writeRequests, batched.writeRequests);
  EXPECT_FALSE(error.failed()) << error.message();
}

// The writer is passed by only out of edit mode, with no name held and the
// list open.
TEST_F(NameBatchTest, NamesGoStraightOnlyOutOfEditModeWithTheListOpen) {
  run.editMode = false;
  EXPECT_EQ(batch.straightWriter(), nullptr) << "no list open yet";
  batch.addName("ADAMS");
  EXPECT_EQ(batch.straightWriter(), &writer);
  run.editMode = true;
  EXPECT_EQ(batch.straightWriter(), nullptr) << "in edit mode";
  // Added in edit mode, so the batch keeps it. A later name sent straight to the writer would land
  // ahead of it in the list.
  batch.addName("BAKER");
  run.editMode = false;
  EXPECT_EQ(batch.straightWriter(), nullptr) << "the batch holds a name";
  batch.closeBatch();
  EXPECT_EQ(list(), listOf({"ADAMS", "BAKER"}));
}

TEST_F(NameBatchTest, NoNamesCreateNoFileAndLeaveAnExistingOneUntouched) {
  dir.write("NAMCODE.NMF", "old list\r\n");
  // The list is opened only for a name to write, so closing an empty batch does not truncate the
  // old file.
  batch.closeBatch();
  EXPECT_FALSE(run.outputWritten);
  EXPECT_EQ(list(), "old list\r\n");
  EXPECT_FALSE(error.failed());
}

TEST_F(NameBatchTest, NamesAreWrittenAsTheyStandWhateverTheirLength) {
  // Longer than a 16-bit length could count: a name is never cut short.
  const std::string longName(70000, 'x');
  batch.addName("  padded  ");
  batch.addName(longName);
  batch.closeBatch();
  // A 16-bit count would wrap 70000 to 4464. The blanks around "padded" survive because only
  // correction trims a name.
  EXPECT_EQ(list(), "  padded  \r\n" + longName + "\r\n");
}

}  // namespace
}  // namespace trevanox
