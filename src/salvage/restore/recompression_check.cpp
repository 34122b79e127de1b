/*
 * Deflates the restored bytes again with fixed settings and passes them only if the result equals
 * the given raw stream byte for byte. Both entry points supply a read callback to Recompress,
 * which compares each piece of output as it is made and stops at the first difference. A failure
 * does not show that the bytes are wrong, since another compressor or level can encode the same
 * data differently.
 */
#include "salvage/restore/recompression_check.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

#include "package/file_io.h"

namespace {

constexpr std::size_t kPieceSize = 64 * 1024;
constexpr int kDefaultLevel = 6;
constexpr int kDefaultMemoryLevel = 8;

// Deflates what `read` gives (up to `size` bytes at an offset: the count, 0 at the end, -1 on an
// error) and compares the output with `stream` as it comes.
SecondCheck Recompress(std::span<const std::uint8_t> stream, const ByteReader& read) {
  z_stream z{};
  if (deflateInit2(&z, kDefaultLevel, Z_DEFLATED, -MAX_WBITS, kDefaultMemoryLevel, Z_DEFAULT_STRATEGY) != Z_OK)
    return SecondCheck::Fails;
  std::vector<std::uint8_t> in(kPieceSize), out(kPieceSize);
  std::uint64_t offset = 0, compared = 0;
  bool same = true;
  for (int rc = Z_OK; same && rc != Z_STREAM_END;) {
    const long long got = read(in.data(), in.size(), offset);
    if (got < 0) {
      same = false;
      break;
    }
    offset += static_cast<std::uint64_t>(got);
    z.next_in = in.data();
    z.avail_in = static_cast<uInt>(got);
    // The empty read at the end switches to Z_FINISH, so empty input is finished on the first
    // call.
    const int flush = got == 0 ? Z_FINISH : Z_NO_FLUSH;
    do {
      z.next_out = out.data();
      z.avail_out = static_cast<uInt>(out.size());
      rc = deflate(&z, flush);
      const std::size_t made = out.size() - z.avail_out;
      // The length is tested before memcmp so that output longer than the stream is never compared
      // past its end. Z_BUF_ERROR is let through: it comes when a full buffer had left nothing
      // pending.
      same = rc != Z_STREAM_ERROR && compared + made <= stream.size() &&
             std::memcmp(out.data(), stream.data() + compared, made) == 0;
      compared += made;
    } while (same && z.avail_out == 0 && rc != Z_STREAM_END);
  }
  deflateEnd(&z);
  // Matching so far is not enough: 1,000 bytes of output against a stream of 1,003 fails.
  return same && compared == stream.size() ? SecondCheck::Passes : SecondCheck::Fails;
}

}  // namespace

SecondCheck RunRecompressionCheck(std::span<const std::uint8_t> stream, int fd) {
  return Recompress(stream, [fd](std::uint8_t* into, std::size_t size, std::uint64_t offset) {
    return ReadAt(fd, into, size, offset);
  });
}

SecondCheck RunRecompressionCheck(std::span<const std::uint8_t> stream, std::span<const std::uint8_t> bytes) {
  return Recompress(stream, [bytes](std::uint8_t* into, std::size_t size, std::uint64_t offset) -> long long {
    if (offset >= bytes.size()) return 0;
    const auto take = static_cast<std::size_t>(std::min<std::uint64_t>(size, bytes.size() - offset));
    std::memcpy(into, bytes.data() + offset, take);
    return static_cast<long long>(take);
  });
}
