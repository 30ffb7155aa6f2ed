/*
 * Checks how the file that a new list would replace is described, and how that description is
 * worded. describeExistingList gives an empty result when there is nothing to replace; otherwise
 * it gives the size and the time of the last change, with the number of names when they could be
 * counted. existingListText turns such a result into one line, with the size in place of the names
 * when counted is false. The tests build files in a temporary folder of their own, and a
 * FaultInjectingFileApi supplies the failed and the short reads.
 */
#include "files/existing_list.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <filesystem>
#include <string>

#include "support/fault_injecting_file_api.hpp"
#include "support/temp_dir.hpp"

namespace trevanox {
namespace {

using testing::FaultInjectingFileApi;
using testing::TempDir;
using Step = FaultInjectingFileApi::Step;

// Noon UTC on 12 Dec 2026: the same day in every time zone from UTC-11 to UTC+11.
constexpr std::time_t kTwelfthOfDecember = 1797076800;

// ASSERT_EQ needs a function that returns void. A failure leaves only this helper, and the calling
// test runs on.
void setModified(const std::string& path, std::time_t when) {
  // utimensat takes the access time first and the modification time second.
  const struct timespec times[2] = {{when, 0}, {when, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

TEST(ExistingListTest, CountsTheNamesOfListsAsTheirToolsSaveThem) {
  struct Case {
    std::string name;
    std::string bytes;
    std::size_t names;
  };
  // The UTF-16 strings give their length, 16 and 10 bytes with the BOM, because they hold zero
  // bytes, and the first of these would otherwise end the string.
  const Case cases[] = {
      {"this program's own, CR LF", "ADAMS\r\nVANDYKE\r\nBROWN\r\n", 3},
      {"a Linux editor's, LF", "ADAMS\nVANDYKE\nBROWN\n", 3},
      {"an old Mac's, CR", "ADAMS\rVANDYKE\rBROWN\r", 3},
      {"no line end after the last", "ADAMS\r\nBROWN", 2},
      {"blank lines hold no name", "ADAMS\r\n\r\n\r\nBROWN\r\n\r\n", 2},
      {"empty", "", 0},
      {"a Windows editor's UTF-8 with its BOM",
       "\xEF\xBB\xBF"
       "ADAMS\r\nBROWN\r\n",
       2},
      // Notepad's "Unicode": a CR LF in 16-bit units is one line end, and a
      // unit whose low byte is 13 is no line end.
      {"UTF-16 little-endian",
       std::string("\xFF\xFE"
                   "A\0\r\0\n\0B\0\r\0\n\0\r\x01",
                   16),
       3},
      {"UTF-16 big-endian", std::string("\xFE\xFF\0A\0\r\0\n\0B", 10), 2},
  };
  TempDir dir;
  for (const Case& c : cases) {
    // Every case writes the same name again, so the count has to come from the bytes now in the
    // file.
    const std::string path = dir.write("NAMCODE.NMF", c.bytes);
    const auto list = describeExistingList(path);
    // An assertion that ends the test, since the lines below dereference the result.
    ASSERT_TRUE(list) << c.name;
    EXPECT_TRUE(list->counted) << c.name;
    EXPECT_EQ(list->names, c.names) << c.name;
    // The size is that of the file as saved, with BOM, line ends and blank lines.
    EXPECT_EQ(list->bytes, c.bytes.size()) << c.name;
  }
}

TEST(ExistingListTest, TellsOnlyAFileThatTheListWouldReplace) {
  TempDir dir;
  const std::string list = dir.write("list.nmf", "ADAMS\r\n");
  // Link targets are relative, so they are looked up from the link's own folder and not from the
  // working directory.
  std::filesystem::create_symlink("list.nmf", dir.path() / "link.nmf");
  std::filesystem::create_symlink("nowhere.nmf", dir.path() / "dangling.nmf");
  std::filesystem::create_directory(dir.path() / "folder.nmf");
  ASSERT_EQ(::mkfifo(dir.file("fifo.nmf").c_str(), 0600), 0);
  EXPECT_FALSE(describeExistingList(dir.file("new.nmf")));
  EXPECT_FALSE(describeExistingList(dir.file("dangling.nmf")));
  EXPECT_FALSE(describeExistingList(dir.file("folder.nmf")));
  // Written as it is, not replaced; and looking must not wait for a writer.
  EXPECT_FALSE(describeExistingList(dir.file("fifo.nmf")));
  EXPECT_FALSE(describeExistingList("/dev/null"));
  // A link is followed, as the list is written through it.
  const auto linked = describeExistingList(dir.file("link.nmf"));
  ASSERT_TRUE(linked);
  EXPECT_EQ(linked->names, 1u);
}

TEST(ExistingListTest, ALargeListIsToldByItsSize) {
  TempDir dir;
  const std::string large = dir.write("large.nmf", "");
  // Growing the empty file fills it with zero bytes. One byte past kCountedListMaxBytes is enough
  // to leave the names uncounted.
  std::filesystem::resize_file(large, kCountedListMaxBytes + 1);
  const auto big = describeExistingList(large);
  ASSERT_TRUE(big);
  EXPECT_FALSE(big->counted);
  EXPECT_EQ(big->bytes, kCountedListMaxBytes + 1);
}

TEST(ExistingListTest, AListThatCannotBeReadIsToldByItsSize) {
  TempDir dir;
  const std::string path = dir.write("NAMCODE.NMF", "ADAMS\r\nBROWN\r\n");
  FaultInjectingFileApi failing;
  failing.readSteps = {Step::fail(EIO)};
  const auto unread = describeExistingList(path, failing);
  ASSERT_TRUE(unread);
  EXPECT_FALSE(unread->counted);
  // Two names of 5 bytes, each with its CR LF, make 14. The size is known although no read
  // succeeded.
  EXPECT_EQ(unread->bytes, 14u);
  // The failed read must not leave the file open.
  EXPECT_EQ(failing.openCalls, failing.closeCalls);
  // Reads that move a few bytes at a time count the same.
  FaultInjectingFileApi slow;
  // Reads of 3 bytes give "ADA", "MS" with the CR, then the LF with "BR", so the first CR LF falls
  // across two reads.
  slow.readLimit = 3;
  const auto counted = describeExistingList(path, slow);
  ASSERT_TRUE(counted);
  EXPECT_TRUE(counted->counted);
  EXPECT_EQ(counted->names, 2u);
}

TEST(ExistingListTest, TextGivesTheCountOrSizeAndTheDay) {
  struct Case {
    ExistingList list;
    std::string text;
  };
  // The values are counted, names, bytes and time. A counted list shows no size, so 9000 does not
  // appear in the first text; the last case goes 20 days on, over the turn of the year.
  const Case cases[] = {
      {{true, 1204, 9000, kTwelfthOfDecember}, "1,204 names, 12 Dec 2026"},
      {{true, 1, 7, kTwelfthOfDecember}, "1 name, 12 Dec 2026"},
      {{true, 0, 0, kTwelfthOfDecember}, "0 names, 12 Dec 2026"},
      {{false, 0, 45312, kTwelfthOfDecember}, "45,312 bytes, 12 Dec 2026"},
      {{false, 0, 1234567890, kTwelfthOfDecember + 20 * 86400}, "1,234,567,890 bytes, 1 Jan 2027"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(existingListText(c.list), c.text);
  }
  // As a locale groups the count, for the command line.
  EXPECT_EQ(existingListText({true, 1204, 9000, kTwelfthOfDecember}, {".", "\3"}),
            "1.204 names, 12 Dec 2026");
  // With no grouping given, the digits stand in one run.
  EXPECT_EQ(existingListText({false, 0, 45312, kTwelfthOfDecember}, {}),
            "45312 bytes, 12 Dec 2026");
}

TEST(ExistingListTest, TheDayIsTheFilesLastChange) {
  TempDir dir;
  const std::string path = dir.write("NAMCODE.NMF", "ADAMS\r\nBROWN\r\n");
  // Set after the write, which stamps the file with the present time; the expected text can then
  // name a fixed day.
  setModified(path, kTwelfthOfDecember);
  const auto list = describeExistingList(path);
  ASSERT_TRUE(list);
  EXPECT_EQ(existingListText(*list), "2 names, 12 Dec 2026");
}

}  // namespace
}  // namespace trevanox
