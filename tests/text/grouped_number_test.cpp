#include "text/grouped_number.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <clocale>
#include <string>

namespace trevanox {
namespace {

TEST(GroupedNumberTest, GroupsAsTheGroupingSays) {
  struct Case {
    std::uint64_t n;
    DigitGrouping grouping;
    std::string text;
  };
  const std::string thinSpace = "\xE2\x80\xAF";  // fr_FR.UTF-8's separator
  const Case cases[] = {
      {1204, fixedGrouping(), "1,204"},
      {204, fixedGrouping(), "204"},
      {0, fixedGrouping(), "0"},
      {1000000, fixedGrouping(), "1,000,000"},
      {18446744073709551615u, fixedGrouping(), "18,446,744,073,709,551,615"},
      {1234567, {".", "\3\3"}, "1.234.567"},
      {1234567, {thinSpace, "\3"}, "1" + thinSpace + "234" + thinSpace + "567"},
      // C and POSIX: no separator, or no sizes.
      {1234567, {"", "\3"}, "1234567"},
      {1234567, {",", ""}, "1234567"},
      // Indian: the last three, then twos.
      {123456789, {",", "\3\2"}, "12,34,56,789"},
      // CHAR_MAX: no more groups after it; 0 repeats the size before.
      {123456789, {",", std::string("\3") + static_cast<char>(CHAR_MAX)}, "123456,789"},
      {123456789, {",", std::string("\2\0", 2)}, "1,23,45,67,89"},
      {123, {",", "\3"}, "123"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(groupedNumber(c.n, c.grouping), c.text) << c.n;
  }
}

TEST(GroupedNumberTest, TheCLocaleGroupsNothing) {
  const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
  ASSERT_NE(std::setlocale(LC_NUMERIC, "C"), nullptr);
  EXPECT_EQ(groupedNumber(2000002, localeGrouping()), "2000002");
  std::setlocale(LC_NUMERIC, saved.c_str());
  // The screens' grouping is the same in every locale.
  EXPECT_EQ(groupedNumber(2000002), "2,000,002");
}

}  // namespace
}  // namespace trevanox
