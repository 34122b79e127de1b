// Opening a reader: attach the source, then select the raw item or recognise the container.

#include <cerrno>
#include <cstring>
#include <new>

#include "archive/reader_internal.h"

namespace reader {
namespace {

constexpr std::uint32_t kKindMask = ~(AR_OPEN_RAW | AR_WIDE_NAMES | 0x40000000u);
constexpr std::uint16_t kMethodDeflate = 8;

bool CopyPassword(ArchiveReaderState& reader, const char* password) {
  if (!password) return true;
  const std::size_t length = std::strlen(password);
  reader.password.reset(new (std::nothrow) char[length + 1]);
  if (!reader.password) return false;
  std::memcpy(reader.password.get(), password, length + 1);
  return true;
}

void SelectRawItem(ArchiveReaderState& reader) {
  reader.mode = Mode::SingleStream;
  reader.itemCount = 1;
  reader.item = CentralFields{};
  reader.item.method = kMethodDeflate;
  reader.item.localHeaderOffset = 0;  // the start position itself
  reader.currentItem = 0;
}

}  // namespace
}  // namespace reader

std::int32_t ArchiveReaderOpen(ArchiveReader* out, const void* source, std::uint32_t length, std::uint32_t flags,
                               const char* password) {
  using namespace reader;
  if (!out) return AR_ERR_HANDLE;
  std::unique_ptr<ArchiveReaderState> reader(new (std::nothrow) ArchiveReaderState);
  if (!reader || !CopyPassword(*reader, password)) return AR_ERR_MEMORY;
  std::int32_t rc = AttachSource(reader->source, source, length, flags & kKindMask, (flags & AR_WIDE_NAMES) != 0);
  if (rc == AR_OK) {
    if (flags & AR_OPEN_RAW)
      SelectRawItem(*reader);
    else
      rc = RecogniseContainer(*reader);
  }
  if (rc != AR_OK) {
    // Releasing the handle closes the file; the caller is owed the error of the call that failed.
    const int error = errno;
    reader.reset();
    errno = error;
    return rc;
  }
  *out = reader.release();
  return AR_OK;
}

std::int32_t ArchiveReaderOpenRaw(ArchiveReader* out, const wchar_t* fileName, const char* password) {
  return ArchiveReaderOpen(out, fileName, 0, AR_WIDE_NAMES | AR_OPEN_FILE | AR_OPEN_RAW, password);
}
