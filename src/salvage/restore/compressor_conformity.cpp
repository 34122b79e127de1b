#include "salvage/restore/compressor_conformity.h"

#include "salvage/restore/screening_decoder.h"

std::optional<std::uint64_t> FirstNonconformingBit(std::span<const std::uint8_t> stream, std::uint64_t stopBit) {
  ScreeningDecoder decoder(stream, ScreenRules{});
  const ScreenStop stop = decoder.Run(stopBit);
  // An invalid code is inflate's own sign of damage, not a break of the compressor's rule.
  if (stop == ScreenStop::Lengthened || stop == ScreenStop::FarDistance) return decoder.position();
  return std::nullopt;
}
