// The screening decoder: whole streams of every block kind decode cleanly to their size; a copy taken
// on the way and given a flipped bit decodes exactly as the flipped stream does from its start; each
// rule stops it at the symbol that breaks it.
#include "salvage/restore/screening_decoder.h"

#include <gtest/gtest.h>

#include <string>

#include "salvage/deflate_trace.h"
#include "support/test_support.h"

namespace {

// The x values i * 31 % 997 come round again after 997 elements (i = 33 gives 1023 % 997 = 26, and
// so does i = 1030) while the names go on counting, so the text mixes repeats with fresh digits.
// All of it is printable ASCII, which the XML rule needs.
Bytes Text() {
  std::string text;
  for (int i = 0; i < 1500; ++i)
    text += "<draw:rect svg:x=\"" + std::to_string(i * 31 % 997) + "cm\" draw:name=\"r" + std::to_string(i) + "\"/>";
  return BytesOf(text);
}

struct StreamCase {
  const char* name;
  int level;  // 0: stored blocks only
  bool noise;
};

class ScreenedStream : public testing::TestWithParam<StreamCase> {};

TEST_P(ScreenedStream, DecodesToTheEndAtItsSize) {
  const Bytes plain = GetParam().noise ? NoiseBytes(40'000) : Text();
  const Bytes stream = RawDeflate(plain, GetParam().level);
  // Noise is no XML text, so the third rule, the one that stops at foreign bytes, is off for it.
  ScreeningDecoder decoder(stream, ScreenRules{plain.size(), true, !GetParam().noise});
  EXPECT_EQ(decoder.Run(UINT64_MAX), ScreenStop::StreamEnd);
  EXPECT_EQ(decoder.outputSize(), plain.size());
}

INSTANTIATE_TEST_SUITE_P(Kinds, ScreenedStream,
                         testing::Values(StreamCase{"Stored", 0, true}, StreamCase{"Fast", 1, false},
                                         StreamCase{"Default", 6, false}, StreamCase{"Best", 9, false},
                                         StreamCase{"Noise", 6, true}),
                         [](const testing::TestParamInfo<StreamCase>& info) { return std::string(info.param.name); });

TEST(ScreeningDecoder, ACopyWithAFlippedBitDecodesAsTheFlippedStream) {
  const Bytes plain = Text();
  const Bytes stream = RawDeflate(plain);
  ScreeningDecoder original(stream, ScreenRules{plain.size(), true, true});
  // Run takes a bit position: size * 4 is half of the stream's size * 8 bits. Reached means it
  // paused there with the stream unfinished.
  ASSERT_EQ(original.Run(stream.size() * 4), ScreenStop::Reached);
  const ScreeningDecoder halfway = original;
  // The flips start where the copy stands, since it has already read the bits before that. Steps
  // of 7 give 29 flips and shift the place within the byte each time.
  for (std::uint64_t bit = halfway.position(); bit < halfway.position() + 200; bit += 7) {
    Bytes flipped = stream;
    // Deflate fills bytes from the lowest bit: bit 13 is mask 0x20 in byte 1.
    flipped[bit / 8] ^= static_cast<std::uint8_t>(1u << (bit % 8));
    ScreeningDecoder fromStart(flipped, ScreenRules{plain.size(), true, true});
    ScreeningDecoder fromCopy = halfway;
    fromCopy.FlipBit(bit);
    const ScreenStop a = fromStart.Run(UINT64_MAX), b = fromCopy.Run(UINT64_MAX);
    EXPECT_EQ(a, b) << bit;
    EXPECT_EQ(fromStart.position(), fromCopy.position()) << bit;
    EXPECT_EQ(fromStart.outputSize(), fromCopy.outputSize()) << bit;
  }
}

TEST(ScreeningDecoder, EachRuleStopsItAtTheSymbolThatBreaksIt) {
  const Bytes plain = Text();
  const Bytes stream = RawDeflate(plain);
  ScreeningDecoder shortened(stream, ScreenRules{plain.size() - 1, true, true});
  EXPECT_EQ(shortened.Run(UINT64_MAX), ScreenStop::TooLong);
  // The size stays at the limit, one byte short of the plain text.
  EXPECT_EQ(shortened.outputSize(), plain.size() - 1);

  Bytes control = plain;
  control[5000] = 0x01;
  const Bytes controlStream = RawDeflate(control);
  ScreeningDecoder xml(controlStream, ScreenRules{control.size(), true, true});
  EXPECT_EQ(xml.Run(UINT64_MAX), ScreenStop::ForeignByte);
  // Bytes 0 to 4999 are counted; the control character at 5000 is not.
  EXPECT_EQ(xml.outputSize(), 5000u);
  ScreeningDecoder notXml(controlStream, ScreenRules{control.size(), true, false});
  EXPECT_EQ(notXml.Run(UINT64_MAX), ScreenStop::StreamEnd);

  const Bytes cut(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(stream.size() / 2));
  ScreeningDecoder overrun(cut, ScreenRules{plain.size(), true, true});
  EXPECT_EQ(overrun.Run(UINT64_MAX), ScreenStop::Overrun);

  Bytes badType = stream;
  badType[0] |= 0x06;  // block type 3
  // Default rules will do, as the reserved type shows in the first three bits, before any output.
  ScreeningDecoder invalid(badType, ScreenRules{});
  EXPECT_EQ(invalid.Run(UINT64_MAX), ScreenStop::InvalidCode);
}

}  // namespace
