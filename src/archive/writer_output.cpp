// Writing to the archive's output: a file descriptor or a memory block.

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "archive/writer_internal.h"

namespace {

// Offsets and sizes in the archive are 32-bit; nothing may be written past 4 GiB - 1.
bool FitsIn32Bits(const WriterOutput& output, std::uint64_t end) {
  return output.start + end <= 0xFFFFFFFFull;
}

// Writes everything or fails with errno set; `done` counts the bytes that did reach the output, so the
// count of bytes written keeps matching the descriptor's position even after a partial write.
bool WriteAll(int fd, const std::uint8_t* data, std::size_t size, std::int64_t at, std::size_t& done) {
  done = 0;
  while (done < size) {
    const ssize_t n = at < 0 ? write(fd, data + done, size - done)
                             : pwrite(fd, data + done, size - done, at + static_cast<std::int64_t>(done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Makes room for `end` bytes in a memory output; a failure is recorded on the writer.
std::int32_t ReserveMemory(ArchiveWriterState& writer, std::uint64_t end) {
  WriterOutput& output = writer.output;
  if (end <= output.capacity) return AW_OK;
  if (!output.ownsMemory) return writer.failure = AW_ERR_MEMORY_FULL;
  const std::uint64_t grown = std::min<std::uint64_t>(
      std::max<std::uint64_t>(2ull * output.capacity, end), 0xFFFFFFFFull);
  auto* area = static_cast<std::uint8_t*>(std::realloc(output.memory, grown));
  if (!area) return writer.failure = AW_ERR_MEMORY;
  output.memory = area;
  output.capacity = static_cast<std::uint32_t>(grown);
  return AW_OK;
}

}  // namespace

std::int32_t OutputAppend(ArchiveWriterState& writer, const void* data, std::size_t size) {
  WriterOutput& output = writer.output;
  const std::uint64_t end = output.written + size;
  if (!FitsIn32Bits(output, end)) {
    errno = EFBIG;
    return AW_ERR_WRITE;
  }
  if (output.fd < 0) {
    if (const std::int32_t rc = ReserveMemory(writer, end); rc != AW_OK) return rc;
    std::memcpy(output.memory + output.written, data, size);
    output.written = end;
    return AW_OK;
  }
  std::size_t done = 0;
  const bool complete = WriteAll(output.fd, static_cast<const std::uint8_t*>(data), size, -1, done);
  output.written += done;
  return complete ? AW_OK : AW_ERR_WRITE;
}

std::int32_t OutputRewrite(ArchiveWriterState& writer, std::uint64_t offset, const void* data,
                           std::size_t size) {
  WriterOutput& output = writer.output;
  if (!output.positionable || offset + size > output.written) {
    errno = ESPIPE;
    return writer.failure = (output.fd < 0 ? AW_ERR_MEMORY_FULL : AW_ERR_SEEK);
  }
  if (output.fd < 0) {
    std::memcpy(output.memory + offset, data, size);
    return AW_OK;
  }
  const auto at = static_cast<std::int64_t>(output.start + offset);
  std::size_t done = 0;
  if (WriteAll(output.fd, static_cast<const std::uint8_t*>(data), size, at, done)) return AW_OK;
  if (errno == ESPIPE || errno == EINVAL) return writer.failure = AW_ERR_SEEK;
  return AW_ERR_WRITE;
}

bool OutputRelease(WriterOutput& output) {
  if (output.ownsMemory) std::free(output.memory);
  output.memory = nullptr;
  // A file system may report a delayed write failure only at close.
  const bool closed = output.fd < 0 || close(output.fd) == 0;
  output.fd = -1;
  return closed;
}
