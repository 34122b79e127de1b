// Names whose bytes are UTF-8 beyond ASCII carry the UTF-8 flag (general-purpose bit 11); every other
// name keeps the writer's flag words.

#include <gtest/gtest.h>

#include "archive/archive_writer.h"
#include "archive/writer_test_zip.h"

using namespace writer_test;

namespace {

// Tells readers that the name is UTF-8; without it they fall back to an older code page.
constexpr std::uint16_t kUtf8Flag = 0x0800;

struct NameCase {
  const char* title;
  std::string bytes;  // the name's bytes; each becomes one character of the wide name
  bool utf8;
};

std::wstring WideOfBytes(const std::string& bytes) {
  std::wstring wide;
  // The unsigned loop variable matters: where char is signed, a byte such as 0xC3 would turn
  // negative and widen to a character far above U+00FF, which the writer refuses.
  for (unsigned char b : bytes) wide += static_cast<wchar_t>(b);
  return wide;
}

// Some literals are split because a hex escape swallows every hex digit after it, such as the e
// following \x9F. The refused forms look like UTF-8 but break its rules: C0 AF spells a slash in
// two bytes, ED A0 80 is the surrogate U+D800, and F4 90 80 80 is U+110000, one past the last code
// point.
const NameCase kNames[] = {
    {"PlainAscii", "content.xml", false},
    {"Utf8Folder", "Grafik_Gr\xC3\xB6\xC3\x9F" "e_\xC3\xA9/content.xml", true},
    {"Utf8StoredSuffix", "\xE2\x82\xAC.gz", true},
    {"FourByteSequence", "Pictures/\xF0\x9F\x98\x80.png", true},
    {"Latin1NotUtf8", "Gr\xF6\xDF" "e.xml", false},
    {"OverlongSlash", "a\xC0\xAF" "b", false},
    {"Surrogate", "\xED\xA0\x80.xml", false},
    {"BeyondTheLastCodePoint", "\xF4\x90\x80\x80.xml", false},
    {"CutSequenceAtTheEnd", "caf\xC3", false},
    {"LoneContinuationByte", "x\x80y", false},
};

TEST(WriterNames, Utf8FlagOnlyOnUtf8NamesBeyondAscii) {
  ScratchDir dir;
  const Bytes content = XmlLikeBytes(500);
  MakeFile(dir / "source", content);
  std::vector<std::wstring> names;
  std::vector<Addition> additions;
  for (const NameCase& c : kNames) names.push_back(WideOfBytes(c.bytes));
  for (const std::wstring& name : names) additions.push_back({name, dir / "source"});
  PackToFile(dir / "out.zip", additions);

  const ParsedArchive archive = ParseArchive(ReadFileBytes(dir / "out.zip"));
  ASSERT_EQ(archive.entries.size(), std::size(kNames));
  for (std::size_t i = 0; i < std::size(kNames); ++i) {
    const ParsedEntry& e = archive.entries[i];
    SCOPED_TRACE(kNames[i].title);
    EXPECT_EQ(e.central.name, kNames[i].bytes);
    // The .gz name is stored and has no deflate option bit, so the UTF-8 flag is tested both alone
    // and combined with 0x0002.
    const std::uint16_t usual = e.central.method == 8 ? 0x0002 : 0x0000;
    EXPECT_EQ(e.central.flags, usual | (kNames[i].utf8 ? kUtf8Flag : 0));
    EXPECT_EQ(e.local.flags, e.central.flags);
  }
}

// Python's zipfile reads a name without the flag as code page 437; with it, as the manifest spells it.
TEST(WriterNames, StrictReadersSeeTheUtf8Name) {
  if (!HaveProgram("python3")) GTEST_SKIP() << "python3 is not installed";
  ScratchDir dir;
  MakeFile(dir / "source", XmlLikeBytes(100));
  const std::wstring name = WideOfBytes("Grafik_Gr\xC3\xB6\xC3\x9F" "e_\xC3\xA9/content.xml");
  PackToFile(dir / "out.zip", {{name, dir / "source"}});
  std::string listed;
  // The script writes encoded bytes to the raw output buffer, so the result does not depend on the
  // locale Python runs under.
  ASSERT_EQ(RunProgram({"python3", "-c",
                        "import sys, zipfile; sys.stdout.buffer.write(zipfile.ZipFile(sys.argv[1]).namelist()[0]"
                        ".encode('utf-8'))",
                        dir / "out.zip"},
                       &listed),
            0);
  EXPECT_EQ(listed, "Grafik_Gr\xC3\xB6\xC3\x9F" "e_\xC3\xA9/content.xml");
}

}  // namespace
