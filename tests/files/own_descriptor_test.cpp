/*
 * Checks a table of path names against ownDescriptorNamed, which gives the number of the process's
 * own descriptor that a name leads to, or nothing for other names.
 */
#include "files/own_descriptor.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>

#include "support/temp_dir.hpp"

namespace trevanox {
namespace {

TEST(OwnDescriptorTest, NamesOfTheProgramsOwnDescriptorsLeadToThem) {
  testing::TempDir dir;
  const std::string file = dir.write("list.nmf", "");
  std::filesystem::create_symlink("/dev/stdout", dir.path() / "to-stdout");
  // Reaches /dev/stdout in two hops, and must give 1 whatever standard output is open on.
  std::filesystem::create_symlink(dir.path() / "to-stdout", dir.path() / "to-link");
  // A relative target is resolved from the link's own directory, not the working one.
  std::filesystem::create_symlink("list.nmf", dir.path() / "to-file");
  struct Case {
    std::string name;
    std::optional<int> descriptor;
  };
  // 99999999999 is beyond a 32-bit int and must give nothing rather than a wrapped number, while
  // 987 fits and is given without being open.
  const Case cases[] = {
      {"/dev/stdin", 0},
      {"/dev/stdout", 1},
      {"/dev/stderr", 2},
      {"/dev/fd/2", 2},
      {"/proc/self/fd/1", 1},
      {"/proc/" + std::to_string(::getpid()) + "/fd/0", 0},
      {dir.file("to-stdout"), 1},  // symlinks followed
      {dir.file("to-link"), 1},
      {"/dev/null", std::nullopt},
      {file, std::nullopt},
      {dir.file("to-file"), std::nullopt},
      {dir.file("missing"), std::nullopt},
      {"/proc/self/fd", std::nullopt},
      {"/proc/self/fd/x1", std::nullopt},
      {"/proc/self/fd/99999999999", std::nullopt},
      {"/proc/self/fd/987", 987},      // not open: the descriptor's own failure tells it
      {"/proc/1/fd/0", std::nullopt},  // another process's
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ownDescriptorNamed(c.name), c.descriptor) << c.name;
  }
}

}  // namespace
}  // namespace trevanox
