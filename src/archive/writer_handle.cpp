// Telling writer handles from anything else, and keeping errno across cleanup.

#include <cerrno>
#include <cstring>

#include "archive/writer_internal.h"

std::int32_t CheckWriterHandle(const ArchiveWriterState* writer) {
  if (!writer) return AW_ERR_ARGS;
  // Through memcpy: the pointer may point at a record of another type.
  std::uint32_t tag;
  std::memcpy(&tag, writer, sizeof tag);
  return tag == kWriterTag ? AW_OK : AW_ERR_WRONG_HANDLE;
}

ErrnoKeeper::ErrnoKeeper() : saved_(errno) {}
ErrnoKeeper::~ErrnoKeeper() { errno = saved_; }
