#include "salvage/restore/candidate_screen.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <utility>

namespace {

// Copies every 512 bits for the last 64 before the sign (32 Kbit: candidates near it fall in step, or
// not, within a few symbols), and every 4 Kbit for 64 more before those (a candidate is decoded from a
// copy up to 256 Kbit back). About 4 MiB of windows.
constexpr std::uint64_t kCloseSpacing = 512;
constexpr std::size_t kCloseKept = 64;
constexpr std::size_t kSparseEvery = 8;
constexpr std::size_t kSparseKept = 64;
// How far past the first pass's sign of damage a candidate must decode cleanly to be proved.
constexpr std::uint64_t kScreenMargin = 4096;

}  // namespace

CandidateScreen::CandidateScreen(std::span<const std::uint8_t> in, const ScreenRules& rules,
                                 std::uint64_t damageBit, EntryAllowance& allowance)
    : start_(in, rules), scratch_(start_), expectedSize_(rules.outputLimit), allowance_(allowance) {
  ScreeningDecoder decoder = start_;
  decoder.Observe(&trace_);
  ScreenStop stop = ScreenStop::Reached;
  for (std::uint64_t taken = 1;; ++taken) {
    if ((stop = decoder.Run(decoder.position() + kCloseSpacing)) != ScreenStop::Reached) break;
    Keep(decoder, taken % kSparseEvery == 0);
  }
  decoder.Observe(nullptr);
  trace_.Stopped(stop, decoder);
  // Where the damaged stream breaks no rule (only its CRC-32 or size shows the damage), the screen
  // cannot tell a candidate from the damaged stream past the candidate's own symbols: it passes it
  // once it decodes cleanly for a while, and zlib's proof decides.
  allowance_.Spend(decoder.outputSize() + decoder.position() / 8);
  ruleBroken_ = stop != ScreenStop::StreamEnd;
  sign_ = decoder.position();
  passEnd_ = std::max(decoder.position(), damageBit) + kScreenMargin;
}

void CandidateScreen::Keep(const ScreeningDecoder& decoder, bool sparse) {
  // A copy leaving the close stretch stays only when it is a sparse one, and the oldest sparse one goes
  // once there are enough; a copy that goes gives its window to the new one (no allocation per copy
  // once the rings are full).
  std::optional<ScreeningDecoder> spare;
  if (kept_.size() >= kCloseKept) {
    const auto leaving = kept_.end() - static_cast<std::ptrdiff_t>(kCloseKept);
    if (!leaving->sparse) {
      spare.emplace(std::move(leaving->decoder));
      kept_.erase(leaving);
    } else if (++sparseKept_ > kSparseKept) {
      spare.emplace(std::move(kept_.front().decoder));
      kept_.pop_front();
      --sparseKept_;
      trace_.ForgetBefore(kept_.front().decoder.outputSize());
    }
  }
  if (spare) {
    *spare = decoder;
    kept_.push_back({std::move(*spare), sparse});
  } else {
    kept_.push_back({decoder, sparse});
  }
  kept_.back().decoder.Observe(nullptr);
}

bool CandidateScreen::Passes(std::uint64_t bit) {
  bool sharesFate = false;
  const ScreenStop stop =
      DecodeWith(bit, ruleBroken_ ? passEnd_ : std::min(passEnd_, bit + kScreenMargin), sharesFate);
  if (sharesFate) return false;
  return stop == ScreenStop::Reached || (stop == ScreenStop::StreamEnd && scratch_.outputSize() == expectedSize_);
}

std::uint64_t CandidateScreen::Reach(std::uint64_t bit) {
  bool sharesFate = false;
  const ScreenStop stop = DecodeWith(bit, UINT64_MAX, sharesFate);
  if (sharesFate) return sign_;
  if (stop == ScreenStop::StreamEnd && scratch_.outputSize() == expectedSize_) return UINT64_MAX;
  return scratch_.position();
}

// Decodes the stream with `bit` flipped up to `stopBit`, stopping at once (`sharesFate`) when it meets
// the damaged stream's fate at one of the copies.
ScreenStop CandidateScreen::DecodeWith(std::uint64_t bit, std::uint64_t stopBit, bool& sharesFate) {
  sharesFate = false;
  auto next = std::upper_bound(kept_.begin(), kept_.end(), bit,
                               [](std::uint64_t b, const Copy& c) { return b < c.decoder.position(); });
  scratch_ = next == kept_.begin() ? start_ : std::prev(next)->decoder;
  const std::uint64_t fromBit = scratch_.position(), fromOutput = scratch_.outputSize();
  scratch_.FlipBit(bit);
  ScreenStop stop = ScreenStop::Reached;
  for (; next != kept_.end() && next->decoder.position() < stopBit; ++next) {
    if ((stop = scratch_.Run(next->decoder.position())) != ScreenStop::Reached) break;
    const ScreeningDecoder& copy = next->decoder;
    if ((sharesFate = scratch_.AlignedWith(copy) &&
                      (trace_.StillBreaks(scratch_) || scratch_.SameStateAs(copy, fromOutput))))
      break;
  }
  if (stop == ScreenStop::Reached && !sharesFate) stop = scratch_.Run(stopBit);
  allowance_.Spend((scratch_.outputSize() - fromOutput) + (scratch_.position() - fromBit) / 8);
  return stop;
}
