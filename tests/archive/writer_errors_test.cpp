// The archive writer's result codes: faulty arguments, foreign handles, failed system calls (with errno),
// recorded failures, limits, and the message texts.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "archive/archive_reader.h"
#include "archive/archive_writer.h"
#include "archive/writer_internal.h"
#include "archive/writer_test_zip.h"

using namespace writer_test;

namespace {

// A writer on a new archive file in a scratch folder, closed (once) by the test or at the end.
class WriterOnFile : public ::testing::Test {
 protected:
  // The archive file is created before the source file, and both sit in this test's own scratch
  // folder. ASSERT_EQ ends the set-up when creation fails, so no test body runs on a null writer.
  void SetUp() override {
    std::int32_t rc = -1;
    writer_ = ArchiveWriterCreate(FromUtf8(zipPath()).c_str(), 0, AW_TO_FILE, &rc);
    ASSERT_EQ(rc, AW_OK);
    MakeFile(dir_ / "source.xml", XmlLikeBytes(2000));
  }
  void TearDown() override {
    // A null writer_ means the test has already closed it through Close(), or creation failed.
    // Without this check a closed handle would be closed a second time.
    if (writer_) ArchiveWriterClose(writer_);
  }
  std::int32_t Close() {
    const std::int32_t rc = ArchiveWriterClose(writer_);
    // Clearing the pointer is what tells TearDown() that nothing is left to close. A test that
    // calls ArchiveWriterClose on writer_ directly must clear it too.
    writer_ = nullptr;
    return rc;
  }
  std::string zipPath() const { return dir_ / "out.zip"; }
  std::int32_t AddSource(const wchar_t* name) {
    return ArchiveWriterAdd(writer_, name, source_.c_str(), 0, AW_FROM_FILE);
  }

  // Must stay declared before source_: members are initialised in declaration order, and source_
  // builds its path from dir_.
  ScratchDir dir_;
  ArchiveWriter writer_ = nullptr;
  std::wstring source_ = FromUtf8(dir_ / "source.xml");
};

}  // namespace

TEST_F(WriterOnFile, FaultyArgumentsAreRefusedAndWriteNothing) {
  // A ZIP header's name length holds 16 bits; a folder's trailing slash counts.
  const std::wstring longest(65535, L'n'), tooLong(65536, L'n'), longestFolder(65534, L'n');
  // Readable memory for the "empty memory block" row, so that the length of 0 is the only fault
  // there.
  const std::uint8_t block[4] = {1, 2, 3, 4};
  struct Case {
    const char* what;
    const wchar_t* name;
    const void* source;
    std::uint32_t length;
    std::int32_t kind;
  };
  // Rows differ from a usable call in one respect, so a refusal points to that fault. The folder
  // row passes 65,535 characters, which the added slash would raise to 65,536, one more than 16
  // bits can hold. Descriptor 999 is assumed not to be open in the test process.
  const Case cases[] = {
      {"null name", nullptr, source_.c_str(), 0, AW_FROM_FILE},
      {"empty name", L"", source_.c_str(), 0, AW_FROM_FILE},
      {"name of 65,536 bytes", tooLong.c_str(), source_.c_str(), 0, AW_FROM_FILE},
      {"folder name of 65,535 bytes before its slash", longest.c_str(), nullptr, 0, AW_FOLDER},
      {"character above U+00FF", L"Bild\u20AC.png", source_.c_str(), 0, AW_FROM_FILE},
      {"unknown kind", L"a.xml", source_.c_str(), 0, 9},
      {"null source name", L"a.xml", nullptr, 0, AW_FROM_FILE},
      {"null memory block", L"a.xml", nullptr, 4, AW_FROM_MEMORY},
      {"empty memory block", L"a.xml", block, 0, AW_FROM_MEMORY},
      {"invalid descriptor", L"a.xml", ArchiveFdArg(-1), 0, AW_FROM_HANDLE},
      {"closed descriptor", L"a.xml", ArchiveFdArg(999), 0, AW_FROM_HANDLE},
  };
  // One writer takes all the faulty calls in turn. The successful additions below therefore also
  // show that a refused argument is not recorded as an earlier error, which would block them.
  for (const Case& c : cases)
    EXPECT_EQ(ArchiveWriterAdd(writer_, c.name, c.source, c.length, c.kind), AW_ERR_ARGS) << c.what;
  // Creating the writer already made the file, so it exists but must still have no bytes.
  EXPECT_EQ(ReadFileBytes(zipPath()).size(), 0u);

  // The limits themselves are accepted; every Latin-1 character goes in as its own byte.
  EXPECT_EQ(AddSource(longest.c_str()), AW_OK);
  // 65,534 characters plus the added slash make 65,535, exactly the largest length that fits.
  EXPECT_EQ(ArchiveWriterAdd(writer_, longestFolder.c_str(), nullptr, 0, AW_FOLDER), AW_OK);
  EXPECT_EQ(AddSource(L"caf\u00E9\u00FF\u0080.xml"), AW_OK);
  // The archive must be closed before it is parsed, because closing completes it with the
  // directory and the end record.
  ASSERT_EQ(Close(), AW_OK);
  const ParsedArchive archive = ParseArchive(ReadFileBytes(zipPath()));
  ASSERT_EQ(archive.entries.size(), 3u);
  EXPECT_EQ(archive.entries[0].central.name, std::string(65535, 'n'));
  EXPECT_EQ(archive.entries[1].central.name, std::string(65534, 'n') + "/");
  EXPECT_EQ(archive.entries[2].central.name, "caf\xE9\xFF\x80.xml");
}

TEST_F(WriterOnFile, MissingSourceFailsWithItsErrnoAndTheWriterGoesOn) {
  const std::wstring missing = FromUtf8(dir_ / "no-such-file");
  // Cleared so that the ENOENT checked below can only come from this addition and not from an
  // earlier call.
  errno = 0;
  EXPECT_EQ(ArchiveWriterAdd(writer_, L"lost.xml", missing.c_str(), 0, AW_FROM_FILE), AW_ERR_OPEN);
  EXPECT_EQ(errno, ENOENT);
  // The source is opened before any header goes out, so a failed open leaves no stray bytes in the
  // archive and the next entry can start at offset 0.
  EXPECT_EQ(ReadFileBytes(zipPath()).size(), 0u);
  EXPECT_EQ(AddSource(L"content.xml"), AW_OK);
  EXPECT_EQ(Close(), AW_OK);
  const ParsedArchive archive = ParseArchive(ReadFileBytes(zipPath()));
  ASSERT_EQ(archive.entries.size(), 1u);
  EXPECT_EQ(archive.entries[0].central.name, "content.xml");
}

TEST_F(WriterOnFile, FolderAsFileSourceIsRefused) {
  const std::wstring folder = dir_.wpath();
  // POSIX lets a directory be opened read-only, so this refusal cannot rest on open() failing; the
  // result must still be the open error, with EISDIR.
  EXPECT_EQ(ArchiveWriterAdd(writer_, L"folder", folder.c_str(), 0, AW_FROM_FILE), AW_ERR_OPEN);
  EXPECT_EQ(errno, EISDIR);
}

// Sizes are 32-bit: a source of 4 GiB is refused before anything is written, never wrapped.
TEST_F(WriterOnFile, SourceOfFourGibibytesIsRefused) {
  const std::string huge = dir_ / "huge.bin";
  const int fd = open(huge.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  // 0x100000000 is 4,294,967,296, one more than the largest 32-bit size; cut to 32 bits it would
  // become 0 and pass for an empty file. Extending with ftruncate leaves a hole, so hardly any
  // disk space is used.
  const bool sparse = ftruncate(fd, 0x100000000LL) == 0;
  close(fd);
  if (!sparse) GTEST_SKIP() << "the file system cannot hold a sparse 4 GiB file";
  EXPECT_EQ(ArchiveWriterAdd(writer_, L"huge.bin", FromUtf8(huge).c_str(), 0, AW_FROM_FILE), AW_ERR_OPEN);
  EXPECT_EQ(errno, EFBIG);
  EXPECT_EQ(ReadFileBytes(zipPath()).size(), 0u);
  EXPECT_EQ(Close(), AW_OK);
}

// A source that cannot be read to its end fails its addition; silently truncated data would be lost.
TEST_F(WriterOnFile, UnreadableSourceFailsWithItsErrno) {
  // A write-only descriptor is valid but read() on it fails with EBADF, so the error arises while
  // reading, not at the argument check. O_TRUNC is left out because the same file is added again
  // below and must keep its content.
  const int fd = open((dir_ / "source.xml").c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(ArchiveWriterAdd(writer_, L"content.xml", ArchiveFdArg(fd), 0, AW_FROM_HANDLE), AW_ERR_READ);
  // Checked before close(fd), which may itself change errno.
  EXPECT_EQ(errno, EBADF);
  close(fd);
  EXPECT_EQ(AddSource(L"second.xml"), AW_OK);
  EXPECT_EQ(Close(), AW_OK);
  const ParsedArchive archive = ParseArchive(ReadFileBytes(zipPath()));
  // The failed addition must leave no entry behind, so only the second name is listed.
  ASSERT_EQ(archive.entries.size(), 1u);
  EXPECT_EQ(archive.entries[0].central.name, "second.xml");
}

TEST(WriterHandles, NullAndForeignHandlesAreRefusedAndKept) {
  EXPECT_EQ(ArchiveWriterClose(nullptr), AW_ERR_ARGS);
  EXPECT_EQ(ArchiveWriterAdd(nullptr, L"a", nullptr, 0, AW_FOLDER), AW_ERR_ARGS);
  const void* data = nullptr;
  std::uint32_t length = 0;
  EXPECT_EQ(ArchiveWriterGetMemory(nullptr, &data, &length), AW_ERR_ARGS);

  // Real memory of 32 bytes, so the writer can look into it before deciding that it is not one of
  // its own handles.
  std::uint32_t foreign[8] = {0x12345678, 0, 0, 0, 0, 0, 0, 0};
  const auto handle = reinterpret_cast<ArchiveWriter>(foreign);
  EXPECT_EQ(ArchiveWriterAdd(handle, L"a", nullptr, 0, AW_FOLDER), AW_ERR_WRONG_HANDLE);
  EXPECT_EQ(ArchiveWriterGetMemory(handle, &data, &length), AW_ERR_WRONG_HANDLE);
  EXPECT_EQ(ArchiveWriterClose(handle), AW_ERR_WRONG_HANDLE);
  EXPECT_EQ(foreign[0], 0x12345678u);  // not destroyed
}

// rc is checked after every call, but errno only where a system call failed: the missing parent
// folder and the descriptor that cannot be duplicated. A null block of size 0 leaves no room for
// an archive and counts as full memory, while an unknown output kind and a null file name are
// argument errors.
TEST(WriterCreate, FailuresReturnNoHandleAndKeepErrno) {
  ScratchDir dir;
  std::int32_t rc = -1;
  EXPECT_EQ(ArchiveWriterCreate(FromUtf8(dir / "missing/out.zip").c_str(), 0, AW_TO_FILE, &rc), nullptr);
  EXPECT_EQ(rc, AW_ERR_OPEN);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_EQ(ArchiveWriterCreate(ArchiveFdArg(999), 0, AW_TO_HANDLE, &rc), nullptr);
  EXPECT_EQ(rc, AW_ERR_DUPLICATE);
  EXPECT_EQ(errno, EBADF);
  EXPECT_EQ(ArchiveWriterCreate(nullptr, 0, AW_TO_MEMORY, &rc), nullptr);
  EXPECT_EQ(rc, AW_ERR_MEMORY_FULL);
  EXPECT_EQ(ArchiveWriterCreate(nullptr, 16, 7, &rc), nullptr);
  EXPECT_EQ(rc, AW_ERR_ARGS);
  EXPECT_EQ(ArchiveWriterCreate(nullptr, 0, AW_TO_FILE, &rc), nullptr);
  EXPECT_EQ(rc, AW_ERR_ARGS);
}

// The end record counts entries in 16 bits.
TEST(WriterLimits, AtMost65535Entries) {
  // The local headers alone take 65,535 * 30 = 1,966,050 bytes, more than the 1,048,576 asked for,
  // so the writer's area also has to grow on the way.
  ArchiveWriter writer = ArchiveWriterCreate(nullptr, 1 << 20, AW_TO_MEMORY);
  ASSERT_NE(writer, nullptr);
  // Folder entries have no data, which keeps this many additions quick. ASSERT_EQ stops at the
  // first failure instead of reporting thousands.
  for (int i = 0; i < 65535; ++i) {
    const std::wstring name = L"f" + std::to_wstring(i);
    ASSERT_EQ(ArchiveWriterAdd(writer, name.c_str(), nullptr, 0, AW_FOLDER), AW_OK) << i;
  }
  EXPECT_EQ(ArchiveWriterAdd(writer, L"one too many", nullptr, 0, AW_FOLDER), AW_ERR_ARGS);
  const void* data = nullptr;
  std::uint32_t length = 0;
  // Fetching the memory finishes the archive, so the end record is present. That it succeeds also
  // shows the refused entry was not recorded as a failure.
  ASSERT_EQ(ArchiveWriterGetMemory(writer, &data, &length), AW_OK);
  const Bytes zip(static_cast<const std::uint8_t*>(data), static_cast<const std::uint8_t*>(data) + length);
  // The end record without a comment is 22 bytes long, so 12 bytes before the end is its offset
  // 10, the total number of entries.
  EXPECT_EQ(Le16(zip, zip.size() - 12), 65535);
  EXPECT_EQ(ArchiveWriterClose(writer), AW_OK);
}

TEST(WriterMessages, EveryCodeHasItsText) {
  // Codes are written as numbers, so a changed constant cannot change the test along with it.
  // Texts are compared character by character, since callers may match on them. The last three
  // rows are codes without a text of their own and share the fallback.
  const std::pair<std::int32_t, const char*> texts[] = {
      {0, "Success"},
      {0x100, "Culdn't duplicate handle"},
      {0x200, "Couldn't create/open file"},
      {0x300, "Failed to allocate memory"},
      {0x400, "Error writing to file"},
      {0x500, "File not found in the zipfile"},
      {0x600, "Still more data to unzip"},
      {0x700, "Zipfile is corrupt or not a zipfile"},
      {0x800, "Error reading file"},
      {0x10000, "Caller: faulty arguments"},
      {0x20000, "Caller: can only get memory of a memory zipfile"},
      {0x30000, "Caller: not enough space allocated for memory zipfile"},
      {0x40000, "Caller: there was a previous error"},
      {0x50000, "Caller: additions to the zip have already been ended"},
      {0x70000, "Caller: the file had already been partially unzipped"},
      {0x80000, "Caller: mixing creation and opening of zip"},
      {0x1000000, "Zip-bug: internal initialisation not completed"},
      {0x2000000, "Zip-bug: trying to seek the unseekable"},
      {0x4000000, "Zip-bug: tried to change mind, but not allowed"},
      {0x5000000, "Zip-bug: an internal error during flation"},
      {1, "unknown zip result code"},
      {0x900, "unknown zip result code"},
      {-1, "unknown zip result code"},
  };
  for (const auto& [code, text] : texts) EXPECT_STREQ(ArchiveWriterMessage(code), text) << std::hex << code;
  EXPECT_STREQ(ArchiveWriterMessage(AW_ERR_MISSIZE), "Zip-bug: the anticipated size turned out wrong");
}
