/*
 * Checks FirstNonconformingBit from both sides: streams from RawDeflate must give no bit at all,
 * and a stream with one flipped bit must mostly give a bit soon after the flip. TraceDeflate
 * supplies the places of literal codes, so that the flips land in those and not in block headers
 * or distances.
 */
#include "salvage/restore/compressor_conformity.h"

#include <gtest/gtest.h>

#include <string>

#include "salvage/deflate_trace.h"
#include "support/test_support.h"

namespace {

Bytes Text() {
  std::string text;
  for (int i = 0; i < 2000; ++i)
    text += "<draw:rect svg:x=\"" + std::to_string(i * 31 % 997) + "cm\" draw:name=\"r" + std::to_string(i) + "\"/>";
  return BytesOf(text);
}

class ZlibLevel : public testing::TestWithParam<int> {};

TEST_P(ZlibLevel, ItsStreamsKeepTheRule) {
  const Bytes stream = RawDeflate(Text(), GetParam());
  EXPECT_EQ(FirstNonconformingBit(stream, stream.size() * 8), std::nullopt);
  const Bytes noise = RawDeflate(NoiseBytes(50'000), GetParam());
  EXPECT_EQ(FirstNonconformingBit(noise, noise.size() * 8), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(Levels, ZlibLevel, testing::Values(1, 6, 9),
                         [](const testing::TestParamInfo<int>& info) { return "Level" + std::to_string(info.param); });

// A flipped literal bit that inflate never notices: the rule breaks soon after it.
TEST(CompressorConformity, AFlipShowsSoonAfterItsPlace) {
  const Bytes stream = RawDeflate(Text());
  std::vector<TracedPiece> literals;
  for (const TracedPiece& piece : TraceDeflate(stream))
    if (piece.kind == DeflatePiece::Literal) literals.push_back(piece);
  int shownWithin8k = 0;
  // Takes about 19 literals spread evenly over the stream: with 1000 of them, numbers 50, 100, up
  // to 950. There must be at least 20, or the step is zero and the loop never ends.
  for (std::size_t i = literals.size() / 20; i < literals.size(); i += literals.size() / 20) {
    Bytes damaged = stream;
    const std::uint64_t bit = literals[i].firstBit;
    // Bits count from the lowest of each byte, as in the trace: bit 19 is mask 0x08 in byte 2.
    damaged[bit / 8] ^= static_cast<std::uint8_t>(1u << (bit % 8));
    const auto sign = FirstNonconformingBit(damaged, damaged.size() * 8);
    // A flip that leaves no sign is passed over here; the count after the loop limits how many may
    // do so.
    if (!sign) continue;
    EXPECT_GT(*sign, bit);
    if (*sign - bit < 8192) ++shownWithin8k;
  }
  EXPECT_GE(shownWithin8k, 10);
}

TEST(CompressorConformity, StopsAtTheGivenBit) {
  Bytes stream = RawDeflate(Text());
  stream[stream.size() / 2] ^= 0x10;
  // The limit is in bits, so only the first byte is in range and the damage halfway lies beyond
  // it.
  EXPECT_EQ(FirstNonconformingBit(stream, 8), std::nullopt);
}

}  // namespace
