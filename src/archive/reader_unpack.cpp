// The public unpack calls: the flags choose the target.

#include "archive/reader_internal.h"

std::int32_t ArchiveReaderUnpack(ArchiveReader reader, const void* target, std::uint32_t length, ArchiveEntry* entry,
                                 std::uint32_t flags) {
  // The one pointer argument carries every kind of target, so a buffer arrives as const.
  if (flags & AR_TO_BUFFER)
    return reader::UnpackIntoBuffer(reader, const_cast<void*>(target), length, entry);
  return reader::UnpackIntoFile(reader, target, entry, flags);
}

std::int32_t ArchiveReaderUnpackToBuffer(ArchiveReader reader, void* buffer, std::uint32_t length, ArchiveEntry* entry) {
  return reader::UnpackIntoBuffer(reader, buffer, length, entry);
}
