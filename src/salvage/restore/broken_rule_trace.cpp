#include "salvage/restore/broken_rule_trace.h"

#include <algorithm>

#include "salvage/restore/xml_bytes.h"

void BrokenRuleTrace::Decoded(const DecodedSymbol& symbol, const ScreeningDecoder&) {
  beforeLast_ = last_;
  last_ = {symbol.outputAt, symbol.length, symbol.distance};
  if (symbol.distance != 0) matches_.push_back(last_);
}

void BrokenRuleTrace::ForgetBefore(std::uint64_t position) {
  while (!matches_.empty() && matches_.front().outputAt + matches_.front().length <= position) matches_.pop_front();
}

void BrokenRuleTrace::Stopped(ScreenStop stop, const ScreeningDecoder& decoder) {
  switch (stop) {
    case ScreenStop::InvalidCode:
    case ScreenStop::FarDistance:
    case ScreenStop::TooLong:
    case ScreenStop::Overrun:
      broken_ = Broken::Code;
      return;
    case ScreenStop::Lengthened:
      // The byte just put equals the one after the previous match's source.
      if (beforeLast_.distance == 0) return;
      broken_ = Broken::Lengthened;
      brokenByte_ = decoder.RecentByte(decoder.outputSize() - 1);
      first_ = SourcesOf(decoder.outputSize() - 1);
      second_ = SourcesOf(decoder.outputSize() - 1 - beforeLast_.distance);
      return;
    case ScreenStop::ForeignByte:
      // The byte refused was not put.
      broken_ = Broken::Foreign;
      first_ = SourcesOf(decoder.outputSize());
      return;
    default:
      return;
  }
}

BrokenRuleTrace::Sources BrokenRuleTrace::SourcesOf(std::uint64_t position) const {
  Sources sources{position};
  for (;;) {
    // The match whose output holds the position, if one does: the last one starting at or before it.
    const auto after = std::upper_bound(matches_.begin(), matches_.end(), position,
                                        [](std::uint64_t p, const Match& m) { return p < m.outputAt; });
    if (after == matches_.begin()) return sources;
    const Match& match = *std::prev(after);
    if (position >= match.outputAt + match.length) return sources;  // a literal's byte
    position -= match.distance;
    sources.push_back(position);
  }
}

bool BrokenRuleTrace::CandidateByte(const Sources& sources, const ScreeningDecoder& candidate, std::uint8_t& byte) {
  // The first source the candidate already put holds what every later copy of it will read.
  const auto held = std::find_if(sources.begin(), sources.end(),
                                 [&](std::uint64_t p) { return p < candidate.outputSize(); });
  if (held == sources.end()) return false;  // given by a literal the candidate reads as the damaged stream does
  byte = candidate.RecentByte(*held);
  return true;
}

bool BrokenRuleTrace::StillBreaks(const ScreeningDecoder& candidate) const {
  std::uint8_t first = 0, second = 0;
  switch (broken_) {
    case Broken::Nothing:
      return false;
    case Broken::Code:
      return true;
    case Broken::Foreign:
      return !CandidateByte(first_, candidate, first) || IsForeignToXml(first);
    case Broken::Lengthened: {
      const bool firstChanged = CandidateByte(first_, candidate, first);
      const bool secondChanged = CandidateByte(second_, candidate, second);
      // A side the candidate does not reach keeps the damaged stream's byte, which both sides were.
      if (!firstChanged) first = brokenByte_;
      if (!secondChanged) second = brokenByte_;
      return first == second;
    }
  }
  return false;
}
