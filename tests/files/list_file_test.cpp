#include "files/list_file.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/fault_injecting_file_api.hpp"
#include "support/temp_dir.hpp"
#include "support/unnamed_files.hpp"

namespace trevanox {
namespace {

using trevanox::testing::FaultInjectingFileApi;
using trevanox::testing::readFile;

// Sets TMPDIR for one test and puts the old value back.
class TmpdirGuard {
 public:
  explicit TmpdirGuard(const std::string& value) {
    if (const char* old = std::getenv("TMPDIR")) {
      saved_ = old;
    }
    ::setenv("TMPDIR", value.c_str(), 1);
  }
  ~TmpdirGuard() {
    if (saved_) {
      ::setenv("TMPDIR", saved_->c_str(), 1);
    } else {
      ::unsetenv("TMPDIR");
    }
  }
  TmpdirGuard(const TmpdirGuard&) = delete;
  TmpdirGuard& operator=(const TmpdirGuard&) = delete;

 private:
  std::optional<std::string> saved_;
};

class ListFileTest : public ::testing::Test {
 protected:
  // The names in the test's directory, sorted: shows a file left behind.
  std::vector<std::string> entries() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
      names.push_back(entry.path().filename().string());
    }
    // A directory is listed in no particular order, so the names are sorted before they are
    // compared or picked by index.
    std::sort(names.begin(), names.end());
    return names;
  }

  // Creates the list, writes text to it and commits it.
  static void writeList(ListFile& list, FileApi& files, const std::string& name,
                        const std::string& text) {
    // A failed ASSERT returns from this helper only; the test that called it goes on to its own
    // checks.
    ASSERT_TRUE(list.create(name));
    // The text is written through the same file API as the list uses, so the write appears in the
    // recorded calls.
    ASSERT_EQ(files.write(list.descriptor(), text.data(), text.size()),
              static_cast<ssize_t>(text.size()));
    list.commit();
  }

  static ino_t inodeOf(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
  }

  trevanox::testing::TempDir dir_;
  // Declared after dir_, because members are initialized in order and this one needs the
  // directory.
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
      // Taken while the list is still being written: the old list and the temporary file stand
      // side by side. The temporary name begins with the list's name, so it sorts second.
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
  // EDQUOT does not say that unnamed files are unsupported, so a named file is not tried and
  // create fails.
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
  // The inode number tells the two ways apart: a rename would bring in the new file's inode, while
  // copying into the old list keeps this one.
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
  // With the rename and the writing in place both refused, the new text can stay only in its own
  // file, which must not be removed.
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
  // Not all file systems take user attributes, and without one there is nothing to carry over, so
  // the test is skipped there.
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
  // The value comes without a closing NUL, so its length is needed. A failed call gives -1, which
  // is turned into an empty string and not into a huge size.
  EXPECT_EQ(std::string(got, length > 0 ? static_cast<std::size_t>(length) : 0), value);
}

// Where the list goes is chosen once, before any name is read, by making
// its file: beside the list, or aside in $TMPDIR where the list's directory
// refuses a new file and an old list is there to copy the new one into.
// Each refusal, and each way a rename fails, in the order of the calls
// from the choice to the end.
TEST_F(ListFileTest, WhereTheListGoesIsChosenBeforeAnyNameAndKeptToTheEnd) {
  const std::string tmp = dir_.file("tmp");
  std::filesystem::create_directory(tmp);
  const TmpdirGuard tmpdir(tmp);
  const std::vector<std::string> beside = {"openat"};
  const std::vector<std::string> aside = {"openat", "open", "openat"};
  const std::vector<std::string> copyIn = {"openat",    "pread",     "write", "pread",
                                           "ftruncate", "fdatasync", "close"};
  const auto join = [](std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  struct Case {
    const char* name;
    std::deque<int> unnamed;  // the list directory's unnamed file, then $TMPDIR's
    int create;               // a named file beside the list
    int rename;
    bool writesAside;
    std::vector<std::string> prepared;  // the calls that choose
    std::vector<std::string> finished;  // the calls after the list's write
  };
  const std::vector<std::string> renamed = {"fdatasync", "linkat", "close", "renameat"};
  const Case cases[] = {
      {"the directory takes it", {}, 0, 0, false, beside, renamed},
      {"EPERM: an immutable directory",
       {EPERM},
       0,
       0,
       true,
       aside,
       join(join({"fdatasync"}, copyIn), {"close"})},
      {"EACCES: not the user's to write",
       {EACCES},
       0,
       0,
       true,
       aside,
       join(join({"fdatasync"}, copyIn), {"close"})},
      {"EROFS: a read-only file system",
       {EROFS},
       0,
       0,
       true,
       aside,
       join(join({"fdatasync"}, copyIn), {"close"})},
      {"no unnamed files, a named one refused",
       {EOPNOTSUPP},
       EACCES,
       0,
       true,
       {"openat", "openat", "open", "openat"},
       join(join({"fdatasync"}, copyIn), {"close"})},
      {"EXDEV at the rename: copied in from the named list",
       {},
       0,
       EXDEV,
       false,
       beside,
       join(join(renamed, {"openat"}), join(copyIn, {"close", "unlinkat"}))},
      {"EBUSY at the rename",
       {},
       0,
       EBUSY,
       false,
       beside,
       join(join(renamed, {"openat"}), join(copyIn, {"close", "unlinkat"}))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dir_.write("NAMCODE.NMF", "OLD LIST, LONGER THAN THE NEW ONE\r\n");
    const ino_t old = inodeOf(list_);
    FaultInjectingFileApi files;
    files.unnamedErrors = c.unnamed;
    files.createError = c.create;
    files.renameError = c.rename;
    RunError errors;
    ListFile list(errors, files);
    ASSERT_TRUE(list.prepare(list_)) << errors.message();
    EXPECT_EQ(files.calls(), c.prepared);
    EXPECT_EQ(list.writesAside(), c.writesAside);
    EXPECT_EQ(readFile(list_), "OLD LIST, LONGER THAN THE NEW ONE\r\n");
    writeList(list, files, list_, "NEW\r\n");
    EXPECT_FALSE(errors.failed()) << errors.message();
    std::vector<std::string> calls = files.calls();
    calls.erase(calls.begin(), calls.begin() + static_cast<std::ptrdiff_t>(c.prepared.size()));
    EXPECT_EQ(calls, join({"write"}, c.finished));
    EXPECT_EQ(readFile(list_), "NEW\r\n");
    if (c.writesAside || c.rename != 0) {
      EXPECT_EQ(inodeOf(list_), old) << "copied into the old list";
    }
    EXPECT_EQ(entries(), (std::vector<std::string>{"NAMCODE.NMF", "tmp"}));
    EXPECT_TRUE(std::filesystem::is_empty(tmp));
  }
}

// Where neither the list's directory nor $TMPDIR takes the file, no list
// can be made: said at once, with both reasons; a new list cannot be
// written aside at all (there is nothing to copy it into).
TEST_F(ListFileTest, WhereNeitherTheDirectoryNorTmpdirTakesTheFileTheListIsRefused) {
  const std::string tmp = dir_.file("tmp");
  std::filesystem::create_directory(tmp);
  struct Case {
    const char* name;
    bool oldList;
    std::string tmpdir;
    std::deque<int> unnamed;
    std::string reason;
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {"$TMPDIR refuses too",
       true,
       tmp,
       {EACCES, EROFS},
       "Permission denied; nor in " + tmp + "/: Read-only file system",
       {"openat", "open", "openat", "close"}},
      {"$TMPDIR is not there",
       true,
       tmp + "/gone",
       {EPERM},
       "Operation not permitted; nor in " + tmp + "/gone/: No such file or directory",
       {"openat", "open"}},
      {"a new list", false, tmp, {EACCES}, "Permission denied", {"openat"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(list_);
    if (c.oldList) {
      dir_.write("NAMCODE.NMF", "OLD\r\n");
    }
    const TmpdirGuard tmpdir(c.tmpdir);
    FaultInjectingFileApi files;
    files.unnamedErrors = c.unnamed;
    RunError errors;
    ListFile list(errors, files);
    EXPECT_FALSE(list.prepare(list_));
    EXPECT_EQ(errors.message(), "Cannot create " + list_ + ": " + c.reason);
    EXPECT_EQ(files.calls(), c.calls);
    EXPECT_FALSE(list.isOpen());
    if (c.oldList) {
      EXPECT_EQ(readFile(list_), "OLD\r\n");
    }
    EXPECT_EQ(entries(), c.oldList ? (std::vector<std::string>{"NAMCODE.NMF", "tmp"})
                                   : std::vector<std::string>{"tmp"});
  }
}

// A list written aside is copied into the old one at the end; when the copy
// fails, the message says whether the old list was written over, and the
// new list is named in $TMPDIR so that it is not lost.
TEST_F(ListFileTest, ACopyFromTmpdirThatFailsKeepsTheNewListThere) {
  using Step = FaultInjectingFileApi::Step;
  const std::string tmp = dir_.file("tmp");
  std::filesystem::create_directory(tmp);
  const TmpdirGuard tmpdir(tmp);
  struct Case {
    const char* name;
    int inPlace;              // opening the old list
    std::deque<Step> writes;  // the list's, then the copy's
    int truncate;
    std::string reason;
    std::string oldAfter;
    std::vector<std::string> finished;
  };
  const std::string old = "OLD LIST, LONGER THAN THE NEW ONE\r\n";
  const Case cases[] = {
      {"the old list cannot be opened",
       EACCES,
       {},
       0,
       "Permission denied",
       old,
       {"write", "fdatasync", "openat", "linkat", "close"}},
      {"the copy's write fails",
       0,
       {Step::pass(), Step::fail(ENOSPC)},
       0,
       "No space left on device; the old list is damaged",
       old,
       {"write", "fdatasync", "openat", "pread", "write", "close", "linkat", "close"}},
      {"the cut to length fails",
       0,
       {},
       EIO,
       "Input/output error; the old list is damaged",
       "NEW\r\nIST, LONGER THAN THE NEW ONE\r\n",
       {"write", "fdatasync", "openat", "pread", "write", "pread", "ftruncate", "close", "linkat",
        "close"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& entry : std::filesystem::directory_iterator(tmp)) {
      std::filesystem::remove(entry.path());
    }
    dir_.write("NAMCODE.NMF", old);
    FaultInjectingFileApi files;
    files.unnamedErrors = {EACCES};
    files.inPlaceError = c.inPlace;
    files.writeSteps = c.writes;
    files.truncateError = c.truncate;
    RunError errors;
    ListFile list(errors, files);
    ASSERT_TRUE(list.prepare(list_)) << errors.message();
    ASSERT_TRUE(list.writesAside());
    const std::size_t prepared = files.calls().size();
    writeList(list, files, list_, "NEW\r\n");
    std::vector<std::string> calls = files.calls();
    calls.erase(calls.begin(), calls.begin() + static_cast<std::ptrdiff_t>(prepared));
    EXPECT_EQ(calls, c.finished);
    EXPECT_EQ(readFile(list_), c.oldAfter);
    std::vector<std::string> kept;
    for (const auto& entry : std::filesystem::directory_iterator(tmp)) {
      kept.push_back(entry.path().string());
    }
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_TRUE(
        std::filesystem::path(kept[0]).filename().string().starts_with("NAMCODE.NMF.trevanox-"));
    EXPECT_EQ(readFile(kept[0]), "NEW\r\n");
    EXPECT_EQ(errors.message(),
              "Cannot write " + list_ + ": " + c.reason + "; the new list is kept as " + kept[0]);
  }
}

// Files of the list's temporary names found beside it are counted when the
// list is prepared, and left; names that only look alike are not counted.
TEST_F(ListFileTest, LeftoversOfEarlierRunsAreFoundAndLeft) {
  dir_.write("NAMCODE.NMF", "OLD\r\n");
  for (const char* other : {"NAMCODE.NMF.trevanox-abc.tmp", "NAMCODE.NMF.trevanox-Ab_12x.tmp",
                            "OTHER.NMF.trevanox-Xy12Ab.tmp", "NAMCODE.NMF.trevanox-Xy12Ab.tmp~"}) {
    dir_.write(other, "x");
  }
  struct Case {
    std::vector<std::string> left;
    std::size_t count;
    std::string name;
  };
  const Case cases[] = {
      {{}, 0, ""},
      {{"NAMCODE.NMF.trevanox-Xy12Ab.tmp"}, 1, list_ + ".trevanox-Xy12Ab.tmp"},
      {{"NAMCODE.NMF.trevanox-Xy12Ab.tmp", "NAMCODE.NMF.trevanox-000000.tmp"},
       2,
       list_ + ".trevanox-*.tmp"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    for (const std::string& left : c.left) {
      dir_.write(left, "LEFT\r\n");
    }
    RunError errors;
    ListFile list(errors);
    ASSERT_TRUE(list.prepare(list_)) << errors.message();
    EXPECT_EQ(list.leftoverCount(), c.count);
    EXPECT_EQ(list.leftoverName(), c.name);
    writeList(list, posixFileApi(), list_, "NEW\r\n");
    for (const std::string& left : c.left) {
      EXPECT_EQ(readFile(dir_.file(left)), "LEFT\r\n");
    }
  }
  // A long list name's temporary names are cut to fit the file system's limit.
  const std::string longEntry(250, 'L');
  const std::string name = temporaryNameFor(longEntry, 0);
  EXPECT_EQ(name.size(), 255u);
  EXPECT_TRUE(isTemporaryNameFor(longEntry, name));
  EXPECT_FALSE(isTemporaryNameFor(std::string(250, 'M'), name));
}

}  // namespace
}  // namespace trevanox
