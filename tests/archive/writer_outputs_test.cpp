// The archive writer's outputs: a created file, a caller's descriptor (disk file, appending file, pipe,
// failing device) and memory (caller's block or the writer's own growing area).

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "archive/archive_reader.h"
#include "archive/archive_writer.h"
#include "archive/writer_internal.h"
#include "archive/writer_test_zip.h"

using namespace writer_test;

namespace {

Bytes MemoryResult(ArchiveWriter writer) {
  const void* data = nullptr;
  std::uint32_t length = 0;
  EXPECT_EQ(ArchiveWriterGetMemory(writer, &data, &length), AW_OK);
  if (!data) return {};
  return Bytes(static_cast<const std::uint8_t*>(data), static_cast<const std::uint8_t*>(data) + length);
}

}  // namespace

// A pipe cannot be positioned: every entry is followed by a data descriptor and keeps flag bit 3.
TEST(WriterOutputs, PipeOutputWritesDataDescriptors) {
  ScratchDir dir;
  const Bytes text = XmlLikeBytes(200000), noise = NoiseBytes(70000);
  MakeFile(dir / "text", text);
  MakeFile(dir / "noise", noise);
  PipeCollector pipe;
  std::int32_t rc = -1;
  ArchiveWriter writer = ArchiveWriterCreate(ArchiveFdArg(pipe.writeEnd()), 0, AW_TO_HANDLE, &rc);
  ASSERT_EQ(rc, AW_OK);
  EXPECT_EQ(ArchiveWriterAdd(writer, L"content.xml", FromUtf8(dir / "text").c_str(), 0, AW_FROM_FILE), AW_OK);
  EXPECT_EQ(ArchiveWriterAdd(writer, L"Pictures\\a.zip", FromUtf8(dir / "noise").c_str(), 0, AW_FROM_FILE), AW_OK);
  EXPECT_EQ(ArchiveWriterAdd(writer, L"Pictures", nullptr, 0, AW_FOLDER), AW_OK);
  EXPECT_EQ(ArchiveWriterClose(writer), AW_OK);
  const Bytes zip = pipe.Finish();

  const ParsedArchive archive = ParseArchive(zip);
  ASSERT_EQ(archive.entries.size(), 3u);
  const Bytes* contents[] = {&text, &noise, nullptr};
  for (std::size_t i = 0; i < 3; ++i) {
    const ParsedEntry& e = archive.entries[i];
    SCOPED_TRACE(e.central.name);
    EXPECT_EQ(e.local.flags, 0x0008);
    EXPECT_EQ(e.central.flags, 0x0008);
    EXPECT_EQ(e.local.crc, 0u);  // first form stays: the descriptor carries the values
    ASSERT_TRUE(e.hasDescriptor);
    EXPECT_EQ(e.descriptorCrc, e.central.crc);
    EXPECT_EQ(e.descriptorCompressed, e.central.compressedSize);
    EXPECT_EQ(e.descriptorUncompressed, e.central.uncompressedSize);
    EXPECT_EQ(ContentOf(e), contents[i] ? *contents[i] : Bytes{});
    if (contents[i]) {
      EXPECT_EQ(e.central.crc, Crc32(*contents[i]));
    }
  }
  EXPECT_EQ(archive.entries[1].local.compressedSize, noise.size());  // stored with its size announced
}

// A stored entry's data on a pipe must match the size its local header announced.
TEST(WriterOutputs, PipeOutputRefusesAStoredEntryOfUnknownSize) {
  PipeCollector output;
  ArchiveWriter writer = ArchiveWriterCreate(ArchiveFdArg(output.writeEnd()), 0, AW_TO_HANDLE);
  ASSERT_NE(writer, nullptr);
  int source[2];
  ASSERT_EQ(pipe(source), 0);
  ASSERT_EQ(write(source[1], "abcdef", 6), 6);
  close(source[1]);
  EXPECT_EQ(ArchiveWriterAdd(writer, L"stream.gz", ArchiveFdArg(source[0]), 0, AW_FROM_HANDLE), AW_ERR_CHANGED);
  close(source[0]);
  EXPECT_EQ(ArchiveWriterClose(writer), AW_OK);
  EXPECT_EQ(ParseArchive(output.Finish()).entries.size(), 0u);
}

// A pipe source has no size of its own; the entry records the bytes actually read.
TEST(WriterOutputs, PipeSourceIsReadToItsEnd) {
  ScratchDir dir;
  const Bytes text = XmlLikeBytes(100000);
  int source[2];
  ASSERT_EQ(pipe(source), 0);
  std::thread feeder([&] {
    EXPECT_EQ(write(source[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
    close(source[1]);
  });
  ArchiveWriter writer = ArchiveWriterCreate(FromUtf8(dir / "out.zip").c_str(), 0, AW_TO_FILE);
  EXPECT_EQ(ArchiveWriterAdd(writer, L"piped.xml", ArchiveFdArg(source[0]), 0, AW_FROM_HANDLE), AW_OK);
  feeder.join();
  close(source[0]);
  EXPECT_EQ(ArchiveWriterClose(writer), AW_OK);
  const ParsedArchive archive = ParseArchive(ReadFileBytes(dir / "out.zip"));
  ASSERT_EQ(archive.entries.size(), 1u);
  EXPECT_EQ(archive.entries[0].externalAttributes, 0x80000000u);
  EXPECT_EQ(archive.entries[0].local.uncompressedSize, text.size());
  EXPECT_EQ(ContentOf(archive.entries[0]), text);
}

// A disk file given as a descriptor is written from its current position; offsets count from the file's
// start. A descriptor opened for appending cannot go back, so it gets data descriptors.
TEST(WriterOutputs, DescriptorOnADiskFileStartsAtItsPosition) {
  for (const bool append : {false, true}) {
    SCOPED_TRACE(append ? "appending" : "positioned");
    ScratchDir dir;
    const Bytes prefix = BytesOf("#!/bin/sh\nexit 0\n");
    MakeFile(dir / "out.zip", prefix);
    const int fd = open((dir / "out.zip").c_str(), O_WRONLY | O_CLOEXEC | (append ? O_APPEND : 0));
    ASSERT_GE(fd, 0);
    ASSERT_EQ(lseek(fd, 0, SEEK_END), static_cast<off_t>(prefix.size()));
    ArchiveWriter writer = ArchiveWriterCreate(ArchiveFdArg(fd), 0, AW_TO_HANDLE);
    close(fd);  // the writer keeps its own duplicate
    ASSERT_NE(writer, nullptr);
    const Bytes content = BytesOf("hello, archive");
    EXPECT_EQ(ArchiveWriterAdd(writer, L"a.txt", content.data(), static_cast<std::uint32_t>(content.size()),
                               AW_FROM_MEMORY),
              AW_OK);
    EXPECT_EQ(ArchiveWriterAdd(writer, L"b.txt", content.data(), static_cast<std::uint32_t>(content.size()),
                               AW_FROM_MEMORY),
              AW_OK);
    EXPECT_EQ(ArchiveWriterClose(writer), AW_OK);
    const Bytes zip = ReadFileBytes(dir / "out.zip");
    EXPECT_TRUE(std::equal(prefix.begin(), prefix.end(), zip.begin()));
    const ParsedArchive archive = ParseArchive(zip);
    ASSERT_EQ(archive.entries.size(), 2u);
    EXPECT_EQ(archive.entries[0].localHeaderOffset, prefix.size());
    EXPECT_EQ(archive.entries[0].hasDescriptor, append);
    EXPECT_EQ(archive.entries[1].central.flags, append ? 0x0008 : 0x0002);
    EXPECT_EQ(archive.entries[0].externalAttributes, 0x80000000u);
    EXPECT_EQ(ContentOf(archive.entries[1]), content);
  }
}

TEST(WriterOutputs, FailedWriteKeepsTheSystemsErrno) {
  const int fd = open("/dev/full", O_WRONLY | O_CLOEXEC);
  if (fd < 0) GTEST_SKIP() << "/dev/full is not available";
  ArchiveWriter writer = ArchiveWriterCreate(ArchiveFdArg(fd), 0, AW_TO_HANDLE);
  close(fd);
  ASSERT_NE(writer, nullptr);
  errno = 0;
  EXPECT_EQ(ArchiveWriterAdd(writer, L"a", nullptr, 0, AW_FOLDER), AW_ERR_WRITE);
  EXPECT_EQ(errno, ENOSPC);
  errno = 0;
  EXPECT_EQ(ArchiveWriterClose(writer), AW_ERR_WRITE);
  EXPECT_EQ(errno, ENOSPC);
}

// The writer's own area starts small and grows as entries arrive; the result is a whole archive.
TEST(WriterOutputs, MemoryAreaGrowsAndGivesTheFinishedArchive) {
  ArchiveWriter writer = ArchiveWriterCreate(nullptr, 16, AW_TO_MEMORY);
  ASSERT_NE(writer, nullptr);
  const Bytes text = XmlLikeBytes(300000), noise = NoiseBytes(100000);
  EXPECT_EQ(ArchiveWriterAdd(writer, L"content.xml", text.data(), static_cast<std::uint32_t>(text.size()),
                             AW_FROM_MEMORY),
            AW_OK);
  EXPECT_EQ(ArchiveWriterAdd(writer, L"noise.zip", noise.data(), static_cast<std::uint32_t>(noise.size()),
                             AW_FROM_MEMORY),
            AW_OK);
  const ParsedArchive archive = ParseArchive(MemoryResult(writer));
  ASSERT_EQ(archive.entries.size(), 2u);
  EXPECT_EQ(ContentOf(archive.entries[0]), text);
  EXPECT_EQ(ContentOf(archive.entries[1]), noise);
  EXPECT_EQ(archive.entries[0].externalAttributes, 0x80000000u);
  EXPECT_EQ(ArchiveWriterAdd(writer, L"late", nullptr, 0, AW_FOLDER), AW_ERR_ENDED);
  EXPECT_EQ(ArchiveWriterClose(writer), AW_OK);
}

// A caller's block that is too small records the failure: later additions report the earlier error,
// and the entries added before it still form an archive.
TEST(WriterOutputs, CallersMemoryBlockThatIsTooSmall) {
  std::uint8_t block[200] = {};
  ArchiveWriter writer = ArchiveWriterCreate(block, sizeof block, AW_TO_MEMORY);
  ASSERT_NE(writer, nullptr);
  EXPECT_EQ(ArchiveWriterAdd(writer, L"a", nullptr, 0, AW_FOLDER), AW_OK);
  const Bytes big = NoiseBytes(1000);
  EXPECT_EQ(ArchiveWriterAdd(writer, L"big.zip", big.data(), 1000, AW_FROM_MEMORY), AW_ERR_MEMORY_FULL);
  EXPECT_EQ(ArchiveWriterAdd(writer, L"b", nullptr, 0, AW_FOLDER), AW_ERR_EARLIER);
  const Bytes zip = MemoryResult(writer);
  EXPECT_TRUE(std::equal(zip.begin(), zip.end(), block));
  const ParsedArchive archive = ParseArchive(zip);
  ASSERT_EQ(archive.entries.size(), 1u);
  EXPECT_EQ(archive.entries[0].central.name, "a/");
  EXPECT_EQ(ArchiveWriterClose(writer), AW_OK);
}

TEST(WriterOutputs, MemoryOfAFileWriterIsRefused) {
  ScratchDir dir;
  ArchiveWriter writer = ArchiveWriterCreate(FromUtf8(dir / "out.zip").c_str(), 0, AW_TO_FILE);
  const void* data = nullptr;
  std::uint32_t length = 0;
  const std::int32_t rc = ArchiveWriterGetMemory(writer, &data, &length);
  EXPECT_STREQ(ArchiveWriterMessage(rc), "Caller: can only get memory of a memory zipfile");
  EXPECT_EQ(ArchiveWriterClose(writer), AW_OK);
}
