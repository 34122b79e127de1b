// Opening a reader: the end-record search, the gzip check, source kinds, resources and size limits.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>

#include "archive/builtin_resources.h"
#include "archive/wide_text.h"
#include "reader_test_helpers.h"

namespace {

// Checks what opening a reader accepts and refuses, mostly through the returned code and whether a
// handle was written. Synthetic sources come from EndRecord and Concat, with zero bytes as filler,
// so that the place of the end record is exact to the byte. Two markers make the search visible: a
// valid record opens the source, while a multi-disk record gives its own error, so a source that
// also starts like gzip shows which of the two checks decided. Later tests cover names,
// descriptors, built-in resources and bad arguments, and the last fixture uses sparse files for
// sizes around 4 GiB.
const Bytes kGzipStart = {0x1F, 0x8B};

// An end record that opens only when found; its position check passes wherever it lies.
Bytes ValidRecord() { return EndRecord({.entriesHere = 1, .entriesTotal = 1}); }
// An end record that is refused when found, which tells "found" from "not found, gzip accepted".
Bytes MultiDiskRecord() { return EndRecord({.entriesHere = 2, .entriesTotal = 3}); }

// A real gzip file's bytes.
Bytes GzipOf(const Bytes& data) {
  // Zeroing the struct leaves zlib's allocator fields null, which selects its default allocators.
  z_stream z{};
  // 31 is a 15-bit window plus 16, and the 16 asks zlib for a gzip header and trailer instead of
  // its own wrapper.
  EXPECT_EQ(deflateInit2(&z, 6, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY), Z_OK);
  // The output must hold the whole result, since a single deflate call with Z_FINISH follows and
  // has to reach Z_STREAM_END. The 32 bytes are spare room on top of the bound.
  Bytes out(deflateBound(&z, data.size()) + 32);
  z.next_in = const_cast<Bytef*>(data.data());
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
  // Cuts the spare room off, so the file ends with the gzip trailer.
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

struct OpenCase {
  const char* name;
  Bytes source;
  std::int32_t expected;
};

// Opens each source from memory and checks the code together with the handle: it must be set
// exactly when the result is AR_OK. The scoped trace puts the case name into a failure message.
void ExpectOpens(const std::vector<OpenCase>& cases) {
  for (const OpenCase& c : cases) {
    SCOPED_TRACE(c.name);
    ReaderHandle reader;
    EXPECT_EQ(OpenMemory(&reader.handle, c.source), c.expected);
    EXPECT_EQ(reader.handle != nullptr, c.expected == AR_OK);
  }
}

TEST(ReaderEndRecordSearch, FindsTheRecordAtEveryDistanceAcrossWindowSeams) {
  // Windows step by 1,024 bytes and overlap by 4, so distances around 1,024 and 2,048 put the
  // signature across a seam; every one of them must be found. The long lead keeps the last window,
  // which is cut to the start of the source, away from the record.
  const Bytes lead(10000, 0);
  // The distance runs from the first byte of the record to the end of the source, so 22, the
  // record's own length, means nothing follows it. At 1,026 the signature covers the bytes 1,026
  // to 1,023 from the end and so lies across the first seam. The zero bytes after the record are
  // not declared as a comment, so the search must not insist that the comment length matches.
  for (std::uint32_t distance = 22; distance <= 4200; ++distance) {
    const Bytes source = Concat({lead, ValidRecord(), Bytes(distance - 22, 0)});
    ReaderHandle reader;
    ASSERT_EQ(OpenMemory(&reader.handle, source), AR_OK) << "record " << distance << " bytes before the end";
  }
}

TEST(ReaderEndRecordSearch, LooksBackAtMost65535Bytes) {
  // Places the first byte of the record exactly `distance` bytes before the end. The distance must
  // be at least the record's size, or the unsigned subtraction for the filler would wrap. For
  // 65,535 and a 22-byte record the filler is 65,513 bytes.
  const auto recordAt = [](const Bytes& start, const Bytes& record, std::uint32_t distance) {
    return Concat({start, Bytes(16, 0), record, Bytes(distance - record.size(), 0)});
  };
  Bytes comment(65000, 'c');
  // The record starts 65,022 bytes before the end, its 22 bytes plus the comment, which is within
  // reach of the search.
  Bytes withComment = Concat({Bytes(16, 0), EndRecord({.entriesHere = 1, .entriesTotal = 1, .commentLength = 65000}), comment});
  // The last two cases differ by one byte of filler. At 65,536 the multi-disk record is out of
  // reach and the gzip start is accepted, at 65,535 it is found and its error comes back.
  ExpectOpens({
      {"65,000-byte comment", withComment, AR_OK},
      {"record exactly 65,535 bytes back", recordAt({}, ValidRecord(), 65535), AR_OK},
      {"record 65,536 bytes back, no gzip start", recordAt({}, ValidRecord(), 65536), AR_ERR_FORMAT},
      {"record 65,536 bytes back, gzip start", recordAt(kGzipStart, MultiDiskRecord(), 65536), AR_OK},
      {"record 65,535 bytes back beats the gzip start", recordAt(kGzipStart, MultiDiskRecord(), 65535),
       AR_ERR_MULTI_DISK},
  });
}

TEST(ReaderEndRecordSearch, TheRecordNearestTheEndWins) {
  // With 3,000 bytes between them the two records fall into different windows. Back to back they
  // take 44 bytes and share one, which checks that a window is also searched from its end.
  ExpectOpens({
      {"valid record last", Concat({MultiDiskRecord(), Bytes(3000, 0), ValidRecord()}), AR_OK},
      {"refused record last", Concat({ValidRecord(), Bytes(3000, 0), MultiDiskRecord()}), AR_ERR_MULTI_DISK},
      {"refused record last, same window", Concat({ValidRecord(), MultiDiskRecord()}), AR_ERR_MULTI_DISK},
  });
}

TEST(ReaderEndRecordSearch, SourcesTooShortForAWindowLeaveItToTheGzipCheck) {
  // The six-byte case starts like gzip and still fails: once the end signature is found, a record
  // too short to read is an error and the gzip check is not used instead.
  ExpectOpens({
      {"empty", {}, AR_ERR_FORMAT},
      {"one byte of the gzip signature", {0x1F}, AR_ERR_FORMAT},
      {"gzip signature alone", kGzipStart, AR_OK},
      {"end signature alone", {0x50, 0x4B, 0x05, 0x06}, AR_ERR_FORMAT},
      {"gzip start, then a cut end record (6 bytes: searched)", {0x1F, 0x8B, 0x50, 0x4B, 0x05, 0x06}, AR_ERR_FORMAT},
      {"reversed gzip signature", {0x8B, 0x1F, 0, 0}, AR_ERR_FORMAT},
  });
}

TEST(ReaderEndRecordSearch, RefusesRecordsThatDoNotDescribeOneWholeDisk) {
  const Bytes lead(200, 0);
  const Bytes cut = ValidRecord();
  // The record starts at offset 200, where a directory may end at the latest: 150 + 50 is accepted
  // and 151 + 50 is not. In the last case 0xFFFFFFF0 + 0x20 would wrap to 0x10 in 32 bits and look
  // valid. The cut record keeps 12 of its 22 bytes, and the gzip start before it does not save the
  // source.
  ExpectOpens({
      {"total 3, this disk 2", Concat({lead, EndRecord({.entriesHere = 2, .entriesTotal = 3})}), AR_ERR_MULTI_DISK},
      {"this disk 1", Concat({lead, EndRecord({.thisDisk = 1})}), AR_ERR_MULTI_DISK},
      {"directory on disk 1", Concat({lead, EndRecord({.centralDisk = 1})}), AR_ERR_MULTI_DISK},
      {"record cut short", Concat({kGzipStart, lead, Bytes(cut.begin(), cut.begin() + 12)}), AR_ERR_FORMAT},
      {"directory ends after the record", Concat({lead, EndRecord({.centralSize = 50, .centralOffset = 151})}),
       AR_ERR_FORMAT},
      {"directory ends right at the record", Concat({lead, EndRecord({.centralSize = 50, .centralOffset = 150})}),
       AR_OK},
      {"directory end beyond 4 GiB does not wrap",
       Concat({lead, EndRecord({.centralSize = 0x20, .centralOffset = 0xFFFFFFF0u})}), AR_ERR_FORMAT},
  });
}

// Without AR_OPEN_RAW the open succeeds but leaves no item ready, so both unpack calls must answer
// AR_ERR_HANDLE.
TEST(ReaderOpen, ContainerAndGzipHandlesHaveNoItemToUnpack) {
  ScratchDir scratch;
  const std::string gzipPath = scratch / "data.gz";
  WriteFileBytes(gzipPath, GzipOf(TextLikeBytes(5000)));
  for (const std::string& path : {gzipPath, DataPath("shapes_text.odg")}) {
    SCOPED_TRACE(path);
    ReaderHandle reader;
    ASSERT_EQ(ArchiveReaderOpen(&reader.handle, path.c_str(), 0, AR_OPEN_FILE, nullptr), AR_OK);
    Bytes buffer(100);
    ArchiveEntry entry = RawEntry(10, 100);
    EXPECT_EQ(ArchiveReaderUnpackToBuffer(reader, buffer.data(), 100, &entry), AR_ERR_HANDLE);
    EXPECT_EQ(ArchiveReaderUnpack(reader, (scratch / "out").c_str(), 0, &entry, 0), AR_ERR_HANDLE);
    // The refusal has to come before the target is created.
    EXPECT_FALSE(FileExists(scratch / "out"));
  }
}

TEST(ReaderOpen, EveryDrawingInTheTestDataOpensAsAContainer) {
  for (const char* name : {"chart_streamed.odg", "emf_picture.odg", "mixed_pictures.odg", "shapes_text.odg"}) {
    SCOPED_TRACE(name);
    ReaderHandle byName;
    EXPECT_EQ(ArchiveReaderOpen(&byName.handle, FromUtf8(DataPath(name)).c_str(), 0, AR_OPEN_FILE | AR_WIDE_NAMES,
                                "unused password"),
              AR_OK);
    // Declared before inMemory, so the bytes are still there when the reader is closed at the end
    // of the scope.
    const Bytes bytes = ReadFileBytes(DataPath(name));
    ReaderHandle inMemory;
    EXPECT_EQ(OpenMemory(&inMemory.handle, bytes), AR_OK);
  }
}

TEST(ReaderOpen, AHandleIsReadFromItsCurrentPositionAndLeftThere) {
  ScratchDir scratch;
  // A drawing behind 3,000 bytes of something else, as in a self-extracting archive.
  const std::string path = scratch / "behind.bin";
  WriteFileBytes(path, Concat({NoiseBytes(3000), ReadFileBytes(DataPath("shapes_text.odg"))}));
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(lseek(fd, 3000, SEEK_SET), 3000);
  // A plain handle instead of ReaderHandle, because the close is part of the test: the descriptor
  // is examined after it.
  ArchiveReader reader = nullptr;
  ASSERT_EQ(ArchiveReaderOpen(&reader, ArchiveFdArg(fd), 0, AR_OPEN_HANDLE, nullptr), AR_OK);
  EXPECT_EQ(lseek(fd, 0, SEEK_CUR), 3000);
  EXPECT_EQ(ArchiveReaderClose(reader), AR_OK);
  // F_GETFD gives -1 on a closed descriptor, so getting the flag back proves that it is open and
  // its close-on-exec setting is unchanged.
  EXPECT_EQ(fcntl(fd, F_GETFD), FD_CLOEXEC) << "the caller's descriptor must stay open";
  close(fd);
}

TEST(ReaderOpen, BuiltinResourcesOpenFromMemoryByNumber) {
  // A null source with AR_OPEN_MEMORY turns the size argument into a resource number. The second
  // open sets bit 16 as well and must find the same resource.
  ReaderHandle raw;
  EXPECT_EQ(ArchiveReaderOpen(&raw.handle, nullptr, kDefaultContentResourceId, AR_OPEN_MEMORY | AR_OPEN_RAW, nullptr),
            AR_OK);
  ReaderHandle highBitsIgnored;
  EXPECT_EQ(ArchiveReaderOpen(&highBitsIgnored.handle, nullptr, 0x10000u | kDefaultContentResourceId,
                              AR_OPEN_MEMORY | AR_OPEN_RAW, nullptr),
            AR_OK);
  // The default content is XML, neither a ZIP archive nor gzip: found, but not a container.
  ReaderHandle container;
  EXPECT_EQ(ArchiveReaderOpen(&container.handle, nullptr, kDefaultContentResourceId, AR_OPEN_MEMORY, nullptr),
            AR_ERR_FORMAT);
  ReaderHandle unknown;
  EXPECT_EQ(ArchiveReaderOpen(&unknown.handle, nullptr, 364, AR_OPEN_MEMORY | AR_OPEN_RAW, nullptr), AR_ERR_RESOURCE);
  EXPECT_EQ(unknown.handle, nullptr);
}

TEST(ReaderOpen, RefusesBadArgumentsWithoutWritingAHandle) {
  ScratchDir scratch;
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  const std::string missing = scratch / "missing";
  struct Case {
    const char* name;
    const void* source;
    std::uint32_t flags;
    std::int32_t expected;
    int error;  // errno expected after the call, 0 when any
  };
  const Case cases[] = {
      {"no kind", kGzipStart.data(), 0, AR_ERR_OPEN, 0},
      {"raw flag alone", kGzipStart.data(), AR_OPEN_RAW, AR_ERR_OPEN, 0},
      {"two kinds", kGzipStart.data(), AR_OPEN_MEMORY | AR_OPEN_FILE, AR_ERR_OPEN, 0},
      {"unknown kind", kGzipStart.data(), 0x10, AR_ERR_OPEN, 0},
      {"missing file", missing.c_str(), AR_OPEN_FILE, AR_ERR_OPEN, ENOENT},
      {"folder", scratch.path().c_str(), AR_OPEN_FILE | AR_OPEN_RAW, AR_ERR_OPEN, EISDIR},
      {"null name", nullptr, AR_OPEN_FILE | AR_WIDE_NAMES, AR_ERR_OPEN, 0},
      {"closed descriptor", ArchiveFdArg(-1), AR_OPEN_HANDLE | AR_OPEN_RAW, AR_ERR_SEEK, EBADF},
      {"pipe", ArchiveFdArg(pipeFds[0]), AR_OPEN_HANDLE | AR_OPEN_RAW, AR_ERR_SEEK, ESPIPE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A marker value that is compared but not dereferenced. It shows that a failed open leaves the
    // caller's variable alone instead of setting it to null.
    auto* const untouched = reinterpret_cast<ArchiveReader>(0x1);
    ArchiveReader reader = untouched;
    EXPECT_EQ(ArchiveReaderOpen(&reader, c.source, 2, c.flags, nullptr), c.expected);
    // errno is compared directly after the open, before another call can change it.
    if (c.error) {
      EXPECT_EQ(errno, c.error);
    }
    EXPECT_EQ(reader, untouched);
  }
  close(pipeFds[0]);
  close(pipeFds[1]);
  EXPECT_EQ(ArchiveReaderOpen(nullptr, kGzipStart.data(), 2, AR_OPEN_MEMORY, nullptr), AR_ERR_HANDLE);
  ReaderHandle bit30Ignored;
  EXPECT_EQ(ArchiveReaderOpen(&bit30Ignored.handle, kGzipStart.data(), 2, AR_OPEN_MEMORY | 0x40000000u, nullptr),
            AR_OK);
  EXPECT_EQ(ArchiveReaderClose(nullptr), AR_ERR_HANDLE);
}

// Sparse files make sources of 4 GiB cheap: only the few bytes written take space.
class ReaderSizeLimit : public ::testing::Test {
 protected:
  // Returns an open descriptor to a file of `size` bytes that reads as zeros except for `bytes` at
  // offset `at`, or -1 when the file system refuses, which the tests take as a reason to skip.
  int MakeSparse(std::uint64_t size, std::uint64_t at, const Bytes& bytes) {
    const std::string path = scratch_ / "sparse.bin";
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0 || ftruncate(fd, static_cast<off_t>(size)) != 0) return -1;
    if (pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(at)) != static_cast<ssize_t>(bytes.size()))
      return -1;
    return fd;
  }
  // Opens a reader from `start` to the end of the file and closes it again on return. The
  // descriptor stays with the caller, so one sparse file serves several calls. A result of -1
  // means the seek failed.
  std::int32_t OpenAt(int fd, off_t start, std::uint32_t flags) {
    if (lseek(fd, start, SEEK_SET) != start) return -1;
    ReaderHandle reader;
    return ArchiveReaderOpen(&reader.handle, ArchiveFdArg(fd), 0, AR_OPEN_HANDLE | flags, nullptr);
  }
  ScratchDir scratch_;
};

constexpr std::uint64_t k4GiB = 0x100000000ull;

TEST_F(ReaderSizeLimit, SourcesOf4GiBOrMoreFromTheStartAreRefused) {
  // An end record in the last 22 bytes of a 4 GiB + 22 file: a size wrapped to 32 bits would find it.
  const int fd = MakeSparse(k4GiB + 22, k4GiB, ValidRecord());
  if (fd < 0) GTEST_SKIP() << "the file system cannot hold a sparse 4 GiB file";
  // Cleared first, so that EFBIG below can be put down to this open.
  errno = 0;
  EXPECT_EQ(OpenAt(fd, 0, 0), AR_ERR_FORMAT);
  EXPECT_EQ(errno, EFBIG);
  EXPECT_EQ(OpenAt(fd, 0, AR_OPEN_RAW), AR_ERR_FORMAT);
  // The size counts from the start position: 4 GiB + 22 - 22 is 4 GiB, which would become 0 in 32
  // bits. One byte further on, the rest is 0xFFFFFFFF and fits.
  EXPECT_EQ(OpenAt(fd, 22, AR_OPEN_RAW), AR_ERR_FORMAT) << "exactly 4 GiB from the start position";
  EXPECT_EQ(OpenAt(fd, 23, AR_OPEN_RAW), AR_OK) << "4 GiB - 1 from the start position";
  EXPECT_EQ(OpenAt(fd, 23, 0), AR_OK) << "4 GiB - 1 from the start position, the record in reach";
  close(fd);
}

TEST_F(ReaderSizeLimit, JustBelow4GiBOpensByName) {
  // 0xFFFFFFFF bytes is the largest size 32 bits can hold. The file has no end record, so it is
  // the gzip start that lets it open.
  const int fd = MakeSparse(k4GiB - 1, 0, kGzipStart);
  if (fd < 0) GTEST_SKIP() << "the file system cannot hold a sparse 4 GiB file";
  close(fd);
  ReaderHandle reader;
  EXPECT_EQ(ArchiveReaderOpen(&reader.handle, (scratch_ / "sparse.bin").c_str(), 0, AR_OPEN_FILE, nullptr), AR_OK);
}

}  // namespace
