#pragma once
// The ZIP record signatures the scanner looks for, and the search that finds them. Every signature
// begins with "PK"; the two bytes after it say which record it is.

#include <cstdint>

#include "archive/little_endian.h"
#include "salvage/job_surface.h"
#include "salvage/scan_reader.h"

// Kinds of record, as bits so a search can ask for several at once.
enum RecordKind : unsigned {
  kNoRecord = 0,
  kLocalHeader = 1u << 0,        // "PK" 3 4
  kDataDescriptor = 1u << 1,     // "PK" 7 8
  kCentralHeader = 1u << 2,      // "PK" 1 2
  kEndRecord = 1u << 3,          // "PK" 5 6, and the Zip64 end record and locator "PK" 6 6, "PK" 6 7
};

// The kind of the four bytes at `p` (kNoRecord when they are no signature).
RecordKind RecordAt(const std::uint8_t* p);

struct FoundRecord {
  RecordKind kind = kNoRecord;
  std::uint64_t start = 0;
};

// Tests the four-byte windows starting at `from`, `from`+1, ... in order and returns the first whose
// kind is in `kinds`. The "PK" search skips to the windows that can match; the processing flag is
// consulted before each of those and once per buffer, so a stop lands at once. kNoRecord at the end
// of the file, on a read error, or on a stop.
FoundRecord NextRecord(ScanReader& reader, std::uint64_t from, unsigned kinds, const MainFrameSurface& frame);
