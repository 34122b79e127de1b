#pragma once
// The screening decoder's side of the flipped-bit search: its own first pass over the damaged stream
// keeps copies of itself up to the first broken rule (the sign of damage); a candidate flip is decoded
// from the nearest copy before its bit, and passes when it decodes well past the sign (or to the
// stream's end at the right size) without breaking a rule. zlib proves only what passes.
//
// A candidate that falls in step with the damaged stream meets its fate without being decoded to the
// sign: the same state at a copy, window and all; or the same codes read from a copy on with no byte
// changed that the broken rule compares (broken_rule_trace.h). Copies lie close together in the last
// stretch before the sign, where most candidates are, so that this is seen within a few symbols.

#include <cstdint>
#include <deque>
#include <span>

#include "salvage/restore/broken_rule_trace.h"
#include "salvage/restore/restore_budget.h"
#include "salvage/restore/screening_decoder.h"

class CandidateScreen {
 public:
  // The first pass over `in`; `damageBit`: where zlib's first pass saw damage, if further (0: none).
  CandidateScreen(std::span<const std::uint8_t> in, const ScreenRules& rules, std::uint64_t damageBit,
                  EntryAllowance& allowance);
  CandidateScreen(const CandidateScreen&) = delete;
  CandidateScreen& operator=(const CandidateScreen&) = delete;

  // Whether the stream with `bit` flipped decodes well past the sign without breaking a rule (or, when
  // the damaged stream broke none, for a while past its bit), or to its end at the right size.
  bool Passes(std::uint64_t bit);

  // Where the stream with `bit` flipped first breaks a rule; the largest value when it ends cleanly at
  // the right size; at most the sign when it meets the damaged stream's fate.
  std::uint64_t Reach(std::uint64_t bit);

  // Where the first pass broke a rule (or ended), and whether it broke one.
  std::uint64_t sign() const { return sign_; }
  bool ruleBroken() const { return ruleBroken_; }

 private:
  struct Copy {
    ScreeningDecoder decoder;
    bool sparse;  // kept beyond the close stretch
  };

  void Keep(const ScreeningDecoder& decoder, bool sparse);
  ScreenStop DecodeWith(std::uint64_t bit, std::uint64_t stopBit, bool& sharesFate);

  ScreeningDecoder start_;
  ScreeningDecoder scratch_;
  std::deque<Copy> kept_;
  std::size_t sparseKept_ = 0;
  BrokenRuleTrace trace_;
  std::uint64_t passEnd_ = 0;
  bool ruleBroken_ = true;
  std::uint64_t sign_ = 0;
  std::uint64_t expectedSize_;
  EntryAllowance& allowance_;
};
