// odrevo-cli -d end to end: damaged copies of real LibreOffice drawings are repaired and saved, and the
// ODREP_ files must pass unzip, hold the salvaged bytes and open in LibreOffice again.

#include <gtest/gtest.h>

#include <filesystem>

#include "archive/builtin_resources.h"
#include "repack/repack_test_support.h"
#include "support/mended_prefix.h"

namespace {

const std::string kCli = ODREVO_CLI_PATH;

// The damage done to each copy: what commonly happens to a drawing on a failing disk or in a cut-off
// download.
struct Damage {
  const char* suffix;
  Bytes (*apply)(const Bytes&);
};

Bytes WithoutCentralDirectory(const Bytes& file) {
  const std::size_t end = file.size() - 22;  // LibreOffice writes no archive comment
  const std::size_t directory = test_zip::Le32(file, end + 16);
  return Bytes(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(directory));
}
Bytes CutAtSeventyPercent(const Bytes& file) {
  return Bytes(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(file.size() * 7 / 10));
}
Bytes GarbageInFront(const Bytes& file) {
  Bytes out = NoiseBytes(4099, 7);
  out.insert(out.end(), file.begin(), file.end());
  return out;
}

const Damage kDamages[] = {{"nodir", WithoutCentralDirectory}, {"cut70", CutAtSeventyPercent}, {"garbage", GarbageInFront}};

class CliSaveTest : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(Out());
    const Bytes original = ReadFileBytes(DataPath(std::string(GetParam()) + ".odg"));
    for (const Damage& damage : kDamages) {
      const std::string name = std::string(GetParam()) + "_" + damage.suffix + ".odg";
      WriteFileBytes(scratch_ / name, damage.apply(original));
      names_.push_back(name);
    }
    std::vector<std::string> args{kCli, "-d", Out()};
    for (const auto& name : names_) args.push_back(scratch_ / name);
    status_ = RunProgram(args, &log_);
  }

  std::string Out() const { return scratch_ / "out"; }
  std::string Saved(const std::string& name) const { return Out() + "/ODREP_" + name; }

  ScratchDir scratch_;
  std::vector<std::string> names_;
  int status_ = -1;
  std::string log_;
};

TEST_P(CliSaveTest, SavedArchivesPassUnzipAndHoldTheSalvagedBytes) {
  EXPECT_EQ(status_, 0) << log_;
  Tree original;
  for (const ZipItem& item : ReadZip(DataPath(std::string(GetParam()) + ".odg")).items) original[item.name] = item.data;
  const BuiltinResource* placeholder = FindBuiltinResource(kPictureLostResourceId);
  const BuiltinResource* emptyDrawing = FindBuiltinResource(kDefaultContentResourceId);
  ASSERT_TRUE(placeholder && emptyDrawing);
  const std::string picture(reinterpret_cast<const char*>(placeholder->data), placeholder->size);
  const std::string defaultContent(reinterpret_cast<const char*>(emptyDrawing->data), emptyDrawing->size);
  for (const std::string& name : names_) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(FileExists(Saved(name))) << log_;
    if (HaveProgram("unzip")) {
      EXPECT_EQ(RunProgram({"unzip", "-tqq", Saved(name)}), 0);
    }
    if (HaveProgram("file")) {
      // Recognised by its first entry: mimetype, stored, without an extra field.
      std::string type;
      RunProgram({"file", "-b", Saved(name)}, &type);
      EXPECT_EQ(type, "OpenDocument Drawing\n");
    }
    const ZipListing zip = ReadZip(Saved(name));
    ASSERT_TRUE(zip.valid);
    ASSERT_FALSE(zip.items.empty());
    EXPECT_EQ(zip.items.front().name, "mimetype");
    std::size_t salvaged = 0;
    for (const ZipItem& item : zip.items) {
      const auto found = original.find(item.name);
      if (found == original.end() || item.name == "META-INF/manifest.xml") continue;
      if (item.name == "content.xml" && item.data == defaultContent) continue;  // the built-in stand-in
      if (item.data == picture && found->second != picture) continue;        // a lost picture's stand-in
      if (item.data != found->second && IsMendedPrefix(item.data, found->second)) continue;  // a mended XML part
      EXPECT_EQ(item.data, found->second) << item.name;
      ++salvaged;
    }
    EXPECT_GT(salvaged, 2u);
  }
}

TEST_P(CliSaveTest, LibreOfficeOpensEverySavedDrawing) {
  if (!HaveProgram("soffice")) GTEST_SKIP() << "LibreOffice (soffice) is not installed: the open check is skipped";
  if (!HaveProgram("timeout")) GTEST_SKIP() << "timeout (coreutils) is not installed";
  // A profile of its own per run: a user's running LibreOffice or a parallel test would block it.
  std::vector<std::string> args{"timeout", "240", "soffice", "-env:UserInstallation=file://" + (scratch_ / "lo-profile"),
                                "--headless", "--convert-to", "pdf", "--outdir", scratch_ / "pdf"};
  for (const auto& name : names_) args.push_back(Saved(name));
  std::string output;
  RunProgram(args, &output);
  for (const std::string& name : names_) {
    const std::string pdf = scratch_ / ("pdf/ODREP_" + name.substr(0, name.size() - 4) + ".pdf");
    EXPECT_TRUE(FileExists(pdf)) << name << " did not open:\n" << output;
    if (FileExists(pdf)) {
      EXPECT_EQ(ReadText(pdf).substr(0, 5), "%PDF-");
    }
  }
}

// A drawing that cannot be saved is never reported as saved: the reason, the red line, exit status 1.
TEST(CliSave, FailedSaveExitsOneAndMediaGoesBesideTheArchives) {
  ScratchDir scratch;
  const std::string out = scratch / "out";
  std::filesystem::create_directories(out + "/ODREP_shapes_text.odg");  // stands where the archive must go
  std::filesystem::copy_file(DataPath("shapes_text.odg"), scratch / "shapes_text.odg");
  std::filesystem::copy_file(DataPath("mixed_pictures.odg"), scratch / "mixed_pictures.odg");
  std::string log;
  const int status = RunProgram({kCli, "-m", "-d", out, scratch / "shapes_text.odg", scratch / "mixed_pictures.odg"}, &log);
  EXPECT_EQ(status, 1) << log;
  const std::string failed = scratch / "shapes_text.odg";
  EXPECT_NE(log.find(failed + " could not be saved: cannot create " + out + "/ODREP_shapes_text.odg: "), std::string::npos)
      << log;
  EXPECT_NE(log.find(failed + " not saved....\n"), std::string::npos) << log;
  EXPECT_EQ(log.find(failed + " saving of file done"), std::string::npos) << log;
  EXPECT_TRUE(ReadZip(out + "/ODREP_mixed_pictures.odg").valid);
  EXPECT_EQ(ReadTree(out + "/mixed_pictures.odg_MediaContent").size(), 7u);  // six pictures and the thumbnail
}

INSTANTIATE_TEST_SUITE_P(Drawings, CliSaveTest,
                         ::testing::Values("shapes_text", "mixed_pictures", "emf_picture", "chart_streamed"));

}  // namespace
