// The screening decoder on any stream: it must stay within its output limit and stop soon after its data, and a copy
// taken halfway and given a flipped bit must decode exactly as the flipped stream does from its start
// (the search relies on both). The syndrome's pass, given that flipped stream and what the stream as
// it was inflates to, must name only a bit whose flip gives exactly that back. The candidate screen over
// the flipped stream, which drops candidates in step with it without decoding them to its first broken
// rule, must say of a candidate what decoding it from the start says. Input: a rules byte (bit 0:
// matches extended, bit 1: XML text), a two-byte place for the flipped bit, then the stream.
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include "salvage/restore/candidate_screen.h"
#include "salvage/restore/screening_decoder.h"
#include "salvage/restore/whole_inflate.h"
#include "salvage/restore/syndrome_flip.h"

namespace {

// The CRC-32 and size of what zlib inflates `stream` to, when it ends within `limit` bytes.
std::optional<ExpectedOutput> Inflated(const std::vector<std::uint8_t>& stream, std::uint64_t limit) {
  const WholeInflate inflated = InflateWhole(stream, limit, 64 * 1024);
  if (inflated.rc != Z_STREAM_END || inflated.output > limit) return std::nullopt;
  return ExpectedOutput{inflated.crc, inflated.output, false};
}

// Where `stream` with `bit` flipped first breaks a rule, decoded from its start; the largest value when
// it ends cleanly at the limit's size (the screen's own reading of a clean end).
std::uint64_t ReachFromStart(const std::vector<std::uint8_t>& stream, const ScreenRules& rules, std::uint64_t bit) {
  ScreeningDecoder decoder(stream, rules);
  decoder.FlipBit(bit);
  const ScreenStop stop = decoder.Run(UINT64_MAX);
  if (stop == ScreenStop::StreamEnd && decoder.outputSize() == rules.outputLimit) return UINT64_MAX;
  return decoder.position();
}

// A candidate the screen takes past the sign gets exactly as far as decoding it from the start; one that
// decoding from the start stops at or before the sign, the screen stops there too. Checked for a few
// dozen bits spread before the sign.
void CheckCandidateScreen(const std::vector<std::uint8_t>& stream, const ScreenRules& rules) {
  RestoreBudget budget(nullptr);
  EntryAllowance allowance = budget.ForEntry(stream.size(), rules.outputLimit);
  CandidateScreen screen(stream, rules, 0, allowance);
  if (!screen.ruleBroken()) return;
  const std::uint64_t sign = screen.sign();
  for (std::uint64_t bit = sign % 61; bit < sign; bit += sign / 48 + 1) {
    const std::uint64_t expected = ReachFromStart(stream, rules, bit);
    const std::uint64_t reach = screen.Reach(bit);
    if (expected > sign ? reach != expected : reach > sign) std::abort();
  }
}

}  // namespace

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
  CheckCandidateScreen(stream, rules);

  // `stream` is now the flipped one; what the stream as it was gives is the output expected.
  stream[flip / 8] ^= static_cast<std::uint8_t>(1u << (flip % 8));
  const std::optional<ExpectedOutput> expected = Inflated(stream, rules.outputLimit);
  stream[flip / 8] ^= static_cast<std::uint8_t>(1u << (flip % 8));
  if (!expected || expected->size == 0) return 0;
  RestoreBudget budget(nullptr);
  EntryAllowance allowance = budget.ForEntry(stream.size(), expected->size);
  const std::optional<std::uint64_t> named = FindFlipFromSyndrome(stream, *expected, allowance);
  if (!named) return 0;
  if (*named >= bits) std::abort();
  stream[*named / 8] ^= static_cast<std::uint8_t>(1u << (*named % 8));
  const std::optional<ExpectedOutput> restored = Inflated(stream, rules.outputLimit);
  if (!restored || restored->crc32 != expected->crc32 || restored->size != expected->size) std::abort();
  return 0;
}
