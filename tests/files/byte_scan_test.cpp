#include "files/byte_scan.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace trevanox {
namespace {

using byte_scan_detail::markLineEndsAvx2;
using byte_scan_detail::markLineEndsScalar;
using byte_scan_detail::markLineEndsSse2;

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

std::vector<std::uint64_t> expectedLineEnds(std::string_view chunk) {
  std::vector<std::uint64_t> bits((chunk.size() + 63) / 64, 0);
  for (std::size_t i = 0; i < chunk.size(); ++i) {
    if (chunk[i] == '\r' || chunk[i] == '\n') {
      bits[i / 64] |= std::uint64_t{1} << (i % 64);
    }
  }
  return bits;
}

TEST(ByteScanTest, EveryLineEndMarkerMarksCrAndLfAndWritesOnlyTheWordsOfTheChunk) {
  std::vector<std::pair<const char*, void (*)(const char*, std::size_t, std::uint64_t*)>> markers =
      {{"scalar", markLineEndsScalar}, {"chosen", markLineEnds}};
  if (byte_scan_detail::haveSse2()) {
    markers.push_back({"sse2", markLineEndsSse2});
  }
  if (byte_scan_detail::haveAvx2()) {
    markers.push_back({"avx2", markLineEndsAvx2});
  }
  std::mt19937 random(12);
  constexpr std::uint64_t kUntouched = 0x5a5a5a5a5a5a5a5aULL;
  for (std::size_t length : {0u, 1u, 15u, 16u, 63u, 64u, 65u, 100u, 4095u, 4096u}) {
    const std::string chunk = randomBytes(random, length);
    const std::vector<std::uint64_t> expected = expectedLineEnds(chunk);
    for (const auto& [name, mark] : markers) {
      SCOPED_TRACE(std::string(name) + ", " + std::to_string(length) + " bytes");
      std::vector<std::uint64_t> bits(4096 / 64 + 1, kUntouched);  // stale bits from a longer chunk
      mark(chunk.data(), chunk.size(), bits.data());
      EXPECT_EQ(std::vector<std::uint64_t>(bits.begin(), bits.begin() + expected.size()), expected);
      EXPECT_EQ(bits[expected.size()], kUntouched);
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
    const std::size_t end = std::min<std::size_t>(length, 40);
    EXPECT_EQ(findByte(bytes.data(), end, bytes.size(), ','), end);
    EXPECT_EQ(findTwoSpaces(bytes.data(), std::min<std::size_t>(length, 42), bytes.size()),
              std::min<std::size_t>(length, 42));
  }
}

}  // namespace
}  // namespace trevanox
