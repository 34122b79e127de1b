#pragma once
// How the scanner settles an entry's sizes when its header's cannot be taken as they stand: sizes in
// the Zip64 form, and a compressed size that cannot be right. Such a size is treated like a lost one:
// the data runs to the next record the search finds.

#include <cstddef>
#include <cstdint>
#include <optional>

#include "salvage/job_surface.h"
#include "salvage/scan_reader.h"

// A 32-bit size field holding this says the size is in the Zip64 extra field.
inline constexpr std::uint32_t kZip64Marker = 0xFFFFFFFFu;

struct EntrySizes {
  std::uint64_t compressed = 0;
  std::uint64_t uncompressed = 0;
};

// Replaces each size that holds the Zip64 marker by its 64-bit value from the Zip64 block (id 1) of the
// extra field `extra`. False, with nothing changed, when the extra field holds no such block.
bool ReadZip64Sizes(const std::uint8_t* extra, std::size_t length, EntrySizes& sizes);

// True when entry data that begins at `dataOffset` and ends at `dataEnd` is followed by what must follow
// an entry's data: the end of the file, or a local header, data descriptor, central-directory record
// or end record. The walk's next window is the one that ends at the byte at `dataEnd`, so a signature
// beginning up to three bytes earlier (but not before the data) counts too. When `descriptorFlag` is
// set, a descriptor without its signature (12 or 20 bytes) may come between.
bool DataEndLandsOnRecord(ScanReader& reader, std::uint64_t dataOffset, std::uint64_t dataEnd, bool descriptorFlag);

// True when the bytes [offset, offset + length) of the file are all there and have the CRC-32 `crc`.
// Reads through the scan buffer; false on a stop.
bool RangeHasCrc(ScanReader& reader, std::uint64_t offset, std::uint64_t length, std::uint32_t crc,
                 const MainFrameSurface& frame);

// Where the data of an entry whose size was lost ends: the next local header or central-directory
// record found from `dataOffset` (or data descriptor, when `descriptorFlag` is set), else the end of
// the file. Nothing on a stop or a read error.
std::optional<std::uint64_t> FindDataEnd(ScanReader& reader, std::uint64_t dataOffset, bool descriptorFlag,
                                         const MainFrameSurface& frame);
