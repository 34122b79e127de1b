// The archive writer's byte layout, checked by parsing the written archive field by field.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <ctime>

#include "archive/archive_writer.h"
#include "archive/writer_test_zip.h"

using namespace writer_test;

namespace {

// Gives the creation time the writer is expected to store. statx can succeed without knowing the
// birth time, so the mask must be checked as well; in either case the last write time takes its
// place.
std::uint32_t CreationTimeOf(const std::string& path, std::uint32_t lastWrite) {
  struct statx info {};
  if (statx(AT_FDCWD, path.c_str(), 0, STATX_BTIME, &info) != 0 || !(info.stx_mask & STATX_BTIME))
    return lastWrite;
  return static_cast<std::uint32_t>(info.stx_btime.tv_sec);
}

// Runs the test body under a fixed time zone with daylight saving (Central European rules).
class LocalZone {
 public:
  explicit LocalZone(const char* zone) {
    // The old value is copied at once, because setenv may invalidate the pointer that getenv
    // returned. The comma keeps both assignments under the if.
    if (const char* old = std::getenv("TZ")) old_ = old, hadOld_ = true;
    setenv("TZ", zone, 1);
    // Makes the C library read the changed TZ; until then, conversions such as localtime_r may go
    // on using the old zone.
    tzset();
  }
  // Runs even when an ASSERT leaves the test early, so the zone does not leak into later tests.
  ~LocalZone() {
    if (hadOld_) setenv("TZ", old_.c_str(), 1);
    else unsetenv("TZ");
    tzset();
  }

 private:
  std::string old_;
  // Kept apart from old_ because an unset TZ and an empty one mean different things: the system's
  // zone and UTC.
  bool hadOld_ = false;
};

// A POSIX rule, so no installed zone data is needed. The sign is reversed: CET-1 lies one hour
// ahead of UTC. Summer time runs from the last Sunday in March, at the default 02:00, to the last
// Sunday in October at 03:00.
constexpr const char* kCentralEurope = "CET-1CEST,M3.5.0,M10.5.0/3";

}  // namespace

TEST(WriterLayout, FileEntryHasEveryHeaderFieldInItsFinalForm) {
  ScratchDir dir;
  const Bytes content = XmlLikeBytes(50000);
  // The two times are 6,400 seconds apart, so swapped last write and last access fields would show
  // up.
  MakeFile(dir / "content.xml", content, 0644, 1625133600, 1625140000);  // 2021-07-01 10:00:00 UTC
  PackToFile(dir / "out.zip", {{L"Pictures\\sub\\content.xml", dir / "content.xml"}});

  const Bytes zip = ReadFileBytes(dir / "out.zip");
  const ParsedArchive archive = ParseArchive(zip);
  ASSERT_EQ(archive.entries.size(), 1u);
  EXPECT_EQ(archive.entriesOnDisk, 1);
  const ParsedEntry& e = archive.entries[0];
  const std::uint32_t creation = CreationTimeOf(dir / "content.xml", 1625133600);

  EXPECT_EQ(e.versionMadeBy, 0x0B17);
  EXPECT_EQ(e.localHeaderOffset, 0u);
  EXPECT_EQ(e.commentLength, 0);
  EXPECT_EQ(e.disk, 0);
  EXPECT_EQ(e.internalAttributes, 0);
  // The upper half 0x8180 is a Unix mode: regular file (0x8000) with owner read and write
  // (0x0180). Group and other rights of the 0644 file are not carried over. The lower half 0x20 is
  // the DOS archive bit.
  EXPECT_EQ(e.externalAttributes, 0x81800020u);
  EXPECT_FALSE(e.hasDescriptor);
  // The output can be positioned, so the local header must end up with the same final checksum and
  // sizes as the central one, and flag bit 3 stays clear because no data descriptor follows.
  for (const HeaderFields* h : {&e.local, &e.central}) {
    EXPECT_EQ(h->versionNeeded, 20);
    EXPECT_EQ(h->flags, 0x0002);
    EXPECT_EQ(h->method, 8);
    EXPECT_EQ(h->name, "Pictures/sub/content.xml");
    EXPECT_EQ(h->crc, Crc32(content));
    EXPECT_EQ(h->compressedSize, e.data.size());
    EXPECT_EQ(h->uncompressedSize, content.size());
    // A DOS date holds the year since 1980, the month and the day: 2021 gives 41, then 7 and 1.
    EXPECT_EQ(h->dosDate, (41 << 9) | (7 << 5) | 1);  // local time is UTC in the test run
    EXPECT_EQ(h->dosTime, 10 << 11);
  }
  // The local extra field carries three times, the central one only the last write.
  EXPECT_EQ(e.local.extra, LocalExtraOf(1625133600, 1625140000, creation));
  EXPECT_EQ(e.central.extra, CentralExtraOf(1625133600));
  EXPECT_EQ(ContentOf(e), content);
  EXPECT_EQ(e.endOffset, archive.directoryOffset);
  // One directory record: 46 fixed bytes, 24 of name and 9 of extra field (4 of header, 1 of
  // flags, 4 of time), 79 in all.
  EXPECT_EQ(archive.directorySize, 46u + e.central.name.size() + 9);
}

// Entry names decide between deflate and store by their last suffix.
TEST(WriterLayout, StoredSuffixesStoreAndOtherNamesDeflate) {
  struct Case {
    const wchar_t* name;
    bool stored;
  };
  // Case does not matter, and a name that is only a suffix counts. In a.b\c the last dot belongs
  // to the folder, so the file has no suffix. f.zipx shows that the whole suffix must match, not
  // just its beginning.
  const Case cases[] = {
      {L"Embedded\\old.ZIP", true}, {L"a.gz", true},     {L"b.tgz", true},          {L"c.z", true},
      {L".gz", true},               {L"d.LzH", true},    {L"content.xml", false},   {L"mimetype", false},
      {L"a.b\\c", false},           {L"e.gz.xml", false}, {L"f.zipx", false},
  };
  ScratchDir dir;
  // Repetitive enough for deflate to shrink it, which the size comparison below relies on. All
  // entries share this one source, so only the name can cause a difference.
  const Bytes content = XmlLikeBytes(3000);
  MakeFile(dir / "source", content);
  std::vector<Addition> additions;
  for (const Case& c : cases) additions.push_back({c.name, dir / "source"});
  PackToFile(dir / "out.zip", additions);

  const ParsedArchive archive = ParseArchive(ReadFileBytes(dir / "out.zip"));
  ASSERT_EQ(archive.entries.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const ParsedEntry& e = archive.entries[i];
    SCOPED_TRACE(e.central.name);
    EXPECT_EQ(e.central.method, cases[i].stored ? 0 : 8);
    EXPECT_EQ(e.local.method, e.central.method);
    EXPECT_EQ(e.central.flags, cases[i].stored ? 0x0000 : 0x0002);
    EXPECT_EQ(e.local.flags, e.central.flags);
    if (cases[i].stored) EXPECT_EQ(e.central.compressedSize, content.size());
    else EXPECT_LT(e.central.compressedSize, content.size());
    EXPECT_EQ(e.central.uncompressedSize, content.size());
    EXPECT_EQ(ContentOf(e), content);
  }
}

TEST(WriterLayout, EmptyFileIsACompleteEmptyDeflateStream) {
  ScratchDir dir;
  MakeFile(dir / "empty", {});
  PackToFile(dir / "out.zip", {{L"empty.xml", dir / "empty"}});
  const ParsedArchive archive = ParseArchive(ReadFileBytes(dir / "out.zip"));
  ASSERT_EQ(archive.entries.size(), 1u);
  const ParsedEntry& e = archive.entries[0];
  EXPECT_EQ(e.central.method, 8);
  EXPECT_EQ(e.central.crc, 0u);
  EXPECT_EQ(e.central.uncompressedSize, 0u);
  // Even without input, deflate emits a final block, so the compressed size is not 0 although the
  // content size is.
  EXPECT_EQ(e.data, RawDeflate({}, 8));
  EXPECT_EQ(e.central.compressedSize, e.data.size());
  EXPECT_TRUE(ContentOf(e).empty());
}

TEST(WriterLayout, ExternalAttributesFollowTheFilesMetadata) {
  struct Case {
    const char* file;
    mode_t mode;
    std::uint32_t attributes;
  };
  // The mode's owner bits go to the upper half: 0500 gives 0x8140, read and execute. The lower
  // half adds 0x01 when the owner cannot write and 0x02 when the name starts with a dot, so .both
  // ends in 0x20 + 0x02 + 0x01 = 0x23.
  const Case cases[] = {
      {"plain.xml", 0644, 0x81800020},   // archive bit, owner read and write
      {"locked.xml", 0444, 0x81000021},  // read-only: 0x01 set, owner write 0x00800000 missing
      {"run.sh", 0755, 0x81C00020},      // owner execute
      {".hidden", 0600, 0x81800022},
      {".both", 0500, 0x81400023},
  };
  ScratchDir dir;
  std::vector<Addition> additions;
  for (const Case& c : cases) {
    MakeFile(dir / c.file, BytesOf("data"), c.mode);
    additions.push_back({FromUtf8(c.file), dir / c.file});
  }
  PackToFile(dir / "out.zip", additions);
  const ParsedArchive archive = ParseArchive(ReadFileBytes(dir / "out.zip"));
  ASSERT_EQ(archive.entries.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(archive.entries[i].externalAttributes, cases[i].attributes) << cases[i].file;
}

TEST(WriterLayout, FolderEntriesGainOneSlashAndCarryNoData) {
  ScratchDir dir;
  // An empty source path asks for a folder entry. The second name already ends in a backslash,
  // which becomes its slash, so no further one may be added.
  PackToFile(dir / "out.zip", {{L"Pictures", ""}, {L"Configurations2\\toolbar\\", ""}});
  const ParsedArchive archive = ParseArchive(ReadFileBytes(dir / "out.zip"));
  ASSERT_EQ(archive.entries.size(), 2u);
  EXPECT_EQ(archive.entries[0].central.name, "Pictures/");
  EXPECT_EQ(archive.entries[1].central.name, "Configurations2/toolbar/");
  for (const ParsedEntry& e : archive.entries) {
    EXPECT_EQ(e.local.name, e.central.name);
    EXPECT_EQ(e.central.method, 0);
    EXPECT_EQ(e.central.flags, 0);
    EXPECT_EQ(e.central.compressedSize, 0u);
    EXPECT_EQ(e.central.uncompressedSize, 0u);
    EXPECT_EQ(e.central.crc, 0u);
    // 0x41C0 is a directory with full owner rights, and 0x10 is the DOS directory bit.
    EXPECT_EQ(e.externalAttributes, 0x41C00010u);
  }
}

// Unix times keep the file's time of day with the local year held to 1970..2037; DOS fields hold
// 1980..2107. Times in summer are stored as the file's true time.
TEST(WriterLayout, TimesOutsideTheRangesAreClampedInLocalTime) {
  struct Case {
    std::int64_t fileTime;
    std::uint32_t unixTime;
    std::uint16_t dosDate, dosTime;
  };
  // Row one keeps 12:14:16 but moves to 1 January 1970: 44,056 seconds less the zone's 3,600 give
  // 40,456. The 2040 row becomes 31 December 2037, 12:00 CET, while its DOS date still holds 2040.
  // Beyond the DOS range the whole stamp goes to the limit, 1980-01-01 00:00:00 or 2107-12-31
  // 23:59:58, without keeping the time of day.
  const Case cases[] = {
      {-141828344, 40456, 0x0021, 0x0000},                           // 1965-07-04 12:14:16 CET (no DST yet)
      {1625133600, 1625133600, (41 << 9) | (7 << 5) | 1, 12 << 11},  // 2021-07-01 12:00 CEST
      {2224749600, 2145870000, (60 << 9) | (7 << 5) | 1, 12 << 11},  // 2040-07-01 12:00 CEST
      {7263252000, 2145866400, 0xFF9F, 0xBF7D},                      // 2200-03-01 11:00 CET
  };
  // Must be in place before packing, since the writer converts the file times to local time then.
  const LocalZone zone(kCentralEurope);
  ScratchDir dir;
  std::vector<Addition> additions;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const std::string file = dir / ("t" + std::to_string(i));
    MakeFile(file, BytesOf("x"), 0644, cases[i].fileTime, cases[i].fileTime);
    additions.push_back({FromUtf8("t" + std::to_string(i)), file});
  }
  PackToFile(dir / "out.zip", additions);
  const ParsedArchive archive = ParseArchive(ReadFileBytes(dir / "out.zip"));
  ASSERT_EQ(archive.entries.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const ParsedEntry& e = archive.entries[i];
    SCOPED_TRACE(cases[i].fileTime);
    EXPECT_EQ(e.central.extra, CentralExtraOf(cases[i].unixTime));
    // Guards the fixed offsets below: the times start after 4 header bytes and 1 flag byte. The
    // creation time at offset 13 is not compared, as it depends on the file system.
    ASSERT_EQ(e.local.extra.size(), 17u);
    EXPECT_EQ(Le32(e.local.extra, 5), cases[i].unixTime);  // last write
    EXPECT_EQ(Le32(e.local.extra, 9), cases[i].unixTime);  // last access
    EXPECT_EQ(e.central.dosDate, cases[i].dosDate);
    EXPECT_EQ(e.central.dosTime, cases[i].dosTime);
    EXPECT_EQ(e.local.dosDate, cases[i].dosDate);
  }
}

TEST(WriterLayout, ClosingWithoutEntriesWritesOnlyTheEndRecord) {
  ScratchDir dir;
  PackToFile(dir / "empty.zip", {});
  // The signature and 18 zero bytes: no entries, no directory size or offset, no comment.
  const Bytes expected = {0x50, 0x4B, 0x05, 0x06, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(ReadFileBytes(dir / "empty.zip"), expected);
}

TEST(WriterLayout, DuplicateNamesGiveTwoEntries) {
  ScratchDir dir;
  MakeFile(dir / "a", BytesOf("first"));
  MakeFile(dir / "b", BytesOf("second one"));
  PackToFile(dir / "out.zip", {{L"same.xml", dir / "a"}, {L"same.xml", dir / "b"}});
  const ParsedArchive archive = ParseArchive(ReadFileBytes(dir / "out.zip"));
  ASSERT_EQ(archive.entries.size(), 2u);
  EXPECT_EQ(archive.entries[0].central.name, "same.xml");
  EXPECT_EQ(archive.entries[1].central.name, "same.xml");
  // The second entry starts right where the first one ends; nothing is replaced or merged.
  EXPECT_EQ(archive.entries[1].localHeaderOffset, archive.entries[0].endOffset);
  EXPECT_EQ(ContentOf(archive.entries[0]), BytesOf("first"));
  EXPECT_EQ(ContentOf(archive.entries[1]), BytesOf("second one"));
}
