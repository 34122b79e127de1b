#pragma once
// What a candidate repair that falls in step with the damaged stream can change about the rule the
// damaged stream broke first.
//
// A candidate flip often leaves the stream reading the very same codes from some point on: a literal
// turned into another literal of the same length, a distance sent elsewhere with as many bits. From
// there its symbols are the damaged stream's; only the bytes they copy differ. Such a candidate meets
// the same invalid code, far distance or excess output as the damaged stream, and the same byte rule
// unless it changed a byte that rule compares. Each of those bytes was copied from one before it, back
// to the literal that gave it: the candidate's own copy of the first of them it already holds tells
// what the rule now sees. The screen then needs no decoding up to the sign of damage to drop most such
// candidates, which are the costly ones: they break nothing of their own before it.

#include <cstdint>
#include <deque>
#include <vector>

#include "salvage/restore/screening_decoder.h"

class BrokenRuleTrace : public SymbolObserver {
 public:
  // Follows the damaged stream's first pass: its matches, the places whose bytes later copies reach.
  void Decoded(const DecodedSymbol& symbol, const ScreeningDecoder& decoder) override;
  // Matches that end at or before output byte `position` are no longer needed: no candidate is taken
  // up from a copy of the decoder made before it.
  void ForgetBefore(std::uint64_t position);
  // The first pass stopped with `stop`; `decoder` as it stood then.
  void Stopped(ScreenStop stop, const ScreeningDecoder& decoder);

  // For a candidate aligned with the first pass (ScreeningDecoder::AlignedWith) at one of its copies:
  // true when it must break a rule no later than the damaged stream did.
  bool StillBreaks(const ScreeningDecoder& candidate) const;

 private:
  struct Match {
    std::uint64_t outputAt;
    std::uint32_t length, distance;
  };
  // A compared byte: its position, then the positions it was copied from, each earlier than the last.
  using Sources = std::vector<std::uint64_t>;

  Sources SourcesOf(std::uint64_t position) const;
  // The byte the candidate puts at the compared place; false when it puts the damaged stream's.
  static bool CandidateByte(const Sources& sources, const ScreeningDecoder& candidate, std::uint8_t& byte);

  enum class Broken { Nothing, Code, Lengthened, Foreign };
  std::deque<Match> matches_;
  Match last_{}, beforeLast_{};  // the last two symbols (a literal with distance 0)
  Broken broken_ = Broken::Nothing;
  Sources first_, second_;  // the bytes the broken rule compared (the second for Lengthened only)
  std::uint8_t brokenByte_ = 0;  // Lengthened: the byte both held in the damaged stream
};
