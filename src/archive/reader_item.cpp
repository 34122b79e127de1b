// Opening, reading and releasing the selected item: a raw DEFLATE stream fed to zlib in bounded pieces.

#include <algorithm>
#include <new>

#include "archive/reader_internal.h"

namespace reader {
namespace {

// A raw stream: 32 KiB window, no zlib header or trailer.
constexpr int kRawWindowBits = -15;

// Refills the inflater's input with the next piece of the item's compressed bytes.
bool FillInput(const Source& source, ItemReadState& item) {
  const std::uint32_t want = std::min(kPieceSize, item.compressedLeft);
  const std::int64_t got = ReadSourceAt(source, item.nextInputOffset, item.input.get(), want);
  if (got <= 0) return false;
  const auto count = static_cast<std::uint32_t>(got);
  item.nextInputOffset += count;
  item.compressedLeft -= count;
  item.inflater.next_in = item.input.get();
  item.inflater.avail_in = count;
  return true;
}

}  // namespace

ItemReadState::~ItemReadState() {
  if (inflaterReady) inflateEnd(&inflater);
}

// Only raw mode selects an item, so the sizes are the caller's and the data begins at the start
// position. Stored and encrypted items belong to container mode and cannot reach this point.
std::int32_t OpenItem(ArchiveReaderState& reader, const ArchiveEntry& entry) {
  std::unique_ptr<ItemReadState> item(new (std::nothrow) ItemReadState);
  if (!item) return AR_ERR_MEMORY;
  item->input.reset(new (std::nothrow) unsigned char[kPieceSize]);
  if (!item->input) return AR_ERR_MEMORY;
  if (inflateInit2(&item->inflater, kRawWindowBits) != Z_OK) return AR_ERR_MEMORY;
  item->inflaterReady = true;
  item->compressedLeft = entry.compressedSize;
  item->uncompressedLeft = entry.uncompressedSize;
  item->nextInputOffset = reader.item.localHeaderOffset;
  reader.reading = std::move(item);
  return AR_OK;
}

std::uint32_t ReadItem(ArchiveReaderState& reader, unsigned char* out, std::uint32_t room) {
  ItemReadState& item = *reader.reading;
  z_stream& inflater = item.inflater;
  room = std::min(room, item.uncompressedLeft);
  inflater.next_out = out;
  inflater.avail_out = room;
  while (inflater.avail_out > 0) {
    if (inflater.avail_in == 0 && item.compressedLeft > 0 && !FillInput(reader.source, item)) {
      reader.lastResult = AR_ERR_READ;
      return 0;
    }
    const uInt before = inflater.avail_out;
    // With the compressed bytes used up before the stream's end, inflate can make no progress and
    // answers Z_BUF_ERROR: a stream cut short is damaged data.
    const int rc = inflate(&inflater, Z_SYNC_FLUSH);
    item.uncompressedLeft -= before - inflater.avail_out;
    if (rc == Z_STREAM_END) break;
    if (rc != Z_OK) {
      reader.lastResult = AR_ERR_DATA;
      return 0;
    }
  }
  return room - inflater.avail_out;
}

void DropItem(ArchiveReaderState& reader) {
  reader.reading.reset();
  reader.currentItem = -1;
}

}  // namespace reader
