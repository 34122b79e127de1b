#pragma once
// Test helpers for the archive writer: the shared ZIP parser with the checks every archive of the
// writer must pass, and small file-system helpers. Header-only: the test program is built from *_test.cpp files alone.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <stdexcept>
#include <thread>
#include <string>
#include <vector>

#include "archive/archive_writer.h"
#include "archive/wide_text.h"
#include "support/test_support.h"
#include "support/zip_parse.h"

namespace writer_test {

using namespace test_zip;

// Parses `zip` and checks what every archive of the writer must be: one disk, no comment, and the
// central directory right before the end record at the very end.
inline ParsedArchive ParseArchive(const Bytes& zip) {
  ParsedArchive archive = ParseZip(zip);
  EXPECT_TRUE(archive.valid) << archive.error;
  EXPECT_EQ(archive.endRecordOffset + 22, zip.size()) << "no end record at the end";
  EXPECT_EQ(archive.diskNumber, 0) << "disk number";
  EXPECT_EQ(archive.directoryDisk, 0) << "directory disk";
  EXPECT_EQ(archive.commentLength, 0) << "archive comment length";
  EXPECT_EQ(archive.directoryOffset + archive.directorySize, archive.endRecordOffset)
      << "directory does not end at the end record";
  return archive;
}

// The unpacked content of an entry (stored data or inflated).
inline Bytes ContentOf(const ParsedEntry& entry) {
  Bytes content;
  EXPECT_TRUE(UnpackEntry(entry, content)) << "entry data of " << entry.central.name << " does not unpack";
  return content;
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
