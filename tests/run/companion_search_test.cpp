/*
 * Checks how a PATH string is split into directories and which program findCompanion picks from
 * them. The directories come from a FakeCompanionFiles filled per row, so the result depends on
 * the row alone and not on the machine. The expected search runs in passes: NAMCODE along PATH,
 * then namcode along PATH, then DOS programs in the current directory and after that along PATH.
 */
#include "run/companion_search.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fake_companion_files.hpp"

namespace trevanox {
namespace {

using Kind = CompanionProgram::Kind;

// An empty entry arises from a leading, trailing or doubled colon, and from an empty string:
// "/bin::/usr/bin" gives "/bin", ".", "/usr/bin". Order is kept, since the search depends on it.
TEST(SearchDirectoriesTest, EmptyEntriesAreTheCurrentDirectory) {
  const struct {
    std::string path;
    std::vector<std::string> directories;
  } cases[] = {
      {"/bin:/usr/bin", {"/bin", "/usr/bin"}},
      {"", {"."}},
      {":/bin", {".", "/bin"}},
      {"/bin:", {"/bin", "."}},
      {"/bin::/usr/bin", {"/bin", ".", "/usr/bin"}},
      {".:bin:/a b", {".", "bin", "/a b"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(searchDirectories(c.path), c.directories) << "PATH=" << c.path;
  }
}

// Most rows offer more than one candidate, so that a wrong precedence picks a different program
// and fails.
TEST(FindCompanionTest, TakesTheFirstAsTheShellThenTheDosInterpreterWould) {
  const struct {
    const char* name;
    std::string path;
    // Maps a directory to its entries. A trailing '*' marks an executable file and a trailing '/'
    // a directory; a plain name is a file that cannot be executed. A directory without a key, such
    // as /gone, cannot be read, while /empty can be read but holds nothing.
    std::map<std::string, std::vector<std::string>> directories;
    // Holds the kind, the directory, the path to open and the name to run it by. The path keeps
    // the spelling found on disk, but a DOS name is in capitals: NaMcOdE.eXe is run as
    // NAMCODE.EXE. nullopt means nothing was found.
    std::optional<CompanionProgram> found;
  } cases[] = {
      {"NAMCODE on PATH, first PATH entry wins",
       "/a:/b",
       {{"/a", {"NAMCODE*"}}, {"/b", {"NAMCODE*"}}, {".", {"NAMCODE.EXE"}}},
       CompanionProgram{Kind::Linux, "/a", "/a/NAMCODE", "NAMCODE"}},
      {"NAMCODE anywhere on PATH before namcode anywhere",
       "/a:/b",
       {{"/a", {"namcode*"}}, {"/b", {"NAMCODE*"}}},
       CompanionProgram{Kind::Linux, "/b", "/b/NAMCODE", "NAMCODE"}},
      {"namcode before any DOS program",
       "/a",
       {{"/a", {"namcode*", "NAMCODE.COM"}}, {".", {"NAMCODE.COM"}}},
       CompanionProgram{Kind::Linux, "/a", "/a/namcode", "namcode"}},
      {"a NAMCODE that cannot be executed, or a directory, is passed over",
       "/a:/b",
       {{"/a", {"NAMCODE", "namcode/"}}, {"/b", {"namcode*"}}},
       CompanionProgram{Kind::Linux, "/b", "/b/namcode", "namcode"}},
      {"an empty PATH entry is the current directory",
       "/a::/b",
       {{".", {"NAMCODE*"}}, {"/b", {"NAMCODE*"}}},
       CompanionProgram{Kind::Linux, ".", "./NAMCODE", "NAMCODE"}},
      {"a relative PATH entry keeps a slash for exec",
       "bin",
       {{"bin", {"NAMCODE*"}}},
       CompanionProgram{Kind::Linux, "bin", "bin/NAMCODE", "NAMCODE"}},
      {"the root directory",
       "/",
       {{"/", {"NAMCODE*"}}},
       CompanionProgram{Kind::Linux, "/", "/NAMCODE", "NAMCODE"}},
      {"a DOS program in the current directory before one on PATH",
       "/a",
       {{"/a", {"NAMCODE.COM"}}, {".", {"NAMCODE.BAT"}}},
       CompanionProgram{Kind::Dos, ".", "./NAMCODE.BAT", "NAMCODE.BAT"}},
      {".COM before .EXE before .BAT in one directory",
       "/a",
       {{"/a", {"NAMCODE.BAT", "NAMCODE.EXE", "NAMCODE.COM"}}},
       CompanionProgram{Kind::Dos, "/a", "/a/NAMCODE.COM", "NAMCODE.COM"}},
      {".EXE before .BAT",
       "/a",
       {{"/a", {"namcode.bat", "namcode.exe"}}},
       CompanionProgram{Kind::Dos, "/a", "/a/namcode.exe", "NAMCODE.EXE"}},
      {"letters in any case, the DOS name in capitals",
       "/a",
       {{"/a", {"NaMcOdE.eXe"}}},
       CompanionProgram{Kind::Dos, "/a", "/a/NaMcOdE.eXe", "NAMCODE.EXE"}},
      {"two spellings in one directory: always the same one",
       "/a",
       {{"/a", {"namcode.exe", "NAMCODE.EXE"}}},
       CompanionProgram{Kind::Dos, "/a", "/a/NAMCODE.EXE", "NAMCODE.EXE"}},
      {"PATH order for DOS programs, past unreadable and empty directories",
       "/gone:/empty:/a:/b",
       {{"/empty", {}}, {"/a", {"NAMCODE.BAT"}}, {"/b", {"NAMCODE.COM"}}},
       CompanionProgram{Kind::Dos, "/a", "/a/NAMCODE.BAT", "NAMCODE.BAT"}},
      {"a directory named like a DOS program is passed over",
       "/a",
       {{".", {"NAMCODE.COM/"}}, {"/a", {"NAMCODE.EXE"}}},
       CompanionProgram{Kind::Dos, "/a", "/a/NAMCODE.EXE", "NAMCODE.EXE"}},
      {"an empty PATH entry finds the DOS program as the current directory",
       ":/a",
       {{".", {"namcode.com"}}},
       CompanionProgram{Kind::Dos, ".", "./namcode.com", "NAMCODE.COM"}},
      {"names that only look alike are not NAMCODE",
       "/a",
       {{"/a", {"NAMCODE", "NAMCODE.NMF", "NAMCODE.EXE.txt", "NAMCODEX.EXE", "namcode.ex"}},
        {".", {"NAMCODE.NMF", "NAMCODE"}}},
       std::nullopt},
      {"nothing at all", "/a", {}, std::nullopt},
  };
  for (const auto& c : cases) {
    // A new fake per row keeps the entries of one row from being found by the next.
    testing::FakeCompanionFiles files;
    files.directories = c.directories;
    // Compares the optional as a whole, so a missing result and a wrong field both fail.
    EXPECT_EQ(findCompanion(c.path, files), c.found) << c.name;
  }
}

}  // namespace
}  // namespace trevanox
