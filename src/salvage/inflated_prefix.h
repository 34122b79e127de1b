#pragma once
// What a damaged deflate stream gave before its damage. An XML part can be mended from any prefix of
// its text (the package layer's XML rescue), so for XML entries those bytes are worth keeping where
// every other kind of entry is dropped whole.

#include <cstdint>
#include <optional>
#include <string>

#include "salvage/salvage_entry.h"

// True for an entry name that ends in ".xml" (any case).
bool IsXmlEntryName(const std::wstring& name);

// Inflates the entry's raw DEFLATE data from the damaged file `damaged` as far as it goes (the end of
// the stream, the first fault, the end of the data, or the uncompressed size when the entry knows it)
// and writes those bytes at `targetPath`, unless a file already stands there (a complete earlier copy
// of the same name is worth more) or nothing came out. Bounded memory. True when it wrote the file.
bool KeepInflatedPrefix(const SalvageEntry& entry, int damaged, const std::wstring& targetPath);

// An entry whose uncompressed size is unknown (0 in its header: an empty entry, or one whose size was
// lost with its data descriptor): a stream that ends whole within the entry's data is written at
// `targetPath` whatever it gave (nothing, for an empty entry), replacing a file of that name; a damaged
// stream is kept as far as it goes only for an XML part, by KeepInflatedPrefix's rule. True when it
// wrote the file.
bool InflateOfUnknownSize(const SalvageEntry& entry, int damaged, const std::wstring& targetPath);

// An entry whose stream did not give its recorded size, or gave it with another CRC-32: the stream's
// own end and the CRC-32 decide. When the whole stream, inflated to its end whatever the header's
// uncompressed size says, ends within the entry's data with the recorded CRC-32, the size field was the
// damage: the data is written at `targetPath` (replacing a file of that name) and its size returned.
// Nothing otherwise, with nothing written. Bounded memory; at most 4 GiB - 1 of output.
std::optional<std::uint64_t> InflateWholeStreamProvedByCrc(const SalvageEntry& entry, int damaged,
                                                           const std::wstring& targetPath);
