/*
 * Pins down where the DOSBox log lives and how it is opened, using real files in a temporary home.
 * stateDirectory picks the directory from two strings, and openDosboxLog turns that directory into
 * either an open descriptor with its path or a negative descriptor with a reason. The tests
 * therefore look at the descriptor first and print the reason when it is negative.
 */
#include "run/dosbox_log.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "support/temp_dir.hpp"

namespace trevanox {
namespace {

using testing::TempDir;

TEST(DosboxLogTest, StateDirectoryFollowsTheXdgRules) {
  struct Case {
    // Null stands for an unset variable and "" for one set to nothing; both fall back to the home
    // directory.
    const char* stateHome;
    std::string home;
    std::string directory;
  };
  const Case cases[] = {
      {"/srv/state", "/home/ann", "/srv/state/trevanox"},
      {nullptr, "/home/ann", "/home/ann/.local/state/trevanox"},
      {"", "/home/ann/", "/home/ann/.local/state/trevanox"},
      // A relative XDG_STATE_HOME is to be ignored.
      {"state", "/home/ann", "/home/ann/.local/state/trevanox"},
      {nullptr, "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(stateDirectory(c.stateHome, c.home), c.directory);
  }
}

// Uses lstat, so a link would report its own mode and not its target's. The mask drops the file
// type: 0100600 becomes 0600. A failed lstat leaves the zeroed mode, which matches none of the
// expected values.
mode_t modeOf(const std::string& path) {
  struct stat info {};
  ::lstat(path.c_str(), &info);
  return info.st_mode & 07777;
}

TEST(DosboxLogTest, IsANewPrivateFileEachTime) {
  TempDir home;
  const std::string directory = stateDirectory(nullptr, home.path().string());
  const DosboxLog first = openDosboxLog(directory);
  ASSERT_GE(first.fd.get(), 0) << first.reason;
  EXPECT_EQ(first.path, home.file(".local/state/trevanox/dosbox.log"));
  EXPECT_EQ(modeOf(first.path), 0600u);
  EXPECT_EQ(modeOf(directory), 0700u);
  // The new home has no .local yet, so parents made on the way must be private too.
  EXPECT_EQ(modeOf(home.file(".local/state")), 0700u);
  ASSERT_EQ(::write(first.fd.get(), "old chatter\n", 12), 12);

  // A link put in its place is replaced, not written through.
  std::filesystem::remove(first.path);
  const std::string elsewhere = home.write("elsewhere", "keep\n");
  std::filesystem::create_symlink(elsewhere, first.path);
  const DosboxLog second = openDosboxLog(directory);
  ASSERT_GE(second.fd.get(), 0) << second.reason;
  ASSERT_EQ(::write(second.fd.get(), "new\n", 4), 4);
  EXPECT_FALSE(std::filesystem::is_symlink(first.path));
  EXPECT_EQ(trevanox::testing::readFile(first.path), "new\n");
  EXPECT_EQ(trevanox::testing::readFile(elsewhere), "keep\n");
}

TEST(DosboxLogTest, WhereNoneCanBeMadeSaysWhy) {
  TempDir home;
  home.write("file", "");
  const DosboxLog underAFile = openDosboxLog(home.file("file/trevanox"));
  EXPECT_LT(underAFile.fd.get(), 0);
  EXPECT_EQ(underAFile.reason, home.file("file/trevanox") + ": Not a directory");
  // A link as the log's directory is not followed.
  std::filesystem::create_directory(home.path() / "real");
  std::filesystem::create_directory_symlink(home.path() / "real", home.path() / "trevanox");
  const DosboxLog linked = openDosboxLog(home.file("trevanox"));
  EXPECT_LT(linked.fd.get(), 0);
  EXPECT_FALSE(std::filesystem::exists(home.path() / "real/dosbox.log"));
  EXPECT_EQ(openDosboxLog("").reason, "no home directory is known");
  // Only root can give a directory away. Root could also write there whatever its mode, so the
  // refusal has to come from a check of the owner.
  if (::geteuid() == 0) {
    // Another user's directory.
    std::filesystem::create_directory(home.path() / "theirs");
    ASSERT_EQ(::chown(home.file("theirs").c_str(), 4321, 4321), 0);
    const DosboxLog theirs = openDosboxLog(home.file("theirs"));
    EXPECT_LT(theirs.fd.get(), 0);
    EXPECT_EQ(theirs.reason, home.file("theirs") + ": Operation not permitted");
  }
}

}  // namespace
}  // namespace trevanox
