#pragma once
// A second proof of a restoration, independent of the entry's CRC-32.
//
// Why: the CRC-32 syndrome of several damaged bits matches the syndrome of some single bit with a chance
// of about 8·L/2^32 for data of L bytes (1/512 at 1 MiB, 1/32 at 16 MiB), and a search that tries very
// many candidates meets a false match of CRC-32 and size just as surely. Below kSyndromeAloneLongest the
// syndrome is proof enough; beyond it, and after very many tries, the restored bytes must pass a check of
// their own kind that the bytes as found failed:
//   - a PNG: every chunk's CRC-32, and the zlib stream of its IDAT chunks inflating to its end, where
//     zlib checks the stream's Adler-32;
//   - an XML part: it is well-formed.
// Bytes of any other kind, or bytes that passed before, prove nothing: the entry is then left as found
// and reported as damaged. Pure functions over the bytes; memory stays bounded whatever their size.

#include <cstdint>
#include <functional>
#include <span>

// CRC-32 has Hamming distance 4 for data of up to 91,607 bits: no two damaged bits there have the
// syndrome of one, so a single bit located from the syndrome is the damage.
inline constexpr std::uint64_t kSyndromeAloneLongest = 91607 / 8;

// A deflated entry restored by a search that spent more tries than this needs the second proof too: its
// chance of a false match of CRC-32 and size grows with every try.
inline constexpr std::uint64_t kTriesProvedByCrcAlone = 1u << 16;

// Reads up to `size` bytes at `offset` into `into`: the count read (0 at the end), or -1 on an error.
using ByteReader = std::function<long long(std::uint8_t* into, std::size_t size, std::uint64_t offset)>;

enum class SecondCheck {
  None,    // the bytes are of no kind that carries a check of its own
  Passes,  // their own check holds
  Fails,   // their own check fails (or they could not be read)
};

// The check the bytes carry of their own: a PNG's by its signature, an XML part's when `xmlPart`.
SecondCheck RunSecondCheck(const ByteReader& bytes, bool xmlPart);
SecondCheck RunSecondCheck(std::span<const std::uint8_t> bytes, bool xmlPart);
// The whole of the open file `fd`, read from its start.
SecondCheck RunSecondCheck(int fd, bool xmlPart);

// True when `restored` passes its own check and the bytes as found did not (`found` failed, or there
// were no whole bytes to check: `foundCheck` is then SecondCheck::Fails).
inline bool IndependentlyProved(SecondCheck foundCheck, SecondCheck restoredCheck) {
  return restoredCheck == SecondCheck::Passes && foundCheck == SecondCheck::Fails;
}
