#include "console/file_name_encoding.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/locale_guard.hpp"

namespace trevanox {
namespace {

using testing::LocaleGuard;

struct SpellingCase {
  const char* locale;
  std::string shown;    // code page 437 bytes in the field
  std::string spelled;  // the file-system name
};

// C.UTF-8 spells the locale's way; C has ASCII only, so UTF-8 stands in.
TEST(FileNameEncoding, TypedNamesAreSpelledInTheLocalesEncoding) {
  const std::vector<SpellingCase> cases = {
      {"C.UTF-8", "caf\x82.txt", "caf\xc3\xa9.txt"},
      {"C.UTF-8", "liste_\x82_\x81.nmf", "liste_\xc3\xa9_\xc3\xbc.nmf"},
      {"C.UTF-8", "/home/ann/roots-1994.txt", "/home/ann/roots-1994.txt"},
      {"C.UTF-8", "\x01\x7f\xb0\xff", "\xe2\x98\xba\xe2\x8c\x82\xe2\x96\x91\xc2\xa0"},
      {"C", "caf\x82.txt", "caf\xc3\xa9.txt"},
      {"C", "plain name.txt", "plain name.txt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.locale) + " " + c.spelled);
    LocaleGuard locale(c.locale);
    EXPECT_EQ(fileSystemName(c.shown), c.spelled);
  }
}

struct ShowingCase {
  const char* locale;
  std::string name;  // as the file system has it
  std::string shown;
  std::size_t exactLength;
};

TEST(FileNameEncoding, FileSystemNamesShowInTheCodePage) {
  const std::vector<ShowingCase> cases = {
      {"C.UTF-8", "caf\xc3\xa9.txt", "caf\x82.txt", 8},
      {"C.UTF-8", "abc", "abc", 3},
      {"C.UTF-8", "", "", 0},
      // Characters code page 437 lacks, and control characters, get the
      // stand-in; the exact part ends at the first of them.
      {"C.UTF-8",
       "a\xe2\x82\xac"
       "b",
       "a?b", 1},  // euro sign
      {"C.UTF-8", "new\nline", "new?line", 3},
      {"C.UTF-8", "del\x7f", "del?", 3},
      {"C.UTF-8", "q?", "q?", 2},  // a real question mark
      // Bytes that are not UTF-8 each get a stand-in.
      {"C.UTF-8", "x\x82y", "x?y", 1},
      {"C.UTF-8", "cut\xc3", "cut?", 3},
      {"C.UTF-8", "\xc0\xaf", "??", 0},        // an overlong slash
      {"C.UTF-8", "\xe2\x98\xba", "\x01", 1},  // the smiling face is byte 1
      {"C", "caf\xc3\xa9.txt", "caf\x82.txt", 8},
      {"C", "x\x82y", "x?y", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.locale) + " " + c.name);
    LocaleGuard locale(c.locale);
    const ShownName shown = showFileSystemName(c.name);
    EXPECT_EQ(shown.text, c.shown);
    EXPECT_EQ(shown.exactLength, c.exactLength);
    EXPECT_EQ(shownName(c.name), c.shown);
  }
}

TEST(FileNameEncoding, EveryByteButNulRoundTrips) {
  for (const char* name : {"C.UTF-8", "C"}) {
    LocaleGuard locale(name);
    std::string all;
    for (int b = 1; b < 256; ++b) {
      all += static_cast<char>(b);
    }
    const ShownName back = showFileSystemName(fileSystemName(all));
    EXPECT_EQ(back.text, all) << name;
    EXPECT_TRUE(back.exact()) << name;
  }
}

}  // namespace
}  // namespace trevanox
