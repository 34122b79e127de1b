// Damaged copies of drawings written by LibreOffice (and one streamed by Python's zipfile): every entry
// whose bytes survived the damage comes out byte-identical, and no entry that lost bytes comes out.

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "archive/builtin_resources.h"
#include "package/xml/xml_damage.h"
#include "salvage/repair_job.h"
#include "salvage/salvage_test_support.h"
#include "support/mended_prefix.h"
#include "support/zip_parse.h"

namespace {

// One entry of the intact archive, found through its central directory.
struct IntactEntry {
  std::string name;
  Bytes content;
  std::uint64_t end;  // one past the last byte the scanner needs: the data, or the descriptor after it
};

std::vector<IntactEntry> ReadIntact(const Bytes& zip, std::uint64_t& centralStart) {
  const test_zip::ParsedArchive archive = test_zip::ParseZip(zip);
  EXPECT_TRUE(archive.valid) << archive.error;
  centralStart = archive.directoryOffset;
  std::vector<IntactEntry> entries;
  for (const test_zip::ParsedEntry& e : archive.entries) {
    Bytes content;
    EXPECT_TRUE(test_zip::UnpackEntry(e, content)) << e.central.name;
    entries.push_back({e.central.name, content, e.endOffset});
  }
  return entries;
}

// The drawing with the compressed-size field of the first entry `pick` chooses set past its end.
Bytes SizePastTheEnd(const Bytes& in, bool (*pick)(const test_zip::ParsedEntry&)) {
  Bytes out = in;
  for (const test_zip::ParsedEntry& e : test_zip::ParseZip(in).entries) {
    if (!pick(e)) continue;
    const std::size_t field = e.localHeaderOffset + 18;
    for (int i = 0; i < 4; ++i) out[field + i] = static_cast<std::uint8_t>(0x7FFFFFF0u >> (8 * i));
    break;
  }
  return out;
}

bool IsStoredPicture(const test_zip::ParsedEntry& e, const char* folder) {
  return e.central.method == 0 && e.central.compressedSize != 0 && e.central.name.starts_with(folder);
}

struct Damage {
  std::string title;
  // The damaged bytes, and the offset of the intact file's first byte in them.
  std::function<Bytes(const Bytes& intact, std::uint64_t centralStart, std::uint64_t& shift)> make;
};

const Damage kDamages[] = {
    {"CentralDirectoryCutOff",
     [](const Bytes& in, std::uint64_t central, std::uint64_t&) { return Bytes(in.begin(), in.begin() + static_cast<long>(central)); }},
    {"CutAt70Percent",
     [](const Bytes& in, std::uint64_t, std::uint64_t&) { return Bytes(in.begin(), in.begin() + static_cast<long>(in.size() * 7 / 10)); }},
    // One changed byte in a size field loses only that entry's trust in it: every entry survives.
    {"MimetypeSizePastTheEnd",
     [](const Bytes& in, std::uint64_t, std::uint64_t&) {
       return SizePastTheEnd(in, [](const test_zip::ParsedEntry& e) { return e.central.name == "mimetype"; });
     }},
    {"StoredPictureSizePastTheEnd",
     [](const Bytes& in, std::uint64_t, std::uint64_t&) {
       const auto entries = test_zip::ParseZip(in).entries;
       const bool hasPictures = std::any_of(entries.begin(), entries.end(),
                                            [](const auto& e) { return IsStoredPicture(e, "Pictures/"); });
       return hasPictures ? SizePastTheEnd(in, [](const auto& e) { return IsStoredPicture(e, "Pictures/"); })
                          : SizePastTheEnd(in, [](const auto& e) { return IsStoredPicture(e, "Thumbnails/"); });
     }},
    {"GarbagePrepended",
     [](const Bytes& in, std::uint64_t, std::uint64_t& shift) {
       Bytes out = NoiseBytes(1001, 9);
       for (auto& b : out)
         if (b == 'P') b = 'Q';
       shift = out.size();
       out.insert(out.end(), in.begin(), in.end());
       return out;
     }},
};

void PrintTo(const Damage& d, std::ostream* out) { *out << d.title; }

// The part at `path` is well-formed and is the start of `original` followed by markup alone.
void ExpectMendedPrefix(const std::string& path, const Bytes& original) {
  EXPECT_EQ(FindXmlDamage(FromUtf8(path)).state, XmlDamage::State::WellFormed);
  const Bytes mended = ReadFileBytes(path);
  EXPECT_TRUE(IsMendedPrefix({reinterpret_cast<const char*>(mended.data()), mended.size()},
                             {reinterpret_cast<const char*>(original.data()), original.size()}));
}

const char* const kDrawings[] = {"shapes_text.odg", "mixed_pictures.odg", "emf_picture.odg", "chart_streamed.odg"};

class RealDrawingTest : public testing::TestWithParam<std::tuple<const char*, Damage>> {};

TEST_P(RealDrawingTest, SurvivingEntriesComeOutByteIdentical) {
  const auto& [drawing, damage] = GetParam();
  const Bytes intact = ReadFileBytes(DataPath(drawing));
  std::uint64_t centralStart = 0, shift = 0;
  const std::vector<IntactEntry> entries = ReadIntact(intact, centralStart);
  const Bytes damaged = damage.make(intact, centralStart, shift);

  ScratchDir scratch;
  const std::string path = scratch / drawing;
  WriteFileBytes(path, damaged);
  RecordingSurface surface;
  surface.AddFiles({FromUtf8(path)});
  StartRunning(surface, FromUtf8(scratch / "work"));
  JobParams params = surface.params();
  ASSERT_EQ(RunRepair(params), std::vector<RepairOutcome>{RepairOutcome::Repaired});

  const std::string folder = scratch / "work/" + drawing + "0/";
  const BuiltinResource* defaultContent = FindBuiltinResource(kDefaultContentResourceId);
  int survived = 0;
  for (const IntactEntry& entry : entries) {
    if (entry.name.back() == '/') continue;
    const std::string target = folder + entry.name;
    SCOPED_TRACE(entry.name);
    if (entry.end + shift <= damaged.size()) {
      ++survived;
      EXPECT_EQ(ReadFileBytes(target), entry.content);
    } else if (entry.name == "content.xml" && ReadFileBytes(target).size() == defaultContent->size) {
      EXPECT_EQ(ReadFileBytes(target), Bytes(defaultContent->data, defaultContent->data + defaultContent->size));
    } else if (entry.name == "META-INF/manifest.xml") {
      EXPECT_TRUE(FileExists(target)) << "the repair writes a manifest that matches the folder";
    } else if (entry.name.ends_with(".xml") && FileExists(target)) {
      // An XML part cut by the damage keeps what came before it, closed so that it is well-formed.
      ExpectMendedPrefix(target, entry.content);
    } else if (FileExists(target)) {
      // The only stand-in the repair writes for lost bytes: the picture that reads "picture lost".
      const BuiltinResource* placeholder = FindBuiltinResource(kPictureLostResourceId);
      EXPECT_EQ(ReadFileBytes(target), Bytes(placeholder->data, placeholder->data + placeholder->size))
          << "written though its bytes were lost";
    }
  }
  EXPECT_GT(survived, 3);
}

INSTANTIATE_TEST_SUITE_P(Damaged, RealDrawingTest, testing::Combine(testing::ValuesIn(kDrawings), testing::ValuesIn(kDamages)),
                         [](const auto& info) {
                           std::string name = std::get<0>(info.param);
                           name = name.substr(0, name.find('.'));
                           return name + "_" + std::get<1>(info.param).title;
                         });

}  // namespace
