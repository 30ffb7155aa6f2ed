#include "files/byte_scan.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace trevanox {
namespace {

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

bool marked(const std::vector<std::uint64_t>& bits, std::size_t i) {
  return (bits[i / 64] >> (i % 64) & 1) != 0;
}

using Marker = void (*)(const char*, std::size_t, Separator, std::uint64_t*, std::uint64_t*);

// Every CR and every LF that does not follow a CR ends a line, and the
// chunk's length; a comma, or a space with a space after it inside the
// chunk, is a separator. Bytes past the chunk (the padding, here of the
// same random bytes) mark nothing.
TEST(ByteScanTest, EveryMarkerMarksLineEndsAndSeparatorsAsTheBytesShowThem) {
  std::vector<std::pair<const char*, Marker>> markers = {
      {"scalar", byte_scan_detail::markChunkScalar}, {"chosen", markChunk}};
  if (byte_scan_detail::haveSse2()) {
    markers.push_back({"sse2", byte_scan_detail::markChunkSse2});
  }
  if (byte_scan_detail::haveAvx2()) {
    markers.push_back({"avx2", byte_scan_detail::markChunkAvx2});
  }
  std::mt19937 random(12);
  for (std::size_t length :
       {0u, 1u, 15u, 16u, 63u, 64u, 65u, 100u, 127u, 128u, 129u, 4095u, 4096u, 65536u}) {
    for (const char* shape : {"random", "every byte a line end", "CR LF and spaces across words"}) {
      std::string chunk = randomBytes(random, length + 64);
      if (shape[0] == 'e') {
        for (std::size_t i = 0; i < length; ++i) {
          chunk[i] = "\r\n\n\r"[i % 4];
        }
      } else if (shape[0] == 'C') {
        for (std::size_t i = 63; i + 1 < chunk.size(); i += 64) {
          chunk[i] = i % 128 == 63 ? '\r' : ' ';
          chunk[i + 1] = i % 128 == 63 ? '\n' : ' ';
        }
      }
      for (const Separator separator : {Separator::None, Separator::Comma, Separator::TwoSpaces}) {
        for (const auto& [name, mark] : markers) {
          SCOPED_TRACE(std::string(name) + ", " + shape + ", " + std::to_string(length) +
                       " bytes, separator " + std::to_string(static_cast<int>(separator)));
          std::vector<std::uint64_t> ends(markWords(length), ~std::uint64_t{0});
          std::vector<std::uint64_t> separators(markWords(length), ~std::uint64_t{0});
          mark(chunk.data(), length, separator, ends.data(), separators.data());
          for (std::size_t i = 0; i < length; ++i) {
            const bool end =
                chunk[i] == '\r' || (chunk[i] == '\n' && (i == 0 || chunk[i - 1] != '\r'));
            const bool between = (separator == Separator::Comma && chunk[i] == ',') ||
                                 (separator == Separator::TwoSpaces && chunk[i] == ' ' &&
                                  i + 1 < length && chunk[i + 1] == ' ');
            ASSERT_EQ(marked(ends, i), end) << "at " << i;
            ASSERT_EQ(marked(separators, i), between) << "at " << i;
          }
          EXPECT_TRUE(marked(ends, length)) << "the chunk's length ends its last line";
          EXPECT_EQ(nextMark(ends.data(), length), length);
          EXPECT_FALSE(marked(separators, length));
        }
      }
    }
  }
}

// The searches of the marks against a look at every bit.
TEST(ByteScanTest, NextMarkFindsTheFirstMarkAtOrAfterItsStart) {
  std::mt19937 random(3);
  for (int round = 0; round < 200; ++round) {
    std::vector<std::uint64_t> bits(6, 0);  // a search reads the word after its own
    const int density = round % 4;
    for (std::size_t i = 0; i < 4 * 64; ++i) {
      if (density != 0 && random() % (density * 40) == 0) {
        bits[i / 64] |= std::uint64_t{1} << (i % 64);
      }
    }
    bits[4] = 1;  // the end mark at 256
    for (std::size_t pos = 0; pos <= 256; pos += 1 + random() % 7) {
      std::size_t expected = pos;
      while (expected < 256 && !marked(bits, expected)) {
        ++expected;
      }
      EXPECT_EQ(nextMark(bits.data(), pos), expected) << pos;
      for (std::size_t limit : {pos, pos + 1, pos + 63, pos + 64, std::size_t{256}}) {
        limit = std::min<std::size_t>(limit, 256);
        if (limit < pos) {
          continue;
        }
        EXPECT_EQ(nextMarkBefore(bits.data(), pos, limit), std::min(expected, limit))
            << pos << " to " << limit;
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
