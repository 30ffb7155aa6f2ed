/*
 * Checks the line end finders and the byte searches against answers worked out in a simpler way.
 * Random and shaped chunks go through the finders that this machine can run, and the results are
 * compared with a byte-by-byte loop; the searches for one byte and for two spaces are compared
 * with std::string_view. The generators have fixed seeds, so a failing input comes back on the
 * next run.
 */
#include "files/byte_scan.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace trevanox {
namespace {

using byte_scan_detail::findLineEndsScalar;
using byte_scan_detail::findLineEndsSse2;

// Bytes drawn mostly from those the searches look for, so that hits lie
// close together, at vector edges and at the ends.
std::string randomBytes(std::mt19937& random, std::size_t length) {
  static constexpr char kAlphabet[] = {'\r', '\n', ' ', ',', 'a', '\0', '\x1a', '\xff'};
  std::string bytes(length, '\0');
  for (char& c : bytes) {
    c = kAlphabet[random() % sizeof kAlphabet];
  }
  return bytes;
}

// Every CR, and every LF that does not follow a CR.
std::vector<std::uint32_t> expectedLineEnds(std::string_view chunk) {
  std::vector<std::uint32_t> ends;
  for (std::size_t i = 0; i < chunk.size(); ++i) {
    // For "\r\n\n\r" this gives 0, 2 and 3: the LF at 1 belongs to the CR before it, while the LF
    // at 2 follows another LF.
    if (chunk[i] == '\r' || (chunk[i] == '\n' && (i == 0 || chunk[i - 1] != '\r'))) {
      ends.push_back(static_cast<std::uint32_t>(i));
    }
  }
  return ends;
}

TEST(ByteScanTest, EveryLineEndFinderFindsEachCrAndEachLfNotAfterACr) {
  std::vector<std::pair<const char*, std::size_t (*)(const char*, std::size_t, std::uint32_t*)>>
      finders = {{"scalar", findLineEndsScalar}, {"chosen", findLineEnds}};
  // The vector finders join only where the machine reports their instructions, since running one
  // elsewhere would stop the test program.
  if (byte_scan_detail::haveSse2()) {
    finders.push_back({"sse2", findLineEndsSse2});
  }
  if (byte_scan_detail::haveAvx2()) {
    finders.push_back({"avx2", byte_scan_detail::findLineEndsAvx2});
  }
  std::mt19937 random(12);
  for (std::size_t length :
       {0u, 1u, 15u, 16u, 63u, 64u, 65u, 100u, 127u, 128u, 129u, 4095u, 4096u, 131072u}) {
    for (const char* shape : {"random", "every byte a line end", "CR LF across words"}) {
      std::string chunk = randomBytes(random, length);
      if (shape[0] == 'e') {
        for (std::size_t i = 0; i < length; ++i) {
          chunk[i] = "\r\n\n\r"[i % 4];
        }
      } else if (shape[0] == 'C') {
        // A CR at 63 and its LF at 64 lie on the two sides of a 64-byte boundary, so a finder
        // working in such blocks has to carry the CR over. A length of 64 has no room for the LF
        // and gets no pair.
        for (std::size_t i = 63; i + 1 < length; i += 64) {
          chunk[i] = '\r';
          chunk[i + 1] = '\n';
        }
      }
      const std::vector<std::uint32_t> expected = expectedLineEnds(chunk);
      for (const auto& [name, find] : finders) {
        SCOPED_TRACE(std::string(name) + ", " + shape + ", " + std::to_string(length) + " bytes");
        // The filler is larger than any length used here, so an end entry that was not written
        // shows up, even for an empty chunk, where a zero would pass.
        std::vector<std::uint32_t> ends(length + kLineEndSlack, 0x5a5a5a5a);
        const std::size_t count = find(chunk.data(), chunk.size(), ends.data());
        ASSERT_EQ(count, expected.size());
        EXPECT_EQ(std::vector<std::uint32_t>(ends.begin(), ends.begin() + count), expected);
        EXPECT_EQ(ends[count], length) << "the end after the last is the chunk's length";
      }
    }
  }
}

// The searches against std::string_view's, at every length and with and
// without room to read past the end.
TEST(ByteScanTest, SearchesFindWhatStringViewFinds) {
  std::mt19937 random(7);
  for (int round = 0; round < 40; ++round) {
    const std::string bytes = randomBytes(random, 200);
    for (std::size_t length = 0; length <= 130; ++length) {
      const std::string_view text(bytes.data(), length);
      // The furthest readable byte count is 130 + 64 = 194, which stays inside the 200 bytes made
      // above.
      for (std::size_t readable : {length, length + 64}) {
        SCOPED_TRACE("length " + std::to_string(length) + ", readable " + std::to_string(readable));
        const std::size_t comma = text.find(',');
        EXPECT_EQ(findByte(text.data(), length, readable, ','),
                  comma == std::string_view::npos ? length : comma);
        const std::size_t pair = text.find("  ");
        EXPECT_EQ(findTwoSpaces(text.data(), length, readable),
                  pair == std::string_view::npos ? length : pair);
      }
    }
  }
}

// Hits just past the end, within what may be read, do not count.
TEST(ByteScanTest, BytesPastTheEndAreNeverHits) {
  const std::string bytes = std::string(40, 'a') + ",  ," + std::string(60, ' ');
  for (std::size_t length : {1u, 17u, 31u, 32u, 33u, 40u, 41u}) {
    SCOPED_TRACE("length " + std::to_string(length));
    // The comma is at 40 and the two spaces at 41 and 42. At length 41 the byte search therefore
    // stops just before the comma, and the space search just before the pair.
    const std::size_t end = std::min<std::size_t>(length, 40);
    EXPECT_EQ(findByte(bytes.data(), end, bytes.size(), ','), end);
    EXPECT_EQ(findTwoSpaces(bytes.data(), std::min<std::size_t>(length, 42), bytes.size()),
              std::min<std::size_t>(length, 42));
  }
}

}  // namespace
}  // namespace trevanox
