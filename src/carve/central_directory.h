#pragma once
// A fragmented document's central directory, read back from the image: it lies between the central
// header of the document's `mimetype` entry (always the first, at offset 0) and the end record, and may
// itself be cut by one run of foreign clusters. The directory says where each entry's local header
// lies in the whole document and what its data's CRC-32 is, which is what the pieces are found by.

#include <cstdint>
#include <string>
#include <vector>

#include "carve/document_finder.h"

struct CentralEntry {
  std::string name;
  std::uint16_t flags = 0;
  std::uint16_t method = 0;
  std::uint32_t crc = 0;
  std::uint32_t packedSize = 0;
  std::uint32_t size = 0;
  std::uint32_t localOffset = 0;  // from the document's first byte
};

// The directory a document's end record describes.
struct EndRecord {
  std::uint64_t position = 0;  // of its first byte in the image
  std::uint32_t directorySize = 0;
  std::uint32_t directoryOffset = 0;
  std::uint16_t entries = 0;
  std::uint16_t commentLength = 0;
};

// The largest directory read back (a few thousand entries); memory stays bounded whatever a record claims.
inline constexpr std::uint32_t kLargestDirectory = 16u << 20;

// True when `mimetypeHeader` (the image position of a central header) begins the directory of `end`:
// the bytes from there to the end record, with at most one cut at a multiple of 512 bytes from
// `documentStart` taken out, parse as exactly `end.entries` central headers filling its size, the first
// naming `mimetype` at offset 0. Fills `entries` (in directory order) and `pieces` (the directory's own
// bytes in the image, one or two ranges).
bool ReadCentralDirectory(int fd, std::uint64_t documentStart, std::uint64_t mimetypeHeader, const EndRecord& end,
                          std::vector<CentralEntry>& entries, std::vector<ImageRange>& pieces);

// True when the central header at `p` (`available` bytes) names `mimetype` at local offset 0.
bool IsMimetypeCentralHeader(const std::uint8_t* p, std::size_t available);
