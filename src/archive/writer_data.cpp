// Entry data: raw DEFLATE at level 8, or a plain copy, from the source through the writer's buffer.

#include <zlib.h>

#include <cerrno>
#include <memory>
#include <new>

#include "archive/writer_internal.h"

namespace {

// The compressor reads larger pieces than it writes: fewer system calls for the same window.
constexpr std::size_t kDeflateInputSize = 256 * 1024;
constexpr int kDeflateLevel = 8;
// Negative window bits make zlib emit raw DEFLATE without its own header and checksum, as ZIP
// entries need; 15 gives a 32 KiB window.
constexpr int kRawWindowBits = -15;
constexpr int kMemoryLevel = 8;

// Ties deflateEnd to the scope, so each early return of WriteDeflated frees zlib's state. Not
// copyable, because that state points back to its z_stream.
class Compressor {
 public:
  Compressor() {
    ready_ = deflateInit2(&stream_, kDeflateLevel, Z_DEFLATED, kRawWindowBits, kMemoryLevel,
                          Z_DEFAULT_STRATEGY) == Z_OK;
  }
  ~Compressor() {
    if (ready_) deflateEnd(&stream_);
  }
  Compressor(const Compressor&) = delete;
  Compressor& operator=(const Compressor&) = delete;

  bool ready() const { return ready_; }
  z_stream& stream() { return stream_; }

 private:
  z_stream stream_{};
  bool ready_ = false;
};

std::int32_t Flush(ArchiveWriterState& writer, z_stream& stream, std::uint32_t& dataBytes) {
  // Taken before avail_out is reset, which would lose the count. Example: with 16000 of 16384
  // bytes still free, 384 are pending.
  const std::size_t pending = kWriterBufferSize - stream.avail_out;
  stream.next_out = writer.buffer;
  stream.avail_out = kWriterBufferSize;
  if (pending == 0) return AW_OK;
  dataBytes += static_cast<std::uint32_t>(pending);
  return OutputAppend(writer, writer.buffer, pending);
}

}  // namespace

std::int32_t WriteDeflated(ArchiveWriterState& writer, WriterSource& source, std::uint32_t& dataBytes) {
  dataBytes = 0;
  const std::unique_ptr<std::uint8_t[]> input(new (std::nothrow) std::uint8_t[kDeflateInputSize]);
  Compressor compressor;
  if (!input || !compressor.ready()) {
    errno = ENOMEM;
    return AW_ERR_WRITE;
  }
  z_stream& stream = compressor.stream();
  stream.next_out = writer.buffer;
  stream.avail_out = kWriterBufferSize;
  bool atEnd = false;
  for (int state = Z_OK; state != Z_STREAM_END;) {
    // New input is fetched only once the last piece is used up, because next_in points into the
    // same buffer.
    if (stream.avail_in == 0 && !atEnd) {
      const long got = ReadSource(source, input.get(), kDeflateInputSize);
      if (got < 0) return AW_ERR_READ;
      // A short read is not the end; only a count of 0 switches deflate to Z_FINISH, which then
      // stays on until Z_STREAM_END. An empty source gets there at once and still yields a short
      // closing block.
      atEnd = got == 0;
      stream.next_in = input.get();
      stream.avail_in = static_cast<uInt>(got);
    }
    state = deflate(&stream, atEnd ? Z_FINISH : Z_NO_FLUSH);
    if (state == Z_STREAM_ERROR) return AW_ERR_WRITE;
    // Full output is passed on so that deflate has room on the next round; the flush at the end
    // covers a partly filled buffer.
    if (stream.avail_out == 0 || state == Z_STREAM_END)
      if (const std::int32_t rc = Flush(writer, stream, dataBytes); rc != AW_OK) return rc;
  }
  return AW_OK;
}

std::int32_t WriteStored(ArchiveWriterState& writer, WriterSource& source, std::uint32_t& dataBytes) {
  dataBytes = 0;
  for (;;) {
    const long got = ReadSource(source, writer.buffer, kWriterBufferSize);
    if (got < 0) return AW_ERR_READ;
    if (got == 0) return AW_OK;
    if (const std::int32_t rc = OutputAppend(writer, writer.buffer, static_cast<std::size_t>(got)); rc != AW_OK)
      return rc;
    // Counted only after the append has succeeded.
    dataBytes += static_cast<std::uint32_t>(got);
  }
}
