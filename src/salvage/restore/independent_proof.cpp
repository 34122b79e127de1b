/*
 * Judges a run of bytes by the check its own format carries. The first eight bytes choose the
 * path: a PNG signature leads to a walk over the chunks, otherwise an XML part goes through expat,
 * and the rest gets None. Both paths pull pieces through SequentialReader, which only moves
 * forward, so a new pass needs a new reader. The overloads for memory and for a file descriptor
 * wrap their source in a callback and share the same code.
 */
#include "salvage/restore/independent_proof.h"

#include <expat.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "package/file_io.h"

namespace {

constexpr std::size_t kPieceSize = 64 * 1024;
constexpr std::uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// A PNG chunk's length is at most 2^31 - 1.
constexpr std::uint32_t kLargestChunk = 0x7FFFFFFFu;
// Inflating a picture's data is the check's one cost that the bytes do not bound: a hostile stream
// inflates a thousandfold. A picture that would give more is no proof.
constexpr std::uint64_t kLargestInflatedPicture = 256u << 20;

// The bytes front to back, in exact counts.
class SequentialReader {
 public:
  explicit SequentialReader(const ByteReader& read) : read_(read) {}

  // The callback may give fewer bytes than asked, so this loops until the count is met. An end
  // before that is a failure just like an error, which is how a file cut inside a chunk fails.
  bool Read(std::uint8_t* into, std::size_t size) {
    while (size > 0) {
      const long long got = read_(into, size, offset_);
      if (got <= 0) return false;
      offset_ += static_cast<std::uint64_t>(got);
      into += got;
      size -= static_cast<std::size_t>(got);
    }
    return true;
  }

  // Up to `size` bytes: the count read, 0 at the end, -1 on an error.
  long long ReadSome(std::uint8_t* into, std::size_t size) {
    const long long got = read_(into, size, offset_);
    if (got > 0) offset_ += static_cast<std::uint64_t>(got);
    return got;
  }

 private:
  // Held by reference: the callback must outlive the reader.
  const ByteReader& read_;
  std::uint64_t offset_ = 0;
};

std::uint32_t BigEndian32(const std::uint8_t* at) {
  // Each byte is widened before its shift, since a byte promoted to int and moved by 24 could
  // reach the sign bit. The bytes 00 00 01 02 give 258.
  return static_cast<std::uint32_t>(at[0]) << 24 | static_cast<std::uint32_t>(at[1]) << 16 |
         static_cast<std::uint32_t>(at[2]) << 8 | at[3];
}

// The zlib stream that a PNG's IDAT chunks carry between them, inflated as it arrives and thrown away:
// only whether it ends whole (zlib checks its Adler-32 there) counts.
class PictureStream {
 public:
  PictureStream() : output_(kPieceSize) { ready_ = inflateInit(&z_) == Z_OK; }
  ~PictureStream() {
    if (ready_) inflateEnd(&z_);
  }
  // zlib's inner state points back at its z_stream, and a copy would end that state twice.
  PictureStream(const PictureStream&) = delete;
  PictureStream& operator=(const PictureStream&) = delete;

  void Feed(const std::uint8_t* data, std::size_t size) {
    if (!ready_ || failed_ || size == 0) return;
    if (ended_) {
      failed_ = true;  // data after the stream's end
      return;
    }
    z_.next_in = const_cast<std::uint8_t*>(data);
    z_.avail_in = static_cast<uInt>(size);
    while (z_.avail_in > 0 && !ended_ && !failed_) {
      z_.next_out = output_.data();
      z_.avail_out = static_cast<uInt>(output_.size());
      const int rc = inflate(&z_, Z_NO_FLUSH);
      ended_ = rc == Z_STREAM_END;
      // Z_BUF_ERROR only means that no progress was possible, so it is no damage, while a call for
      // a preset dictionary fails. The cap is tested after each call, so at most one output buffer
      // is inflated beyond it.
      failed_ = (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) || z_.total_out > kLargestInflatedPicture;
      if (ended_ && z_.avail_in > 0) failed_ = true;
    }
  }

  bool whole() const { return ready_ && ended_ && !failed_; }

 private:
  z_stream z_{};
  std::vector<std::uint8_t> output_;
  bool ready_ = false, ended_ = false, failed_ = false;
};

// Every chunk's CRC-32 up to IEND, and the image data's zlib stream.
SecondCheck CheckPicture(SequentialReader& in) {
  PictureStream image;
  std::vector<std::uint8_t> piece(kPieceSize);
  for (;;) {
    std::uint8_t header[8];
    if (!in.Read(header, sizeof header)) return SecondCheck::Fails;
    const std::uint32_t length = BigEndian32(header);
    if (length > kLargestChunk) return SecondCheck::Fails;
    const bool imageData = std::memcmp(header + 4, "IDAT", 4) == 0;
    // The recorded CRC covers the type and the data but not the length. A chunk of length 0 is
    // checked by its type alone.
    uLong crc = crc32(0L, header + 4, 4);
    // A chunk of 150,000 bytes passes in pieces of 65,536, 65,536 and 18,928.
    for (std::uint32_t left = length; left > 0;) {
      const auto take = static_cast<std::size_t>(std::min<std::uint32_t>(left, piece.size()));
      if (!in.Read(piece.data(), take)) return SecondCheck::Fails;
      crc = crc32(crc, piece.data(), static_cast<uInt>(take));
      if (imageData) image.Feed(piece.data(), take);
      left -= static_cast<std::uint32_t>(take);
    }
    std::uint8_t recorded[4];
    if (!in.Read(recorded, sizeof recorded) || BigEndian32(recorded) != static_cast<std::uint32_t>(crc))
      return SecondCheck::Fails;
    // Reached only when IEND's own CRC has matched. Without IDAT data the stream never ended, so
    // such a picture fails.
    if (std::memcmp(header + 4, "IEND", 4) == 0) return image.whole() ? SecondCheck::Passes : SecondCheck::Fails;
  }
}

struct ParserFree {
  void operator()(XML_ParserStruct* parser) const { XML_ParserFree(parser); }
};

SecondCheck CheckXml(SequentialReader& in) {
  const std::unique_ptr<XML_ParserStruct, ParserFree> parser(XML_ParserCreate(nullptr));
  if (!parser) return SecondCheck::Fails;
  std::vector<std::uint8_t> piece(kPieceSize);
  for (;;) {
    const long long got = in.ReadSome(piece.data(), piece.size());
    if (got < 0) return SecondCheck::Fails;
    // An empty read becomes the final call with length 0, in which expat reports what is still
    // open, such as an unclosed element.
    const bool last = got == 0;
    if (XML_Parse(parser.get(), reinterpret_cast<const char*>(piece.data()), static_cast<int>(got), last) ==
        XML_STATUS_ERROR)
      return SecondCheck::Fails;
    if (last) return SecondCheck::Passes;
  }
}

}  // namespace

SecondCheck RunSecondCheck(const ByteReader& bytes, bool xmlPart) {
  SequentialReader in(bytes);
  std::uint8_t signature[sizeof kPngSignature];
  if (in.Read(signature, sizeof signature) && std::memcmp(signature, kPngSignature, sizeof signature) == 0)
    return CheckPicture(in);
  if (!xmlPart) return SecondCheck::None;
  // The signature test has already consumed bytes, and expat must see the text from its first one.
  SequentialReader fromStart(bytes);
  return CheckXml(fromStart);
}

SecondCheck RunSecondCheck(std::span<const std::uint8_t> bytes, bool xmlPart) {
  return RunSecondCheck(
      [bytes](std::uint8_t* into, std::size_t size, std::uint64_t offset) -> long long {
        // Tested first because past the end the subtraction below would wrap.
        if (offset >= bytes.size()) return 0;
        const auto take = static_cast<std::size_t>(std::min<std::uint64_t>(size, bytes.size() - offset));
        std::memcpy(into, bytes.data() + offset, take);
        return static_cast<long long>(take);
      },
      xmlPart);
}

SecondCheck RunSecondCheck(int fd, bool xmlPart) {
  return RunSecondCheck(
      [fd](std::uint8_t* into, std::size_t size, std::uint64_t offset) { return ReadAt(fd, into, size, offset); },
      xmlPart);
}
