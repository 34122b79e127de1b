// The screen drops a candidate that falls in step with the damaged stream without decoding it to the
// sign of damage. That shortcut must never change what the screen says: for every bit before the sign,
// a candidate that decoded from the stream's start gets past the sign must get exactly as far through
// the screen, and one that does not must not get past it.
#include "salvage/restore/candidate_screen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "salvage/deflate_trace.h"
#include "salvage/flipped_stream_data.h"

namespace {

struct ScreenCase {
  const char* name;
  DeflatePiece kind;  // where the damage is: its first bit flipped
  bool xmlText;
};

// Where the stream with `bit` flipped first breaks a rule, decoded from its start; the largest value
// when it ends cleanly at `size` bytes.
std::uint64_t ReachFromStart(const Bytes& stream, const ScreenRules& rules, std::uint64_t bit) {
  ScreeningDecoder decoder(stream, rules);
  decoder.FlipBit(bit);
  const ScreenStop stop = decoder.Run(UINT64_MAX);
  if (stop == ScreenStop::StreamEnd && decoder.outputSize() == rules.outputLimit) return UINT64_MAX;
  return decoder.position();
}

class CandidateScreenReach : public testing::TestWithParam<ScreenCase> {};

TEST_P(CandidateScreenReach, MatchesDecodingEachCandidateFromTheStart) {
  const ScreenCase& c = GetParam();
  const Bytes plain = DrawingXml(200);
  Bytes damaged = RawDeflate(plain);
  const std::vector<TracedPiece> pieces = TraceDeflate(damaged);
  std::vector<TracedPiece> ofKind;
  for (const TracedPiece& p : pieces)
    if (p.kind == c.kind) ofKind.push_back(p);
  ASSERT_FALSE(ofKind.empty());
  FlipBit(damaged, ofKind[ofKind.size() / 3].firstBit);

  const ScreenRules rules{plain.size(), true, c.xmlText};
  RestoreBudget budget(nullptr, WorkOnlyLimits());
  EntryAllowance allowance = budget.ForEntry(damaged.size(), plain.size());
  CandidateScreen screen(damaged, rules, 0, allowance);
  ASSERT_TRUE(screen.ruleBroken());
  const std::uint64_t sign = screen.sign();
  int pastSign = 0;
  for (std::uint64_t bit = 0; bit < sign; ++bit) {
    const std::uint64_t expected = ReachFromStart(damaged, rules, bit);
    const std::uint64_t reach = screen.Reach(bit);
    if (expected > sign) {
      ++pastSign;
      ASSERT_EQ(reach, expected) << "bit " << bit << " of " << sign;
    } else {
      ASSERT_LE(reach, sign) << "bit " << bit << " of " << sign;
    }
  }
  EXPECT_GT(pastSign, 0) << "the flip itself undone gets past the sign";
}

INSTANTIATE_TEST_SUITE_P(Damage, CandidateScreenReach,
                         testing::Values(ScreenCase{"LiteralInXml", DeflatePiece::Literal, true},
                                         ScreenCase{"DistanceInXml", DeflatePiece::Distance, true},
                                         ScreenCase{"LengthInXml", DeflatePiece::Length, true},
                                         ScreenCase{"DistanceNotXml", DeflatePiece::Distance, false}),
                         [](const testing::TestParamInfo<ScreenCase>& info) { return std::string(info.param.name); });

}  // namespace
