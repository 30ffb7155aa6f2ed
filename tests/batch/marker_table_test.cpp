#include "batch/marker_table.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace trevanox {
namespace {

// The marker test with room to read past the name against the plain one:
// every marker at every place, near and across 16 and 32 bytes.
TEST(MarkerTableTest, MarkerTestWithRoomFindsWhatThePlainOneFinds) {
  const std::vector<std::string> inserts = {" ",  "(", "?", "^", "/",  "Jr",
                                            "Sr", "J", "r", ")", "JR", "sr"};
  for (std::size_t length : {0u, 1u, 2u, 15u, 16u, 17u, 31u, 32u, 33u, 40u, 64u, 70u}) {
    for (const std::string& insert : inserts) {
      for (std::size_t at = 0; at + insert.size() <= length; ++at) {
        std::string name(length, 'A');
        name.replace(at, insert.size(), insert);
        const std::string padded = name + std::string(32, ' ');  // blanks past it count for nothing
        SCOPED_TRACE("'" + name + "'");
        EXPECT_EQ(MarkerTable::holdsMarker(std::string_view(padded.data(), length), padded.size()),
                  MarkerTable::holdsMarker(name));
        EXPECT_EQ(MarkerTable::holdsMarker(name, name.size()), MarkerTable::holdsMarker(name));
      }
    }
  }
}

}  // namespace
}  // namespace trevanox
