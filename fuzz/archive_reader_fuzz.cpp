// The archive reader over arbitrary bytes in memory: in raw mode (the first byte's low bit set; the
// sizes the caller claims come next) unpacked through a small buffer until it ends, and in container
// mode recognised (or refused) and then asked for an item.
#include <cstdint>
#include <vector>

#include "archive/archive_reader.h"
#include "fuzz_input.h"

namespace {

void UnpackRaw(ArchiveReader reader, std::uint32_t compressed, std::uint32_t uncompressed) {
  std::vector<unsigned char> buffer(4096);
  ArchiveEntry entry{};
  entry.compressedSize = compressed;
  entry.uncompressedSize = uncompressed;
  // Each call produces at least one byte or ends; a bound on the calls catches a reader that loops.
  for (int calls = 0; calls < (1 << 16); ++calls) {
    const std::int32_t rc =
        ArchiveReaderUnpackToBuffer(reader, buffer.data(), static_cast<std::uint32_t>(buffer.size()), &entry);
    if (rc != AR_MORE_DATA || entry.compressedSize == 0) return;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput input(data, size);
  const bool raw = input.Byte() & 1;
  const std::uint32_t compressed = raw ? input.U32() : 0, uncompressed = raw ? input.U32() : 0;
  const std::string source = input.Rest();
  // AR_OPEN_MEMORY with a null pointer names a built-in resource; an empty source keeps a real pointer.
  const char* bytes = source.empty() ? "" : source.data();
  ArchiveReader reader = nullptr;
  const std::uint32_t flags = AR_OPEN_MEMORY | (raw ? AR_OPEN_RAW : 0);
  if (ArchiveReaderOpen(&reader, bytes, static_cast<std::uint32_t>(source.size()), flags, nullptr) != AR_OK) return 0;
  if (raw) {
    UnpackRaw(reader, compressed, uncompressed);
  } else {
    unsigned char buffer[64];
    ArchiveEntry entry{};
    ArchiveReaderUnpackToBuffer(reader, buffer, sizeof buffer, &entry);
  }
  ArchiveReaderClose(reader);
  return 0;
}
