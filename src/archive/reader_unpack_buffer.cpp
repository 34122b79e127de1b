// Unpacking the selected item into the caller's buffer, in one call or continued over several.

#include "archive/reader_internal.h"

namespace reader {

std::int32_t UnpackIntoBuffer(ArchiveReader reader, void* buffer, std::uint32_t length, ArchiveEntry* entry) {
  if (!reader || reader->currentItem < 0 || !entry || (!buffer && length > 0)) return AR_ERR_HANDLE;
  if (!reader->reading) {
    if (const std::int32_t rc = OpenItem(*reader, *entry); rc != AR_OK) {
      DropItem(*reader);
      return reader->lastResult = rc;
    }
  }
  reader->lastResult = AR_OK;
  entry->compressedSize = ReadItem(*reader, static_cast<unsigned char*>(buffer), length);
  if (reader->lastResult == AR_OK && reader->reading->uncompressedLeft > 0) return reader->lastResult = AR_MORE_DATA;
  DropItem(*reader);
  return reader->lastResult;
}

}  // namespace reader
