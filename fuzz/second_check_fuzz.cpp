// The second check a restoration must pass beyond what its CRC-32 proves, on any bytes: a PNG's chunk
// CRCs and the zlib stream of its IDAT chunks, or an XML part's well-formedness. It must read any bytes
// without fault and say the same of them whether it reads them from memory or piece by piece. Input: a
// kind byte (bit 0: an XML part), then the bytes.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>

#include "salvage/restore/independent_proof.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const bool xmlPart = (data[0] & 1) != 0;
  const std::span<const std::uint8_t> bytes(data + 1, size - 1);
  const SecondCheck whole = RunSecondCheck(bytes, xmlPart);
  // Small, odd-sized reads, as a file read in pieces may return.
  const ByteReader pieces = [&](std::uint8_t* into, std::size_t want, std::uint64_t offset) -> long long {
    if (offset >= bytes.size()) return 0;
    const std::size_t count = std::min<std::size_t>({want, bytes.size() - offset, 97});
    std::memcpy(into, bytes.data() + offset, count);
    return static_cast<long long>(count);
  };
  if (RunSecondCheck(pieces, xmlPart) != whole) std::abort();
  return 0;
}
