// Raw mode unpacked into a named file, a caller's descriptor, or a folder.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "archive/wide_text.h"
#include "reader_test_helpers.h"

namespace {

// Checks raw unpacking to a target outside memory: a path, an open descriptor or a folder. The
// fixture compresses one block of data once, and its Unpack helper opens a fresh reader over that
// stream, unpacks to the target and can try a second time on the same handle. The tests then look
// at the file system for contents, times, mode bits and folders. A handle gives up its item after
// one attempt, whether that succeeded or failed, which is why the second result is checked so
// often.
constexpr std::uint64_t kTicksPerSecond = 10'000'000;
// Entry times count 100-nanosecond ticks from 1601, the Windows file time, and 11,644,473,600
// seconds lie between that and the Unix epoch.
constexpr std::uint64_t kUnixEpochTicks = 11'644'473'600ull * kTicksPerSecond;

class ReaderUnpackToFile : public ::testing::Test {
 protected:
  // data_ must stay declared before stream_, since members are initialised in declaration order
  // and the stream is made from the data.
  ReaderUnpackToFile() : data_(Concat({TextLikeBytes(70000), NoiseBytes(20000)})), stream_(RawDeflate(data_)) {}

  // Opens the stream in raw mode and unpacks it once to `target` with `flags`.
  std::int32_t Unpack(const void* target, std::uint32_t flags, ArchiveEntry entry, const Bytes* stream = nullptr,
                      std::int32_t* again = nullptr) {
    const Bytes& bytes = stream ? *stream : stream_;
    ReaderHandle reader;
    if (OpenMemory(&reader.handle, bytes, AR_OPEN_RAW) != AR_OK) return -1;
    const std::int32_t rc = ArchiveReaderUnpack(reader, target, 0, &entry, flags);
    // The second try runs while the reader is still open, so its code tells about the spent item
    // and not about a closed handle.
    if (again) *again = ArchiveReaderUnpack(reader, target, 0, &entry, flags);
    return rc;
  }
  ArchiveEntry Entry(std::uint32_t attributes = 0) const {
    ArchiveEntry entry = RawEntry(stream_.size(), data_.size());
    entry.attributes = attributes;
    return entry;
  }

  ScratchDir scratch_;
  const Bytes data_;
  const Bytes stream_;
};

TEST_F(ReaderUnpackToFile, WideNameCreatesParentFoldersAndSetsTimes) {
  ArchiveEntry entry = Entry();
  // 2020-01-02 03:04:05.1234567 UTC written, a day later read.
  entry.lastWriteTime = kUnixEpochTicks + 1577934245ull * kTicksPerSecond + 1234567;
  // Set a day apart, so that swapping the two times would show.
  entry.lastAccessTime = entry.lastWriteTime + 86400 * kTicksPerSecond;
  entry.creationTime = 1;
  // The name mixes both kinds of slash and has letters outside ASCII. On disk the backslash must
  // act as a separator and the name must be in UTF-8, as the path below spells it.
  const std::wstring target = scratch_.wpath() + L"/new/deeper\\d\u00e9j\u00e0 vu.xml";
  std::int32_t again = 0;
  ASSERT_EQ(Unpack(target.c_str(), AR_WIDE_NAMES, entry, nullptr, &again), AR_OK);
  EXPECT_EQ(again, AR_ERR_HANDLE) << "the raw item is unpacked once";
  const std::string path = scratch_ / "new/deeper/d\xC3\xA9j\xC3\xA0 vu.xml";
  struct stat info;  // before reading the file, which moves its access time
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  EXPECT_EQ(ReadFileBytes(path), data_);
  EXPECT_EQ(info.st_mtim.tv_sec, 1577934245);
  // 1,234,567 ticks of 100 ns are 123,456,700 ns, so the part below a second must survive the
  // conversion.
  EXPECT_EQ(info.st_mtim.tv_nsec, 123456700);
  EXPECT_EQ(info.st_atim.tv_sec, 1577934245 + 86400);
  EXPECT_NE(info.st_mode & S_IWUSR, 0u);
}

TEST_F(ReaderUnpackToFile, NarrowNamesAreIso88591AndReadOnlyOverwritesWithoutWriteBits) {
  const std::string path = scratch_ / "caf\xC3\xA9.txt";
  WriteFileBytes(path, NoiseBytes(200000));  // longer than the item: must be cut
  // The single byte E9 is é in ISO 8859-1. It must reach the file whose UTF-8 name holds C3 A9,
  // the one written just above.
  const std::string narrow = scratch_ / "caf\xE9.txt";
  ASSERT_EQ(Unpack(narrow.c_str(), 0, Entry(0x01)), AR_OK);
  EXPECT_EQ(ReadFileBytes(path), data_);
  struct stat info;
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH), 0u);
  EXPECT_NE(info.st_mode & S_IRUSR, 0u);
  EXPECT_GT(info.st_mtim.tv_sec, 1500000000) << "zero file times leave the times alone";
}

TEST_F(ReaderUnpackToFile, FolderItemsAreMadeOnlyWhenAsked) {
  const std::wstring skipped = scratch_.wpath() + L"/skipped\\folder";
  std::int32_t again = 0;
  // Attribute 0x10 marks a folder. Without AR_MAKE_FOLDERS the call succeeds and creates nothing,
  // yet the item counts as used.
  EXPECT_EQ(Unpack(skipped.c_str(), AR_WIDE_NAMES, Entry(0x10), nullptr, &again), AR_OK);
  EXPECT_EQ(again, AR_ERR_HANDLE);
  EXPECT_FALSE(FileExists(scratch_ / "skipped"));
  // The names cover a path without and with a final slash, then the first one again, since a
  // folder that already exists is no error.
  for (const std::string name : {"made/a/b", "made/c/d/", "made/a/b"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(Unpack((scratch_ / name).c_str(), AR_MAKE_FOLDERS, Entry(0x10)), AR_OK);
    struct stat info;
    ASSERT_EQ(stat((scratch_ / name).c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
  }
  WriteFileText(scratch_ / "plain", "a file, not a folder");
  EXPECT_EQ(Unpack((scratch_ / "plain").c_str(), AR_MAKE_FOLDERS, Entry(0x10)), AR_ERR_OPEN);
}

TEST_F(ReaderUnpackToFile, DescriptorIsWrittenFromItsPositionAndLeftOpen) {
  const std::string path = scratch_ / "target.bin";
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  // Moves the position to 4, so unpacking from the start of the file would overwrite these bytes.
  ASSERT_EQ(write(fd, "HEAD", 4), 4);
  EXPECT_EQ(Unpack(ArchiveFdArg(fd), AR_TO_HANDLE, Entry()), AR_OK);
  EXPECT_EQ(write(fd, "TAIL", 4), 4) << "the caller's descriptor must stay open";
  close(fd);
  EXPECT_EQ(ReadFileBytes(path), Concat({BytesOf("HEAD"), data_, BytesOf("TAIL")}));
}

TEST_F(ReaderUnpackToFile, FailuresAreReportedAndTheHandleIsDone) {
  WriteFileText(scratch_ / "blocker", "a file where a folder is needed");
  // On Linux a write to this device fails as if the disk were full. Where it cannot be opened, the
  // case is left out.
  const int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
  // The low three bits of 07 mark a final block of type 3, which DEFLATE reserves.
  const Bytes damaged = {0x07, 0x00};
  const std::string shortTarget = scratch_ / "short.bin";
  struct Case {
    const char* name;
    const void* target;
    std::uint32_t flags;
    ArchiveEntry entry;
    const Bytes* stream;
    std::int32_t expected;
  };
  ArchiveEntry longer = Entry();
  // The entry now promises 90,010 bytes while the stream gives 90,000. For a file target that is
  // AR_ERR_DATA.
  longer.uncompressedSize += 10;
  // The paths are named variables because the table keeps their c_str pointers until the loop is
  // done.
  const std::string blocked = scratch_ / "blocker/inside.bin";
  const std::string folderTarget = scratch_.path();
  const std::string damagedTarget = scratch_ / "damaged.bin";
  std::vector<Case> cases = {
      {"parent is a file", blocked.c_str(), 0, Entry(), nullptr, AR_ERR_OPEN},
      {"target is a folder", folderTarget.c_str(), 0, Entry(), nullptr, AR_ERR_OPEN},
      {"null name", nullptr, AR_WIDE_NAMES, Entry(), nullptr, AR_ERR_OPEN},
      {"damaged stream", damagedTarget.c_str(), 0, Entry(), &damaged, AR_ERR_DATA},
      {"stream ends before the size", shortTarget.c_str(), 0, longer, nullptr, AR_ERR_DATA},
  };
  if (full >= 0) cases.push_back({"device full", ArchiveFdArg(full), AR_TO_HANDLE, Entry(), nullptr, AR_ERR_WRITE});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::int32_t again = 0;
    EXPECT_EQ(Unpack(c.target, c.flags, c.entry, c.stream, &again), c.expected);
    EXPECT_EQ(again, AR_ERR_HANDLE);
  }
  if (full >= 0) close(full);
  // What was written before the failure stays on disk.
  EXPECT_EQ(ReadFileBytes(shortTarget), data_);
}

}  // namespace
