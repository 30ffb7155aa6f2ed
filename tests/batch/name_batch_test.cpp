#include "batch/name_batch.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "batch/marker_table.hpp"
#include "batch/remembered_answers.hpp"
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

// Names that spell to nothing are dropped and counted; only the first few
// are kept to be named, so that memory does not grow with the file.
TEST_F(NameBatchTest, UnspellableNamesAreCountedAndTheFirstFewKept) {
  batch.resetBatch();
  const std::string longName(1000, '\xCC');
  for (std::size_t i = 0; i < ListState::kUnspellableNamesKept + 50; ++i) {
    batch.addUnspellableName(i == 0 ? longName : "\xCC\x81");
  }
  batch.addName("ADAMS");
  batch.closeBatch();
  EXPECT_EQ(run.namesDropped, ListState::kUnspellableNamesKept + 50);
  EXPECT_EQ(run.unspellableCount, ListState::kUnspellableNamesKept + 50);
  ASSERT_EQ(run.unspellableNames.size(), ListState::kUnspellableNamesKept);
  EXPECT_EQ(run.unspellableNames[0].size(), ListState::kUnspellableNameBytes);
  EXPECT_EQ(run.unspellableNames[1], "\xCC\x81");
  EXPECT_EQ(list(), listOf({"ADAMS"}));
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
  // More than two of the writer's blocks.
  std::vector<std::string> names;
  std::size_t bytes = 0;
  for (int i = 0; bytes < 3 * AppendWriter::kBufferSize; ++i) {
    names.push_back(std::string(static_cast<std::size_t>(i % 45), 'a' + i % 26) +
                    std::to_string(i));
    bytes += names.back().size() + 2;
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

// What the user does at a stop, as the dialog does it to the batch.
std::function<void(NameBatch&, std::size_t)> answerWith(const std::string& text) {
  return [text](NameBatch& b, std::size_t index) {
    if (text.empty()) {
      b.removeName(index);
    } else {
      b.setName(index, text);
    }
  };
}

// A name answered once gets the same answer, without a stop, wherever it
// comes again in the run: corrected, dropped or kept.
TEST_F(NameBatchTest, ANameAnsweredOnceIsAnsweredTheSameWayWithoutAStop) {
  struct Case {
    const char* what;
    std::string answer;
    std::vector<std::string> list;
    std::size_t corrected, correctedAsBefore, dropped, droppedAsBefore;
  };
  const Case cases[] = {
      {"corrected", "VANDYKE", {"VANDYKE", "BROWN", "VANDYKE", "VANDYKE"}, 3, 1, 0, 0},
      {"dropped", "", {"BROWN"}, 0, 0, 3, 1},
      // Kept as it stood: its trailing blanks go at every occurrence.
      {"kept", "VAN DYKE", {"VAN DYKE", "BROWN", "VAN DYKE", "VAN DYKE"}, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    ListState state;
    state.outputName = dir.file(std::string("LIST-") + c.what);
    state.editMode = true;
    AppendWriter listWriter(error);
    RecordingCorrector user;
    user.action = answerWith(c.answer);
    NameBatch names{state, listWriter, &user};
    for (const char* n : {"VAN DYKE", "BROWN", "VAN DYKE ", "VAN DYKE"}) {
      names.addName(n);
    }
    names.closeBatch();
    // "VAN DYKE " was read otherwise: it is a name of its own and stops.
    EXPECT_EQ(user.seen, (std::vector<std::string>{"VAN DYKE", "VAN DYKE "})) << c.what;
    EXPECT_EQ(readFile(state.outputName), listOf(c.list)) << c.what;
    EXPECT_EQ(state.namesCorrected, c.corrected) << c.what;
    EXPECT_EQ(state.namesCorrectedAsBefore, c.correctedAsBefore) << c.what;
    EXPECT_EQ(state.namesDropped, c.dropped) << c.what;
    EXPECT_EQ(state.namesDroppedAsBefore, c.droppedAsBefore) << c.what;
  }
}

// Esc keeps the rest unchanged: a name answered before it stays as read
// after it, and the name at the Esc stop keeps what was typed.
TEST_F(NameBatchTest, AfterEscNoAnswerIsGivenAgain) {
  run.editMode = true;
  corrector.action = [this](NameBatch& b, std::size_t index) {
    b.setName(index, b.name(index) == "VAN DYKE" ? "VANDYKE" : "TYPED");
    run.editMode = b.name(index) == "VANDYKE";  // Esc at the second stop
  };
  for (const char* n : {"VAN DYKE", "DE LA CRUZ", "VAN DYKE", "DE LA CRUZ"}) {
    batch.addName(n);
  }
  batch.closeBatch();
  EXPECT_EQ(corrector.seen, (std::vector<std::string>{"VAN DYKE", "DE LA CRUZ"}));
  EXPECT_EQ(list(), listOf({"VANDYKE", "TYPED", "VAN DYKE", "DE LA CRUZ"}));
  EXPECT_EQ(run.namesCorrected, 2u);
  EXPECT_EQ(run.namesCorrectedAsBefore, 0u);
}

// An answer given in the first thousand applies in the second, after the
// first has been written.
TEST_F(NameBatchTest, AnAnswerOfTheFirstBatchAppliesInTheNext) {
  run.editMode = true;
  corrector.action = answerWith("VANDYKE");
  std::vector<std::string> names;
  for (int i = 0; i < 2500; ++i) {
    names.push_back(i % 500 == 0 ? "VAN DYKE" : "N" + std::to_string(i));
    batch.addName(names.back());
  }
  batch.closeBatch();
  EXPECT_EQ(corrector.seen, std::vector<std::string>{"VAN DYKE"});
  for (auto& n : names) {
    n = n == "VAN DYKE" ? "VANDYKE" : n;
  }
  EXPECT_EQ(list(), listOf(names));
  EXPECT_EQ(run.namesCorrected, 5u);
  EXPECT_EQ(run.namesCorrectedAsBefore, 4u);
}

// A respelled name is remembered by its original, not by its spelling: two
// originals that spell alike each stop, and a name read as it is never
// takes a respelled one's answer.
TEST_F(NameBatchTest, RespelledNamesAreRememberedByTheirOriginal) {
  run.editMode = true;
  std::vector<std::string> originals;
  corrector.action = [&originals](NameBatch& b, std::size_t index) {
    originals.emplace_back(b.respelled(index) ? "~" + std::string(b.original(index))
                                              : std::string(b.original(index)));
    b.setName(index, "Z" + std::to_string(originals.size()));
  };
  batch.addChangedName("Zykov", "\u0417\u044b\u043a\u043e\u0432");  // Cyrillic
  batch.addChangedName("Zykov", "\u0396ykov");                      // a Greek Zeta
  batch.addName("Zykov");                                           // no marker: no stop
  batch.addChangedName("Zykov", "\u0417\u044b\u043a\u043e\u0432");
  batch.addName("Zykov Jr");
  batch.closeBatch();
  EXPECT_EQ(originals, (std::vector<std::string>{"~\u0417\u044b\u043a\u043e\u0432", "~\u0396ykov",
                                                 "Zykov Jr"}));
  EXPECT_EQ(list(), listOf({"Z1", "Z2", "Zykov", "Z1", "Z3"}));
  EXPECT_EQ(run.namesCorrectedAsBefore, 1u);
}

// Out of edit mode a respelled name goes on as any other and nothing of
// its original is kept.
TEST_F(NameBatchTest, OutOfEditModeARespelledNameGoesStraightOn) {
  batch.addChangedName("Zykov", "\u0417\u044b\u043a\u043e\u0432");
  batch.addName("ADAMS");
  batch.closeBatch();
  EXPECT_TRUE(corrector.seen.empty());
  EXPECT_EQ(list(), listOf({"Zykov", "ADAMS"}));
}

// More distinct names than the memory holds: those past its bound stop at
// each occurrence, as without it; those within it still take their answer.
TEST_F(NameBatchTest, PastTheBoundNamesStopEachTimeAsBefore) {
  run.editMode = true;
  corrector.action = answerWith("FIXED");
  const std::size_t distinct = RememberedAnswers::kMaxNames + 10;
  for (int round = 0; round < 2; ++round) {
    for (std::size_t i = 0; i < distinct; ++i) {
      batch.addName("A " + std::to_string(i));
    }
  }
  batch.closeBatch();
  EXPECT_EQ(corrector.seen.size(), distinct + 10);
  EXPECT_EQ(corrector.seen.back(), "A " + std::to_string(distinct - 1));
  EXPECT_EQ(run.namesCorrectedAsBefore, RememberedAnswers::kMaxNames);
}

TEST(RememberedAnswersTest, KeepsTheFirstAnswerAndBoundsNamesAndBytes) {
  RememberedAnswers answers;
  answers.remember("VAN DYKE", false, "VANDYKE");
  answers.remember("VAN DYKE", false, "OTHER");
  answers.remember("VAN DYKE", true, "");
  EXPECT_EQ(answers.find("VAN DYKE", false), std::optional<std::string_view>("VANDYKE"));
  EXPECT_EQ(answers.find("VAN DYKE", true), std::optional<std::string_view>(""));
  EXPECT_EQ(answers.find("VAN  DYKE", false), std::nullopt);

  // A name too long for the bytes left is not kept; a short one still is.
  const std::string huge(RememberedAnswers::kMaxBytes, 'x');
  answers.remember(huge, false, "");
  EXPECT_EQ(answers.find(huge, false), std::nullopt);
  answers.remember("SHORT X", false, "SHORTX");
  EXPECT_EQ(answers.find("SHORT X", false), std::optional<std::string_view>("SHORTX"));
  EXPECT_EQ(answers.size(), 3u);
}

}  // namespace
}  // namespace trevanox
