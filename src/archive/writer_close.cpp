// Finishing the archive (central directory and end record), closing the handle, and the memory result.

#include <cerrno>
#include <new>
#include <vector>

#include "archive/writer_internal.h"

std::int32_t FinishArchive(ArchiveWriterState& writer) {
  if (writer.finished) return AW_OK;
  // Set before anything is written, so AddEntry accepts no further entries from here on, even when
  // writing the directory fails.
  writer.finished = true;
  const std::uint64_t directoryAt = writer.output.written;
  std::int32_t rc = AW_OK;
  std::vector<std::uint8_t> header;
  try {
    // One buffer sized for the longest permitted name serves every record, so the loop never has
    // to resize it.
    header.resize(HeaderRoom(kMaxEntryNameBytes));
  } catch (const std::bad_alloc&) {
    errno = ENOMEM;
    return AW_ERR_MEMORY;
  }
  for (const WriterRecord& record : writer.records) {
    rc = OutputAppend(writer, header.data(), PutCentralHeader(record, header.data()));
    if (rc != AW_OK) break;
  }
  // Counted before the list is cleared; AddEntry stops at 65535 records, so the count fits.
  const auto entries = static_cast<std::uint16_t>(writer.records.size());
  writer.records.clear();
  writer.records.shrink_to_fit();
  if (rc != AW_OK) return AW_ERR_WRITE;
  std::uint8_t end[kEndRecordSize];
  // Must be computed before the end record is appended, which raises written. Example: with start
  // 100, 500 bytes of entries and an 80-byte directory, written is 580 here, giving size 80 and
  // offset 600.
  const auto directorySize = static_cast<std::uint32_t>(writer.output.written - directoryAt);
  const auto directoryOffset = static_cast<std::uint32_t>(directoryAt + writer.output.start);
  if (OutputAppend(writer, end, PutEndRecord(entries, directorySize, directoryOffset, end)) != AW_OK)
    return AW_ERR_WRITE;
  return AW_OK;
}

std::int32_t ArchiveWriterClose(ArchiveWriter writer) {
  if (const std::int32_t rc = CheckWriterHandle(writer); rc != AW_OK) return rc;
  std::int32_t rc = FinishArchive(*writer);
  {
    // After a failed write, errno keeps that write's error rather than the close's.
    const int writeError = errno;
    // OutputRelease stands first in the condition, so it runs whether or not finishing succeeded.
    if (!OutputRelease(writer->output) && rc == AW_OK) rc = AW_ERR_WRITE;
    else if (rc != AW_OK) errno = writeError;
  }
  writer->tag = 0;
  delete writer;
  return rc;
}

std::int32_t ArchiveWriterGetMemory(ArchiveWriter writer, const void** data, std::uint32_t* length) {
  if (const std::int32_t rc = CheckWriterHandle(writer); rc != AW_OK) return rc;
  if (!data || !length) return AW_ERR_ARGS;
  if (writer->output.fd >= 0) return AW_ERR_NOT_MEMORY;
  // Has to come before the results are read: finishing adds to written and may enlarge an area the
  // writer owns.
  if (const std::int32_t rc = FinishArchive(*writer); rc != AW_OK) return rc;
  *data = writer->output.memory;
  *length = static_cast<std::uint32_t>(writer->output.written);
  return AW_OK;
}
