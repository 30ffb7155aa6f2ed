#include "files/list_file.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "support/fault_injecting_file_api.hpp"
#include "support/temp_dir.hpp"
#include "support/unnamed_files.hpp"

namespace trevanox {
namespace {

using trevanox::testing::FaultInjectingFileApi;
using trevanox::testing::readFile;

class ListFileTest : public ::testing::Test {
 protected:
  // The names in the test's directory, sorted: shows a file left behind.
  std::vector<std::string> entries() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  // Creates the list, writes text to it and commits it.
  static void writeList(ListFile& list, FileApi& files, const std::string& name,
                        const std::string& text) {
    ASSERT_TRUE(list.create(name));
    ASSERT_EQ(files.write(list.descriptor(), text.data(), text.size()),
              static_cast<ssize_t>(text.size()));
    list.commit();
  }

  static ino_t inodeOf(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
  }

  trevanox::testing::TempDir dir_;
  std::string list_ = dir_.file("NAMCODE.NMF");
};

TEST_F(ListFileTest, AListIsSyncedBeforeItReplacesAnotherAndTheScreensAlways) {
  struct Case {
    const char* name;
    bool durable;
    bool oldList;
    std::vector<std::string> calls;  // of write, the syncs, link and rename
  };
  const Case cases[] = {
      {"screens, new list", true, false, {"write", "fdatasync", "linkat", "renameat", "fsync"}},
      {"screens, replacing", true, true, {"write", "fdatasync", "linkat", "renameat", "fsync"}},
      // A list the report can give again need not be synced when it is new;
      // over an old list it is, or a power cut could leave neither.
      {"command line, new list", false, false, {"write", "linkat", "renameat"}},
      {"command line, replacing", false, true, {"write", "fdatasync", "linkat", "renameat"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(list_);
    if (c.oldList) {
      dir_.write("NAMCODE.NMF", "OLD\r\n");
    }
    FaultInjectingFileApi files;
    RunError errors;
    ListFile list(errors, files);
    if (c.durable) {
      list.makeDurable();
    }
    writeList(list, files, list_, "A\r\n");
    EXPECT_FALSE(errors.failed()) << errors.message();
    std::vector<std::string> calls = files.calls();
    std::erase_if(calls, [](const std::string& call) {
      return call != "write" && call != "fdatasync" && call != "fsync" && call != "linkat" &&
             call != "renameat";
    });
    EXPECT_EQ(calls, c.calls);
    EXPECT_EQ(readFile(list_), "A\r\n");
    EXPECT_EQ(entries(), std::vector<std::string>{"NAMCODE.NMF"});
  }
}

TEST_F(ListFileTest, WithoutUnnamedFilesANamedOneBesideTheListServes) {
  // What a file system, or a kernel, without O_TMPFILE answers.
  for (const int error : {EOPNOTSUPP, EISDIR, EINVAL}) {
    SCOPED_TRACE(std::strerror(error));
    for (const bool finished : {true, false}) {
      dir_.write("NAMCODE.NMF", "OLD\r\n");
      FaultInjectingFileApi files;
      files.unnamedError = error;
      RunError errors;
      ListFile list(errors, files);
      ASSERT_TRUE(list.create(list_)) << errors.message();
      ASSERT_EQ(files.write(list.descriptor(), "NEW\r\n", 5), 5);
      const std::vector<std::string> during = entries();
      ASSERT_EQ(during.size(), 2u);
      EXPECT_TRUE(during[1].starts_with("NAMCODE.NMF.trevanox-")) << during[1];
      EXPECT_TRUE(during[1].ends_with(".tmp")) << during[1];
      EXPECT_EQ(readFile(dir_.file(during[1])), "NEW\r\n");
      if (finished) {
        list.commit();
      } else {
        list.abandon();
      }
      EXPECT_FALSE(errors.failed()) << errors.message();
      EXPECT_EQ(readFile(list_), finished ? "NEW\r\n" : "OLD\r\n");
      EXPECT_EQ(entries(), std::vector<std::string>{"NAMCODE.NMF"});
    }
  }
  // Any other refusal is the run's failure, with nothing made.
  dir_.write("NAMCODE.NMF", "OLD\r\n");
  FaultInjectingFileApi files;
  files.unnamedError = EDQUOT;
  RunError errors;
  ListFile list(errors, files);
  EXPECT_FALSE(list.create(list_));
  EXPECT_EQ(errors.message(), "Cannot create " + list_ + ": Disk quota exceeded");
  EXPECT_EQ(readFile(list_), "OLD\r\n");
}

TEST_F(ListFileTest, AFinishedListARenameCannotPlaceIsCopiedInOrKeptUnderItsName) {
  // Copied into the old list: the same file, with the new contents.
  dir_.write("NAMCODE.NMF", "OLD\r\n");
  const ino_t old = inodeOf(list_);
  {
    FaultInjectingFileApi files;
    files.renameError = EBUSY;
    RunError errors;
    ListFile list(errors, files);
    writeList(list, files, list_, "NEW\r\n");
    EXPECT_FALSE(errors.failed()) << errors.message();
    EXPECT_EQ(readFile(list_), "NEW\r\n");
    EXPECT_EQ(inodeOf(list_), old);
    EXPECT_EQ(entries(), std::vector<std::string>{"NAMCODE.NMF"});
  }
  // Neither: the old list stays, the new one is kept and the message says where.
  dir_.write("NAMCODE.NMF", "OLD\r\n");
  FaultInjectingFileApi files;
  files.renameError = EPERM;
  files.inPlaceError = EPERM;
  RunError errors;
  ListFile list(errors, files);
  writeList(list, files, list_, "NEW\r\n");
  EXPECT_EQ(readFile(list_), "OLD\r\n");
  const std::vector<std::string> after = entries();
  ASSERT_EQ(after.size(), 2u);
  const std::string kept = dir_.file(after[1]);
  EXPECT_EQ(readFile(kept), "NEW\r\n");
  EXPECT_EQ(errors.message(),
            "Cannot write " + list_ + ": Operation not permitted; the new list is kept as " + kept);
}

// A copy into the old list writes over it and cuts it to length, never
// emptying it first; one that fails part way says the old list is damaged
// and where the new one is kept.
TEST_F(ListFileTest, ACopyInIsNeverEmptiedFirstAndAFailedOneSaysTheOldListIsDamaged) {
  dir_.write("NAMCODE.NMF", "OLD LIST, LONGER THAN THE NEW ONE\r\n");
  {
    FaultInjectingFileApi files;
    files.renameError = EBUSY;
    RunError errors;
    ListFile list(errors, files);
    writeList(list, files, list_, "NEW\r\n");
    EXPECT_FALSE(errors.failed()) << errors.message();
    EXPECT_EQ(readFile(list_), "NEW\r\n");
    const std::vector<std::string> calls = files.calls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "ftruncate"), 1);
  }
  dir_.write("NAMCODE.NMF", "OLD\r\n");
  FaultInjectingFileApi files;
  files.renameError = EPERM;
  files.writeSteps = {FaultInjectingFileApi::Step::pass(), {ENOSPC}};  // the list's, the copy's
  RunError errors;
  ListFile list(errors, files);
  writeList(list, files, list_, "NEW\r\n");
  const std::vector<std::string> after = entries();
  ASSERT_EQ(after.size(), 2u);
  const std::string kept = dir_.file(after[1]);
  EXPECT_EQ(readFile(kept), "NEW\r\n");
  EXPECT_EQ(errors.message(), "Cannot write " + list_ +
                                  ": Operation not permitted; the old list is damaged; the new "
                                  "list is kept as " +
                                  kept);
}

TEST_F(ListFileTest, TheOldListsExtendedAttributesComeAlong) {
  dir_.write("NAMCODE.NMF", "OLD\r\n");
  const std::string value = "kept";
  if (::setxattr(list_.c_str(), "user.trevanox", value.data(), value.size(), 0) != 0) {
    GTEST_SKIP() << "this file system takes no user attributes: " << std::strerror(errno);
  }
  RunError errors;
  ListFile list(errors);
  writeList(list, posixFileApi(), list_, "NEW\r\n");
  EXPECT_FALSE(errors.failed()) << errors.message();
  EXPECT_EQ(readFile(list_), "NEW\r\n");
  char got[16] = {};
  const ssize_t length = ::getxattr(list_.c_str(), "user.trevanox", got, sizeof got);
  EXPECT_EQ(std::string(got, length > 0 ? static_cast<std::size_t>(length) : 0), value);
}

}  // namespace
}  // namespace trevanox
