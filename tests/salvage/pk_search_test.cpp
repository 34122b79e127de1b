#include "salvage/pk_search.h"

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace {

const std::uint8_t* NaiveFindPk(const std::uint8_t* p, const std::uint8_t* end) {
  for (; p < end; ++p)
    if (p[0] == 'P' && p[1] == 'K') return p;
  return end;
}

// Every start and end alignment around the vector widths, with "PK" planted at every place near both
// ends, a lone 'P' just before the end, and a "PK" whose 'K' is the byte at `end` (not a match).
TEST(FindPkTest, AgreesWithTheNaiveSearchAtEveryBoundary) {
  for (std::size_t length : {0u, 1u, 15u, 16u, 31u, 32u, 33u, 63u, 64u, 65u, 127u, 200u}) {
    for (std::size_t plant = 0; plant <= length; ++plant) {
      Bytes bytes(length + 2, 'P');  // lone 'P's everywhere: the worst case for a skip search
      bytes[plant] = 'P';
      bytes[plant + 1] = 'K';
      for (std::size_t start : {std::size_t{0}, std::size_t{1}, std::size_t{3}}) {
        if (start > length) continue;
        const std::uint8_t* begin = bytes.data() + start;
        const std::uint8_t* end = bytes.data() + length;
        ASSERT_EQ(FindPk(begin, end), NaiveFindPk(begin, end)) << length << " " << plant << " " << start;
      }
    }
  }
}

TEST(FindPkTest, FindsOnlyTheFirstInNoise) {
  Bytes noise = NoiseBytes(1 << 20, 11);
  const std::uint8_t* end = noise.data() + noise.size() - 1;
  for (const std::uint8_t* p = noise.data(); p < end; ++p) {
    const std::uint8_t* found = FindPk(p, end);
    ASSERT_EQ(found, NaiveFindPk(p, end));
    p = found;
  }
}

}  // namespace
