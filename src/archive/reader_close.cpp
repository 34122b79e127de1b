// Closing a reader: its members release the item, the file it opened, the password copy and buffers.

#include "archive/reader_internal.h"

std::int32_t ArchiveReaderClose(ArchiveReader reader) {
  if (!reader) return AR_ERR_HANDLE;
  delete reader;
  return AR_OK;
}
