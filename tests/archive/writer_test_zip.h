#pragma once
// Test helpers for the archive writer: an independent ZIP parser that keeps every header field, and
// small file-system helpers. Header-only: the test program is built from *_test.cpp files alone.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdint>
#include <stdexcept>
#include <thread>
#include <string>
#include <vector>

#include "archive/archive_writer.h"
#include "archive/wide_text.h"
#include "support/test_support.h"

namespace writer_test {

inline std::uint16_t Le16(const Bytes& b, std::size_t at) {
  return static_cast<std::uint16_t>(b.at(at) | b.at(at + 1) << 8);
}
inline std::uint32_t Le32(const Bytes& b, std::size_t at) {
  return static_cast<std::uint32_t>(Le16(b, at)) | static_cast<std::uint32_t>(Le16(b, at + 2)) << 16;
}

// The header fields shared by the local and the central form.
struct HeaderFields {
  std::uint16_t versionNeeded = 0, flags = 0, method = 0, dosTime = 0, dosDate = 0;
  std::uint32_t crc = 0, compressedSize = 0, uncompressedSize = 0;
  std::string name;
  Bytes extra;
};

struct ParsedEntry {
  HeaderFields central, local;
  std::uint16_t versionMadeBy = 0, commentLength = 0, disk = 0, internalAttributes = 0;
  std::uint32_t externalAttributes = 0, localHeaderOffset = 0;
  Bytes data;              // the stored bytes between local header and descriptor
  bool hasDescriptor = false;
  std::uint32_t descriptorCrc = 0, descriptorCompressed = 0, descriptorUncompressed = 0;
  std::size_t endOffset = 0;  // offset just after the data (and descriptor)
};

struct ParsedArchive {
  std::vector<ParsedEntry> entries;
  std::uint16_t entriesOnDisk = 0, totalEntries = 0;
  std::uint32_t directorySize = 0, directoryOffset = 0;
};

inline Bytes RawInflate(const Bytes& packed, std::size_t expected) {
  Bytes out(expected + 1);
  z_stream z{};
  inflateInit2(&z, -15);
  z.next_in = const_cast<Bytef*>(packed.data());
  z.avail_in = static_cast<uInt>(packed.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  const int rc = inflate(&z, Z_FINISH);
  EXPECT_EQ(rc, Z_STREAM_END) << "entry data is not one complete raw DEFLATE stream";
  out.resize(z.total_out);
  inflateEnd(&z);
  return out;
}

inline std::uint32_t Crc32(const Bytes& data) {
  return static_cast<std::uint32_t>(crc32(0, data.data(), static_cast<uInt>(data.size())));
}

// The unpacked content of an entry (stored data or inflated).
inline Bytes ContentOf(const ParsedEntry& entry) {
  return entry.central.method == 0 ? entry.data : RawInflate(entry.data, entry.central.uncompressedSize);
}

// Parses `zip` from its end record. Offsets are taken as positions in `zip`, so bytes before the
// archive (an output that did not start at 0) are allowed.
inline ParsedArchive ParseArchive(const Bytes& zip) {
  ParsedArchive archive;
  if (zip.size() < 22) {
    ADD_FAILURE() << "archive shorter than an end record";
    return archive;
  }
  const std::size_t end = zip.size() - 22;
  EXPECT_EQ(Le32(zip, end), 0x06054B50u) << "no end record at the end";
  EXPECT_EQ(Le16(zip, end + 4), 0) << "disk number";
  EXPECT_EQ(Le16(zip, end + 6), 0) << "directory disk";
  archive.entriesOnDisk = Le16(zip, end + 8);
  archive.totalEntries = Le16(zip, end + 10);
  archive.directorySize = Le32(zip, end + 12);
  archive.directoryOffset = Le32(zip, end + 16);
  EXPECT_EQ(Le16(zip, end + 20), 0) << "archive comment length";
  EXPECT_EQ(archive.directoryOffset + archive.directorySize, end) << "directory does not end at the end record";
  std::size_t at = archive.directoryOffset;
  for (int i = 0; i < archive.totalEntries; ++i) {
    ParsedEntry e;
    EXPECT_EQ(Le32(zip, at), 0x02014B50u) << "central header " << i;
    e.versionMadeBy = Le16(zip, at + 4);
    HeaderFields& c = e.central;
    c.versionNeeded = Le16(zip, at + 6);
    c.flags = Le16(zip, at + 8);
    c.method = Le16(zip, at + 10);
    c.dosTime = Le16(zip, at + 12);
    c.dosDate = Le16(zip, at + 14);
    c.crc = Le32(zip, at + 16);
    c.compressedSize = Le32(zip, at + 20);
    c.uncompressedSize = Le32(zip, at + 24);
    const std::size_t nameLength = Le16(zip, at + 28), extraLength = Le16(zip, at + 30);
    e.commentLength = Le16(zip, at + 32);
    e.disk = Le16(zip, at + 34);
    e.internalAttributes = Le16(zip, at + 36);
    e.externalAttributes = Le32(zip, at + 38);
    e.localHeaderOffset = Le32(zip, at + 42);
    c.name.assign(zip.begin() + static_cast<long>(at + 46), zip.begin() + static_cast<long>(at + 46 + nameLength));
    c.extra.assign(zip.begin() + static_cast<long>(at + 46 + nameLength),
                   zip.begin() + static_cast<long>(at + 46 + nameLength + extraLength));
    at += 46 + nameLength + extraLength + e.commentLength;

    std::size_t local = e.localHeaderOffset;
    EXPECT_EQ(Le32(zip, local), 0x04034B50u) << "local header of " << c.name;
    HeaderFields& l = e.local;
    l.versionNeeded = Le16(zip, local + 4);
    l.flags = Le16(zip, local + 6);
    l.method = Le16(zip, local + 8);
    l.dosTime = Le16(zip, local + 10);
    l.dosDate = Le16(zip, local + 12);
    l.crc = Le32(zip, local + 14);
    l.compressedSize = Le32(zip, local + 18);
    l.uncompressedSize = Le32(zip, local + 22);
    const std::size_t localName = Le16(zip, local + 26), localExtra = Le16(zip, local + 28);
    l.name.assign(zip.begin() + static_cast<long>(local + 30), zip.begin() + static_cast<long>(local + 30 + localName));
    l.extra.assign(zip.begin() + static_cast<long>(local + 30 + localName),
                   zip.begin() + static_cast<long>(local + 30 + localName + localExtra));
    const std::size_t data = local + 30 + localName + localExtra;
    e.data.assign(zip.begin() + static_cast<long>(data), zip.begin() + static_cast<long>(data + c.compressedSize));
    e.endOffset = data + c.compressedSize;
    if (e.endOffset + 16 <= zip.size() && Le32(zip, e.endOffset) == 0x08074B50u) {
      e.hasDescriptor = true;
      e.descriptorCrc = Le32(zip, e.endOffset + 4);
      e.descriptorCompressed = Le32(zip, e.endOffset + 8);
      e.descriptorUncompressed = Le32(zip, e.endOffset + 12);
      e.endOffset += 16;
    }
    archive.entries.push_back(std::move(e));
  }
  EXPECT_EQ(at, end) << "central directory size does not match its headers";
  return archive;
}

inline Bytes LocalExtraOf(std::uint32_t lastWrite, std::uint32_t lastAccess, std::uint32_t creation) {
  Bytes out = {0x55, 0x54, 13, 0, 0x07};
  for (std::uint32_t v : {lastWrite, lastAccess, creation})
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  return out;
}

inline Bytes CentralExtraOf(std::uint32_t lastWrite) {
  Bytes out = {0x55, 0x54, 5, 0, 0x07};
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(lastWrite >> (8 * i)));
  return out;
}

// Writes a file with the given permission bits and last-write/last-access times (Unix seconds).
inline void MakeFile(const std::string& path, const Bytes& content, mode_t mode = 0644,
                     std::int64_t lastWrite = 1600000000, std::int64_t lastAccess = 1600000100) {
  WriteFileBytes(path, content);
  ASSERT_EQ(chmod(path.c_str(), mode), 0);
  const timespec times[2] = {{static_cast<time_t>(lastAccess), 0}, {static_cast<time_t>(lastWrite), 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

struct Addition {
  std::wstring name;
  std::string sourcePath;  // empty: a folder entry
};

// Packs the additions into a new archive file the way the folder zipper does; every call must succeed.
inline void PackToFile(const std::string& zipPath, const std::vector<Addition>& additions) {
  std::int32_t rc = -1;
  ArchiveWriter writer = ArchiveWriterCreate(FromUtf8(zipPath).c_str(), 0, AW_TO_FILE, &rc);
  ASSERT_EQ(rc, AW_OK);
  ASSERT_NE(writer, nullptr);
  for (const Addition& a : additions) {
    const std::wstring source = FromUtf8(a.sourcePath);
    EXPECT_EQ(ArchiveWriterAdd(writer, a.name.c_str(), a.sourcePath.empty() ? nullptr : source.c_str(), 0,
                               a.sourcePath.empty() ? AW_FOLDER : AW_FROM_FILE),
              AW_OK)
        << ToUtf8(a.name);
  }
  EXPECT_EQ(ArchiveWriterClose(writer), AW_OK);
}

// A text-like (well compressible) sample of `size` bytes.
inline Bytes XmlLikeBytes(std::size_t size) {
  std::string text;
  for (int i = 0; text.size() < size; ++i)
    text += "<draw:frame draw:name=\"Shape " + std::to_string(i % 97) + "\" svg:x=\"" + std::to_string(i * 7 % 1000) +
            "mm\"/>\n";
  text.resize(size);
  return BytesOf(text);
}

// Collects everything written into a pipe on a thread of its own, so the writer never blocks.
class PipeCollector {
 public:
  PipeCollector() {
    if (pipe(fds_) != 0) throw std::runtime_error("pipe");
    reader_ = std::thread([this] {
      std::uint8_t chunk[65536];
      for (ssize_t n; (n = read(fds_[0], chunk, sizeof chunk)) > 0;) bytes_.insert(bytes_.end(), chunk, chunk + n);
    });
  }
  ~PipeCollector() {
    CloseWriteEnd();
    if (reader_.joinable()) reader_.join();
    close(fds_[0]);
  }
  int writeEnd() const { return fds_[1]; }
  // Call after the writer has closed its duplicate.
  const Bytes& Finish() {
    CloseWriteEnd();
    reader_.join();
    return bytes_;
  }

 private:
  void CloseWriteEnd() {
    if (fds_[1] >= 0) close(fds_[1]);
    fds_[1] = -1;
  }
  int fds_[2] = {-1, -1};
  std::thread reader_;
  Bytes bytes_;
};

}  // namespace writer_test
