// Creating a writer on a new file, a caller's descriptor or a memory block.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <new>

#include "archive/wide_text.h"
#include "archive/writer_internal.h"

namespace {

// Only a regular file can be positioned back to a local header. Writes to a descriptor opened for
// appending always land at the end, so such a file is treated like a pipe, starting at its end.
void DescribeDescriptorOutput(WriterOutput& output) {
  struct stat info {};
  if (fstat(output.fd, &info) != 0 || !S_ISREG(info.st_mode)) return;
  const int flags = fcntl(output.fd, F_GETFL);
  if (flags >= 0 && (flags & O_APPEND)) {
    output.start = static_cast<std::uint64_t>(info.st_size);
    return;
  }
  const off_t position = lseek(output.fd, 0, SEEK_CUR);
  if (position < 0) return;
  output.positionable = true;
  output.start = static_cast<std::uint64_t>(position);
}

std::int32_t AttachOutput(WriterOutput& output, const void* target, std::uint32_t length, std::int32_t kind) {
  switch (kind) {
    case AW_TO_FILE: {
      if (!target) return AW_ERR_ARGS;
      const std::string path = ToFsPath(static_cast<const wchar_t*>(target));
      output.fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      if (output.fd < 0) return AW_ERR_OPEN;
      DescribeDescriptorOutput(output);
      return AW_OK;
    }
    case AW_TO_HANDLE: {
      const auto fd = static_cast<int>(reinterpret_cast<std::intptr_t>(target));
      output.fd = fcntl(fd, F_DUPFD_CLOEXEC, 0);
      if (output.fd < 0) return AW_ERR_DUPLICATE;
      DescribeDescriptorOutput(output);
      return AW_OK;
    }
    case AW_TO_MEMORY:
      if (length == 0) return AW_ERR_MEMORY_FULL;
      output.memory = static_cast<std::uint8_t*>(const_cast<void*>(target));
      if (!output.memory) {
        output.memory = static_cast<std::uint8_t*>(std::malloc(length));
        if (!output.memory) return AW_ERR_MEMORY;
        output.ownsMemory = true;
      }
      output.capacity = length;
      output.positionable = true;
      return AW_OK;
    default:
      return AW_ERR_ARGS;
  }
}

}  // namespace

ArchiveWriter ArchiveWriterCreate(const void* target, std::uint32_t length, std::int32_t kind,
                                  std::int32_t* result) {
  auto* writer = new (std::nothrow) ArchiveWriterState;
  std::int32_t rc = writer ? AttachOutput(writer->output, target, length, kind) : AW_ERR_MEMORY;
  if (rc != AW_OK && writer) {
    const ErrnoKeeper keepError;
    OutputRelease(writer->output);
    delete writer;
    writer = nullptr;
  }
  if (result) *result = rc;
  return writer;
}
