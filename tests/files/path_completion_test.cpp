#include "files/path_completion.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "files/home_directory.hpp"
#include "support/locale_guard.hpp"
#include "support/temp_dir.hpp"

namespace trevanox {
namespace {

// Directories by the path the completer asks for.
class FakeLister : public DirectoryLister {
 public:
  std::optional<std::vector<DirectoryEntry>> list(const std::string& path) override {
    asked.push_back(path);
    const auto found = directories.find(path);
    if (found == directories.end()) {
      return std::nullopt;
    }
    return found->second;
  }
  std::map<std::string, std::vector<DirectoryEntry>> directories;
  std::vector<std::string> asked;
};

struct CompletionCase {
  std::string prefix;  // code page 437 bytes before the cursor
  std::string added;
};

TEST(PathCompletion, CompletesTheLastPartAsAShellDoes) {
  testing::LocaleGuard locale("C.UTF-8");
  FakeLister lister;
  lister.directories["."] = {{"roots-1994.txt", false},
                             {"roots-1995.txt", false},
                             {"genealogy", true},
                             {"paf.txt", false},
                             {".hidden", false},
                             {"caf\xc3\xa9.txt", false},
                             {"euro\xe2\x82\xac.txt", false},
                             {"linked", true}};
  lister.directories["genealogy/"] = {{"family.txt", false}};
  lister.directories["/"] = {{"srv", true}, {"sbin", true}};
  lister.directories["/home/ann/"] = {{"Documents", true}, {"Desktop", true}};
  lister.directories["/home/ann/Documents/"] = {{"roots.txt", false}};
  lister.directories["caf\xc3\xa9/"] = {{"x.txt", false}};
  PathCompleter completer(lister, "/home/ann");

  const std::vector<CompletionCase> cases = {
      {"p", "af.txt"},    // the one match
      {"r", "oots-199"},  // as far as the matches agree
      {"roots-199", ""},  // more than one way on
      {"roots-1995", ".txt"},
      {"gen", "ealogy/"},  // a directory gets its slash
      {"lin", "ked/"},
      {"genealogy/", "family.txt"},  // into the directory
      {"genealogy/f", "amily.txt"},
      {"x", ""},          // nothing matches
      {"missing/a", ""},  // no such directory
      {".h", "idden"},    // dot names only when asked for
      {"", ""},           // everything matches
      {"/s", ""},
      {"/sr", "v/"},
      {"~", "/"},  // the home directory
      {"~/Doc", "uments/"},
      {"~/Documents/", "roots.txt"},
      {"~/D", ""},
      {"~/De", "sktop/"},
      {"caf", "\x82.txt"},    // shown in the code page
      {"caf\x82/", "x.txt"},  // a typed directory spelled in UTF-8
      {"eu", "ro"},           // up to the first character not shown
      {"euro", ""},
      {"Roots", ""},  // case counts
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.prefix);
    EXPECT_EQ(completer.continuation(c.prefix), c.added);
  }
}

TEST(PathCompletion, HiddenNamesLeftOutOfAnEmptyPart) {
  FakeLister lister;
  lister.directories["."] = {{".profile", false}, {"report.txt", false}};
  PathCompleter completer(lister, "");
  EXPECT_EQ(completer.continuation(""), "report.txt");
  EXPECT_EQ(completer.continuation("."), "profile");
  // Without a home, "~/" is a directory named "~".
  EXPECT_EQ(completer.continuation("~/x"), "");
  EXPECT_EQ(lister.asked.back(), "~/");
}

TEST(PathCompletion, RealDirectoriesAndLinksToThem) {
  testing::TempDir dir;
  std::filesystem::create_directory(dir.path() / "subdir");
  dir.write("subdir/only.txt", "x");
  std::filesystem::create_directory_symlink(dir.path() / "subdir", dir.path() / "via-link");
  dir.write("plain-file", "x");
  PathCompleter completer(posixDirectoryLister(), "");
  const std::string base = dir.path().string() + "/";
  EXPECT_EQ(completer.continuation(base + "su"), "bdir/");
  EXPECT_EQ(completer.continuation(base + "vi"), "a-link/");
  EXPECT_EQ(completer.continuation(base + "pl"), "ain-file");
  EXPECT_EQ(completer.continuation(base + "via-link/"), "only.txt");
  EXPECT_EQ(completer.continuation(base + "nothing/"), "");
}

TEST(HomeDirectory, OnlyALeadingTildeSlashIsExpanded) {
  const std::vector<std::vector<std::string>> cases = {
      {"~/roots.txt", "/home/ann", "/home/ann/roots.txt"},
      {"~/roots.txt", "/home/ann/", "/home/ann/roots.txt"},
      {"~/", "/", "/"},
      {"~", "/home/ann", "~"},
      {"~ann/x", "/home/ann", "~ann/x"},
      {"a/~/x", "/home/ann", "a/~/x"},
      {"~/x", "", "~/x"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(expandHome(c[0], c[1]), c[2]) << c[0] << " with home " << c[1];
  }
}

}  // namespace
}  // namespace trevanox
