#include "run/flagged_output.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "support/temp_dir.hpp"

namespace trevanox {
namespace {

// Names given straight (with room to read past them) and one by one, to
// line numbers that count on, jump, and cross 9, 99 and 999: the text is
// "LINE: NAME" a line each, whatever way a name came and where the buffer
// was written out.
TEST(FlaggedOutputTest, LinesReadTheSameWhicheverWayANameCame) {
  trevanox::testing::TempDir dir;
  const std::string path = dir.file("flagged.txt");
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0);
  RunError errors;
  std::string expected;
  {
    FlaggedOutput out(fd, path, posixFileApi(), errors);
    std::size_t line = 0;
    for (int i = 0; i < 30000; ++i) {
      line += i % 97 == 0 ? 1 + static_cast<std::size_t>(i) : 1;  // now and then a jump
      if (i == 20000) {
        line = 9999999999;  // the digits grow by one
      }
      // A name of 1 to 40 bytes: up to 32 the fixed move, longer the plain way.
      const std::string name = "N " + std::string(static_cast<std::size_t>(i % 39), 'a' + i % 26);
      const std::string padded = name + std::string(32, '#');
      if (i % 5 == 0) {
        out.addPrintable(line, name);
      } else {
        out.addStraight(line, std::string_view(padded.data(), name.size()), padded.size());
      }
      expected += std::to_string(line) + ": " + name + "\n";
    }
    EXPECT_TRUE(out.flush());
  }
  ::close(fd);
  EXPECT_FALSE(errors.failed()) << errors.message();
  const std::string got = trevanox::testing::readFile(path);
  ASSERT_EQ(got.size(), expected.size());
  EXPECT_TRUE(got == expected) << "the text differs";
}

}  // namespace
}  // namespace trevanox
