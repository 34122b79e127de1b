// The archive writer fed arbitrary names and sources into memory. Each record of the input is a kind
// byte, a name (length byte, then ISO-8859-1 bytes) and data (16-bit length, then bytes). Whatever the
// writer accepted must come out as an archive the reader recognises.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "archive/archive_reader.h"
#include "archive/archive_writer.h"
#include "archive/wide_text.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput input(data, size);
  // A null block with a first size: the writer grows its own memory as entries arrive.
  ArchiveWriter writer = ArchiveWriterCreate(nullptr, 4096, AW_TO_MEMORY);
  if (!writer) return 0;
  for (int record = 0; record < 64 && !input.empty(); ++record) {
    const std::uint8_t kind = input.Byte();
    const std::wstring name = FromLatin1(input.Text(input.Byte()));
    const std::string bytes = input.Text(input.U16());
    if (kind & 1)
      ArchiveWriterAdd(writer, name.c_str(), nullptr, 0, AW_FOLDER);
    else
      ArchiveWriterAdd(writer, name.c_str(), bytes.data(), static_cast<std::uint32_t>(bytes.size()), AW_FROM_MEMORY);
  }
  const void* archive = nullptr;
  std::uint32_t length = 0;
  if (ArchiveWriterGetMemory(writer, &archive, &length) == AW_OK) {
    ArchiveReader reader = nullptr;
    if (ArchiveReaderOpen(&reader, archive, length, AR_OPEN_MEMORY, nullptr) != AR_OK) std::abort();
    ArchiveReaderClose(reader);
  }
  ArchiveWriterClose(writer);
  return 0;
}
