// Raw mode: one DEFLATE stream unpacked into caller buffers, whole or continued over many calls.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>

#include "archive/wide_text.h"
#include "reader_test_helpers.h"

namespace {

// Checks raw unpacking into memory, where the entry's compressedSize goes in as the length of the
// packed data and comes back as the number of bytes delivered. UnpackOnce records two calls in a
// row, to show what a handle does after its item ends or fails, and UnpackInPieces repeats calls
// until the item is complete. Streams come from RawDeflate, from blocks built by hand, and from
// Python and zip where these are installed, so the reader is also tested against packers other
// than the test's own. The results are compared with the data that was packed.
struct Outcome {
  std::int32_t rc;
  std::uint32_t count;
};

// Everything an unpacking loop in the extractor's manner produces, and how it ended.
struct PiecewiseResult {
  Bytes data;
  std::int32_t finalRc;
  std::size_t calls;
};

// Passes the same entry to every call. The first one needs both sizes in it; later ones go on from
// where the reader stopped, although compressedSize by then holds the previous count.
PiecewiseResult UnpackInPieces(ArchiveReader reader, std::uint32_t packed, std::uint32_t size, std::uint32_t piece) {
  PiecewiseResult result{{}, AR_OK, 0};
  Bytes buffer(piece);
  ArchiveEntry entry = RawEntry(packed, size);
  do {
    result.finalRc = ArchiveReaderUnpackToBuffer(reader, buffer.data(), piece, &entry);
    ++result.calls;
    // The buffer may be filled in part, so just the delivered count is appended.
    result.data.insert(result.data.end(), buffer.begin(), buffer.begin() + entry.compressedSize);
  } while (result.finalRc == AR_MORE_DATA && entry.compressedSize != 0);
  return result;
}

class ReaderRawUnpack : public ::testing::Test {
 protected:
  // Opens `file` (written to disk) in raw mode and unpacks it once into a buffer of `length` bytes;
  // `next` is the outcome of a further call with the same buffer.
  Outcome UnpackOnce(const Bytes& file, std::uint32_t packed, std::uint32_t size, std::uint32_t length,
                     Bytes& buffer, Outcome& next) {
    WriteFileBytes(scratch_ / "stream.bin", file);
    ReaderHandle reader;
    const std::int32_t opened = ArchiveReaderOpenRaw(&reader.handle, FromUtf8(scratch_ / "stream.bin").c_str(), nullptr);
    EXPECT_EQ(opened, AR_OK);
    if (opened != AR_OK) return {opened, 0};
    // Filled with a value other than zero, so that bytes the reader did not write cannot pass for
    // zeros it did write.
    buffer.assign(length, 0xEE);
    ArchiveEntry entry = RawEntry(packed, size);
    const std::int32_t rc = ArchiveReaderUnpackToBuffer(reader, buffer.data(), length, &entry);
    // Copied now, because the entry is used again for the second call.
    const Outcome first{rc, entry.compressedSize};
    Bytes again(length);
    entry.compressedSize = 0;  // an open item no longer reads it; a refused call leaves it as it is
    next.rc = ArchiveReaderUnpackToBuffer(reader, again.data(), length, &entry);
    next.count = entry.compressedSize;
    return first;
  }
  ScratchDir scratch_;
};

// Builds an uncompressed DEFLATE block: a byte with the final bit and type 0, the length, its
// ones' complement, then the data. For 100 bytes the length fields are 64 00 9B FF. The length has
// 16 bits, so the data must not exceed 65,535 bytes. The block ends on a byte boundary, which lets
// another block be appended directly.
Bytes StoredBlock(const Bytes& data, bool final) {
  Bytes out = {static_cast<std::uint8_t>(final ? 1 : 0)};
  AppendLe(out, static_cast<std::uint32_t>(data.size()), 2);
  AppendLe(out, static_cast<std::uint32_t>(~data.size() & 0xFFFF), 2);
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

TEST_F(ReaderRawUnpack, OneCallOutcomes) {
  // Text and noise, so the stream spans several 16 KiB input pieces.
  const Bytes data = Concat({TextLikeBytes(150000), NoiseBytes(60000)});
  const Bytes stream = RawDeflate(data);
  const auto size = static_cast<std::uint32_t>(data.size());
  const auto packed = static_cast<std::uint32_t>(stream.size());
  const Bytes firstHalf(stream.begin(), stream.begin() + packed / 2);
  const Bytes hundred = TextLikeBytes(100);
  const Bytes reservedBlockType = {0x07, 0x00, 0x00};
  // A final stored block that gives its length as 5 and the complement as 0, where FFFA would be
  // right.
  const Bytes storedLengthsDisagree = {0x01, 0x05, 0x00, 0x00, 0x00, 'a', 'b', 'c', 'd', 'e'};
  // 5 header bytes, 100 data bytes and the 3 bad ones make the 108 packed bytes in the table.
  const Bytes damagedAfterOutput = Concat({StoredBlock(hundred, false), reservedBlockType});
  const Outcome handle{AR_ERR_HANDLE, 0};
  struct Case {
    const char* name;
    // A reference, so the large streams are not copied. The empty temporaries made by {} live as
    // long as the table, since they are bound while it is brace-initialised.
    const Bytes& file;
    std::uint32_t packed, size, length;
    Outcome expected;
    Outcome next;
  };
  // Two kinds of shortage are told apart: input that stops at the given compressed size is
  // AR_ERR_DATA, and a file that ends before that size is AR_ERR_READ. A stream that properly ends
  // too early is no error here: it gives AR_MORE_DATA with what there was, then AR_MORE_DATA with
  // 0. Failures report a count of 0, even after 100 good bytes were decoded.
  const Case cases[] = {
      {"exact sizes", stream, packed, size, size, {AR_OK, size}, handle},
      {"buffer larger than the item", stream, packed, size, size + 500, {AR_OK, size}, handle},
      {"compressed size smaller than the stream", stream, packed / 2, size, size, {AR_ERR_DATA, 0}, handle},
      {"file shorter than the compressed size", firstHalf, packed, size, size, {AR_ERR_READ, 0}, handle},
      {"empty file with compressed bytes due", {}, 10, 10, 10, {AR_ERR_READ, 0}, handle},
      {"no compressed bytes but output due", stream, 0, 10, 10, {AR_ERR_DATA, 0}, handle},
      {"stream ends before the size", stream, packed, size + 100, size + 100, {AR_MORE_DATA, size}, {AR_MORE_DATA, 0}},
      {"stream longer than the size", stream, packed, size - 1000, size - 1000, {AR_OK, size - 1000}, handle},
      {"reserved block type", reservedBlockType, 3, 100, 100, {AR_ERR_DATA, 0}, handle},
      {"stored block lengths disagree", storedLengthsDisagree, 10, 5, 5, {AR_ERR_DATA, 0}, handle},
      {"damage after 100 good bytes", damagedAfterOutput, 108, 200, 200, {AR_ERR_DATA, 0}, handle},
      // An empty file proves that nothing is read: any read would fail with AR_ERR_READ.
      {"uncompressed size 0", {}, 10, 0, 16, {AR_OK, 0}, handle},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes buffer;
    Outcome next{};
    const Outcome got = UnpackOnce(c.file, c.packed, c.size, c.length, buffer, next);
    EXPECT_EQ(got.rc, c.expected.rc);
    EXPECT_EQ(got.count, c.expected.count);
    EXPECT_EQ(next.rc, c.next.rc);
    EXPECT_EQ(next.count, c.next.count);
    // The cases that deliver bytes all unpack `stream`, so `data` is the right thing to compare
    // with.
    if (got.count > 0) {
      EXPECT_TRUE(std::equal(buffer.begin(), buffer.begin() + got.count, data.begin()));
    }
  }
}

TEST_F(ReaderRawUnpack, ContinuationAcrossSmallBuffersReproducesTheData) {
  const Bytes data = MixedBytes(900000);
  const Bytes stream = RawDeflate(data, 9);
  WriteFileBytes(scratch_ / "stream.bin", stream);
  struct Case {
    std::uint32_t piece;
    std::size_t size;  // a prefix of `data` for the tiny pieces, so the test stays quick
  };
  // The sizes go from one byte to more than the whole item and include 65,537, which is odd and
  // just above 64 KiB, so that pieces end at many different places in the stream.
  for (const Case c : {Case{1, 20000}, Case{7, 150000}, Case{4096, 900000}, Case{16384, 900000}, Case{65537, 900000},
                       Case{1u << 20, 900000}}) {
    SCOPED_TRACE(c.piece);
    ReaderHandle reader;
    ASSERT_EQ(ArchiveReaderOpenRaw(&reader.handle, FromUtf8(scratch_ / "stream.bin").c_str(), nullptr), AR_OK);
    const auto result = UnpackInPieces(reader, static_cast<std::uint32_t>(stream.size()),
                                       static_cast<std::uint32_t>(c.size), c.piece);
    EXPECT_EQ(result.finalRc, AR_OK);
    // The size divided by the piece, rounded up: 150,000 bytes in pieces of 7 take 21,429 calls.
    // The call that delivers the last byte must already return AR_OK, with no empty call after it.
    EXPECT_EQ(result.calls, (c.size + c.piece - 1) / c.piece);
    ASSERT_EQ(result.data.size(), c.size);
    EXPECT_TRUE(std::equal(result.data.begin(), result.data.end(), data.begin()));
  }
}

TEST_F(ReaderRawUnpack, UnpackWithTheBufferFlagIgnoresOtherBits) {
  const Bytes data = TextLikeBytes(40000);
  const Bytes stream = RawDeflate(data);
  ReaderHandle reader;
  ASSERT_EQ(OpenMemory(&reader.handle, stream, AR_OPEN_RAW), AR_OK);
  Bytes buffer(data.size());
  ArchiveEntry entry = RawEntry(stream.size(), data.size());
  // AR_TO_BUFFER decides where the output goes, so the target must not be taken for a wide name or
  // a folder despite the other two flags.
  EXPECT_EQ(ArchiveReaderUnpack(reader, buffer.data(), static_cast<std::uint32_t>(buffer.size()), &entry,
                                AR_TO_BUFFER | AR_MAKE_FOLDERS | AR_WIDE_NAMES),
            AR_OK);
  EXPECT_EQ(buffer, data);
}

TEST_F(ReaderRawUnpack, BadCallsAreRefusedAndLeaveTheItemAlone) {
  const Bytes data = TextLikeBytes(1000);
  const Bytes stream = RawDeflate(data);
  ReaderHandle reader;
  ASSERT_EQ(OpenMemory(&reader.handle, stream, AR_OPEN_RAW), AR_OK);
  Bytes buffer(data.size());
  ArchiveEntry entry = RawEntry(stream.size(), data.size());
  // The refused calls share the reader and entry with the good one at the end. That one succeeds
  // only if they neither used up the item nor changed the sizes.
  EXPECT_EQ(ArchiveReaderUnpackToBuffer(nullptr, buffer.data(), 1000, &entry), AR_ERR_HANDLE);
  EXPECT_EQ(ArchiveReaderUnpack(nullptr, buffer.data(), 1000, &entry, AR_TO_BUFFER), AR_ERR_HANDLE);
  EXPECT_EQ(ArchiveReaderUnpackToBuffer(reader, buffer.data(), 1000, nullptr), AR_ERR_HANDLE);
  EXPECT_EQ(ArchiveReaderUnpackToBuffer(reader, nullptr, 1000, &entry), AR_ERR_HANDLE);
  EXPECT_EQ(ArchiveReaderUnpackToBuffer(reader, buffer.data(), 1000, &entry), AR_OK);
  EXPECT_EQ(buffer, data);
}

TEST_F(ReaderRawUnpack, ZeroLengthMemoryOpensRawAndFailsToRead) {
  // One byte, so that data() gives a real pointer. A null one would ask for a built-in resource
  // instead of an empty source.
  const Bytes nothing(1);
  ReaderHandle reader;
  ASSERT_EQ(ArchiveReaderOpen(&reader.handle, nothing.data(), 0, AR_OPEN_MEMORY | AR_OPEN_RAW, nullptr), AR_OK);
  Bytes buffer(10);
  ArchiveEntry entry = RawEntry(1, 10);
  // Opening raw does not look at the content, so the lack of data shows up here, when the one
  // compressed byte is due.
  EXPECT_EQ(ArchiveReaderUnpackToBuffer(reader, buffer.data(), 10, &entry), AR_ERR_READ);
}

TEST_F(ReaderRawUnpack, StreamMadeByPythonZlib) {
  if (!HaveProgram("python3")) GTEST_SKIP() << "python3 is not installed";
  const std::string streamPath = scratch_ / "python.deflate";
  const std::string dataPath = scratch_ / "python.data";
  // The window value -15 makes Python write bare DEFLATE with no zlib header, which is what raw
  // mode reads. With -c the first path after the script is sys.argv[1].
  const char* script =
      "import sys, zlib\n"
      "data = b''.join(b'row %d: <draw:rect svg:width=\"%dcm\"/>\\n' % (i, i * 7 % 1000) for i in range(40000))\n"
      "packer = zlib.compressobj(9, zlib.DEFLATED, -15)\n"
      "open(sys.argv[1], 'wb').write(packer.compress(data) + packer.flush())\n"
      "open(sys.argv[2], 'wb').write(data)\n";
  ASSERT_EQ(RunProgram({"python3", "-c", script, streamPath, dataPath}), 0);
  const Bytes data = ReadFileBytes(dataPath);
  const Bytes stream = ReadFileBytes(streamPath);
  ReaderHandle reader;
  ASSERT_EQ(ArchiveReaderOpenRaw(&reader.handle, FromUtf8(streamPath).c_str(), nullptr), AR_OK);
  const auto result = UnpackInPieces(reader, static_cast<std::uint32_t>(stream.size()),
                                     static_cast<std::uint32_t>(data.size()), static_cast<std::uint32_t>(data.size()));
  EXPECT_EQ(result.finalRc, AR_OK);
  EXPECT_EQ(result.data, data);
}

// The local header of the first entry of a ZIP archive: where its data begins and its sizes.
struct LocalEntry {
  std::uint16_t flags, method;
  std::uint32_t packed, size;
  std::size_t dataOffset;
};

// Reads a little-endian number of up to 4 bytes, starting from the highest: 14 00 gives 0x14. The
// at() call throws when the position lies beyond the data.
std::uint32_t Le(const Bytes& b, std::size_t at, int width) {
  std::uint32_t value = 0;
  for (int i = width - 1; i >= 0; --i) value = value << 8 | b.at(at + static_cast<std::size_t>(i));
  return value;
}

// The fixed part of a ZIP local header is 30 bytes, followed by the name and the extra field,
// whose lengths are at 26 and 28. With a 10-byte name and 28 extra bytes the data starts at 68.
LocalEntry FirstLocalEntry(const Bytes& zip) {
  EXPECT_EQ(Le(zip, 0, 4), 0x04034B50u);
  return {static_cast<std::uint16_t>(Le(zip, 6, 2)), static_cast<std::uint16_t>(Le(zip, 8, 2)), Le(zip, 18, 4),
          Le(zip, 22, 4), 30 + Le(zip, 26, 2) + Le(zip, 28, 2)};
}

TEST_F(ReaderRawUnpack, DataCutFromAnArchiveMadeByZip) {
  if (!HaveProgram("zip")) GTEST_SKIP() << "zip is not installed";
  const Bytes data = MixedBytes(600000);
  WriteFileBytes(scratch_ / "member.bin", data);
  const std::string archive = scratch_ / "made.zip";
  // -8 sets the compression level, -j stores the name without its folders and -q keeps zip quiet.
  ASSERT_EQ(RunProgram({"zip", "-8", "-j", "-q", archive, scratch_ / "member.bin"}), 0);
  const Bytes zip = ReadFileBytes(archive);
  const LocalEntry local = FirstLocalEntry(zip);
  // Method 8 is DEFLATE, the one form raw mode can unpack.
  ASSERT_EQ(local.method, 8);
  // With bit 3 set, the sizes would follow the data and those in the local header could not be
  // used.
  ASSERT_EQ(local.flags & 0x8, 0) << "sizes must be in the local header";
  ASSERT_EQ(local.size, data.size());

  // Cut out into a file of its own, the way the extractor hands it over.
  WriteFileBytes(scratch_ / "cut.bin", Bytes(zip.begin() + static_cast<std::ptrdiff_t>(local.dataOffset),
                                             zip.begin() + static_cast<std::ptrdiff_t>(local.dataOffset + local.packed)));
  ReaderHandle cut;
  ASSERT_EQ(ArchiveReaderOpenRaw(&cut.handle, FromUtf8(scratch_ / "cut.bin").c_str(), nullptr), AR_OK);
  EXPECT_EQ(UnpackInPieces(cut, local.packed, local.size, 100000).data, data);

  // In place, through a descriptor positioned at the entry's data: the start position is where it reads.
  const int fd = open(archive.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(lseek(fd, static_cast<off_t>(local.dataOffset), SEEK_SET), static_cast<off_t>(local.dataOffset));
  ReaderHandle inPlace;
  ASSERT_EQ(ArchiveReaderOpen(&inPlace.handle, ArchiveFdArg(fd), 0, AR_OPEN_HANDLE | AR_OPEN_RAW, nullptr), AR_OK);
  // The archive goes on after the entry with its directory, so the packed size is what marks the
  // end of the input here. The piece is as large as the item, so one call is enough.
  const auto result = UnpackInPieces(inPlace, local.packed, local.size, local.size);
  EXPECT_EQ(result.finalRc, AR_OK);
  EXPECT_EQ(result.data, data);
  close(fd);

  // The same archive must also open as a container, found through the end record that zip wrote.
  ReaderHandle container;
  EXPECT_EQ(ArchiveReaderOpen(&container.handle, archive.c_str(), 0, AR_OPEN_FILE, nullptr), AR_OK);
}

}  // namespace
