#pragma once
// A second proof of a restored deflated entry, independent of its CRC-32: the restored stream is, bit
// for bit, what zlib's deflate writes for the restored bytes. LibreOffice, Info-ZIP and Python write
// their entries with zlib at its default settings (raw, level 6, 32 KiB window, memory level 8), and
// zlib's output is fully determined by its input and settings; so a stream it wrote comes out again
// when its output is deflated anew, while a wrong restoration (other bytes) gives other codes almost
// at once. A writer with other settings or another deflater never passes: then the proof is the XML
// or picture check alone (independent_proof.h), as before.
//
// The comparison streams: memory is one piece of input and one of output, whatever the entry's size,
// and it stops at the first byte that differs.

#include <cstdint>
#include <span>

#include "salvage/restore/independent_proof.h"

// Passes when deflating the whole of the open file `fd` (read from its start) gives exactly `stream`;
// Fails otherwise, also on a read error.
SecondCheck RunRecompressionCheck(std::span<const std::uint8_t> stream, int fd);
// The same for bytes in memory.
SecondCheck RunRecompressionCheck(std::span<const std::uint8_t> stream, std::span<const std::uint8_t> bytes);
