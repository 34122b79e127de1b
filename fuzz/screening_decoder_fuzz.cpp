// The screening decoder on any stream: it must stay within its output limit and stop soon after its data, and a copy
// taken halfway and given a flipped bit must decode exactly as the flipped stream does from its start
// (the search relies on both). Input: a rules byte (bit 0: matches extended, bit 1: XML text), a
// two-byte place for the flipped bit, then the stream.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "salvage/restore/screening_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  const ScreenRules rules{std::uint64_t{1} << 20, (data[0] & 1) != 0, (data[0] & 2) != 0};
  std::uint16_t place = 0;
  std::memcpy(&place, data + 1, 2);
  std::vector<std::uint8_t> stream(data + 3, data + size);
  const std::uint64_t bits = stream.size() * 8;

  ScreeningDecoder whole(stream, rules);
  whole.Run(UINT64_MAX);
  // Past its data the decoder reads zeros and stops after the step that overran: at most a dynamic
  // block header (19 code-length codes and 316 lengths with their repeat bits) beyond the end.
  if (whole.outputSize() > rules.outputLimit || whole.position() > bits + 8192) std::abort();

  ScreeningDecoder halfway(stream, rules);
  if (halfway.Run(bits / 2) != ScreenStop::Reached) return 0;
  const std::uint64_t flip = halfway.position() + place % (bits - halfway.position() + 1);
  if (flip >= bits) return 0;
  ScreeningDecoder fromCopy = halfway;
  fromCopy.FlipBit(flip);
  const ScreenStop copyStop = fromCopy.Run(UINT64_MAX);
  stream[flip / 8] ^= static_cast<std::uint8_t>(1u << (flip % 8));
  ScreeningDecoder fromStart(stream, rules);
  const ScreenStop startStop = fromStart.Run(UINT64_MAX);
  if (copyStop != startStop || fromCopy.position() != fromStart.position() ||
      fromCopy.outputSize() != fromStart.outputSize())
    std::abort();
  return 0;
}
