/*
 * Finds ZIP records by walking the file through the reader's buffer: the search jumps between "PK"
 * pairs, and RecordAt sorts each by its next two bytes.
 */
#include "salvage/scan_signatures.h"

#include "salvage/pk_search.h"

RecordKind RecordAt(const std::uint8_t* p) {
  if (p[0] != 'P' || p[1] != 'K') return kNoRecord;
  // Joined in file order, the first byte high: 3 then 4 gives 0x0304.
  switch (p[2] << 8 | p[3]) {
    case 0x0304: return kLocalHeader;
    case 0x0708: return kDataDescriptor;
    case 0x0102: return kCentralHeader;
    case 0x0506:
    case 0x0606:
    case 0x0607: return kEndRecord;
    default: return kNoRecord;
  }
}

FoundRecord NextRecord(ScanReader& reader, std::uint64_t from, unsigned kinds, const MainFrameSurface& frame) {
  std::uint64_t start = from;
  // The first test keeps the unsigned subtraction from wrapping when `from` lies past the end.
  while (start <= reader.length() && reader.length() - start >= 4) {
    if (!frame.IsProcessing()) return {};
    std::size_t available = 0;
    const std::uint8_t* chunk = reader.Span(start, 4, available);
    if (!chunk || available < 4) return {};
    const std::uint8_t* const end = chunk + (available - 3);  // the windows wholly inside the chunk
    for (const std::uint8_t* p = chunk; (p = FindPk(p, end)) < end; ++p) {
      if (!frame.IsProcessing()) return {};
      const RecordKind kind = RecordAt(p);
      if (kind & kinds) return {kind, start + static_cast<std::uint64_t>(p - chunk)};
    }
    // Steps over the windows tested, not the bytes read: with 10 available, windows 0 to 6 were
    // tested and the next chunk starts at 7, so a signature split between two buffers is still
    // found.
    start += static_cast<std::uint64_t>(end - chunk);
  }
  return {};
}
