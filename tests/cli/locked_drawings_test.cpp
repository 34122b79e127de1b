// Password-protected drawings (written by LibreOffice with a password) through odrevo-cli. Without the
// password every encrypted part comes back byte for byte with its encryption data, so LibreOffice still
// opens the drawing with the password; a drawing whose manifest (and with it every key) was lost is
// said to be beyond recovery and no archive is written for it. With the password a damaged part is
// decrypted, rescued and locked again; a wrong password is said and changes nothing.

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <filesystem>
#include <map>
#include <set>
#include <sstream>

#include "repack/repack_test_support.h"

namespace {

const std::string kCli = ODREVO_CLI_PATH;
constexpr char kPassword[] = "odrevo-26";  // the one the fixtures were made with (tests/data/sources)
constexpr char kManifest[] = "META-INF/manifest.xml";
constexpr char kLockedLine[] =
    " is password-protected; its parts were kept as they are, and LibreOffice will ask for the password....";
constexpr char kKeysLostLine[] =
    " is password-protected and its keys were lost with its manifest; it cannot be recovered....";

// Each file entry of a manifest: full path -> its encryption data as text ("" when it has none).
std::map<std::string, std::string> ManifestEntries(const std::string& manifest) {
  std::map<std::string, std::string> entries;
  pugi::xml_document document;
  if (!document.load_buffer(manifest.data(), manifest.size())) return entries;
  for (const pugi::xml_node& entry : document.document_element().children("manifest:file-entry")) {
    std::ostringstream data;
    if (const pugi::xml_node encryption = entry.child("manifest:encryption-data"))
      encryption.print(data, "", pugi::format_raw);
    entries[entry.attribute("manifest:full-path").value()] = data.str();
  }
  return entries;
}

struct Archive {
  std::map<std::string, std::string> stored;  // entry -> its bytes as the archive holds them
  std::string manifest;
};

Archive ReadArchive(const std::string& path) {
  Archive archive;
  const test_zip::ParsedArchive zip = test_zip::ParseZip(ReadFileBytes(path));
  EXPECT_TRUE(zip.valid) << path << ": " << zip.error;
  for (const test_zip::ParsedEntry& e : zip.entries) {
    if (e.central.name == kManifest) {
      Bytes text;
      EXPECT_TRUE(test_zip::UnpackEntry(e, text));
      archive.manifest.assign(text.begin(), text.end());
    }
    if (e.central.method == 0) archive.stored[e.central.name].assign(e.data.begin(), e.data.end());
  }
  return archive;
}

Bytes CutDirectory(const Bytes& drawing) {
  const test_zip::ParsedArchive zip = test_zip::ParseZip(drawing);
  return Bytes(drawing.begin(), drawing.begin() + zip.directoryOffset);
}

// Everything before the manifest's local header: the tail of the file, manifest included, is gone.
Bytes CutFromManifest(const Bytes& drawing) {
  for (const test_zip::ParsedEntry& e : test_zip::ParseZip(drawing).entries)
    if (e.central.name == kManifest) return Bytes(drawing.begin(), drawing.begin() + e.localHeaderOffset);
  ADD_FAILURE() << "no manifest";
  return drawing;
}

// 32 bytes of the encrypted content.xml zeroed near its end: with the password the part decrypts and
// inflates up to there (AES-CBC garbles only the blocks hit), and the rescue keeps what came before.
Bytes DamageContentNearItsEnd(const Bytes& drawing) {
  Bytes damaged = drawing;
  for (const test_zip::ParsedEntry& e : test_zip::ParseZip(drawing).entries)
    if (e.central.name == "content.xml") {
      const std::size_t at = e.dataOffset + e.central.compressedSize * 95 / 100;
      std::fill(damaged.begin() + static_cast<long>(at), damaged.begin() + static_cast<long>(at + 32), 0);
    }
  return damaged;
}

struct Case {
  const char* title;
  const char* fixture;
  Bytes (*damage)(const Bytes&);
};

Bytes Intact(const Bytes& drawing) { return drawing; }

const Case kCases[] = {
    {"ShapesIntact", "shapes_text_locked", Intact},
    {"ShapesDirectoryCut", "shapes_text_locked", CutDirectory},
    {"ChartIntact", "chart_streamed_locked", Intact},
    {"ChartDirectoryCut", "chart_streamed_locked", CutDirectory},
};

// Repairs and saves `c`'s damaged drawing into `scratch`/out, with the password in `passwordFile` when
// given; the saved archive's path.
std::string RepairAndSave(const ScratchDir& scratch, const Case& c, std::string& log,
                          const std::string& passwordFile = {}) {
  const std::string name = std::string(c.title) + ".odg";
  WriteFileBytes(scratch / name, c.damage(ReadFileBytes(DataPath(std::string(c.fixture) + ".odg"))));
  std::filesystem::create_directories(scratch / "out");
  std::vector<std::string> command{kCli, "-d", scratch / "out"};
  if (!passwordFile.empty()) command.insert(command.end(), {"--password-file", passwordFile});
  command.push_back(scratch / name);
  EXPECT_EQ(RunProgram(command, &log), 0) << log;
  return scratch / ("out/ODREP_" + name);
}

std::string WritePasswordFile(const ScratchDir& scratch, const std::string& password) {
  WriteFileText(scratch / "password", password + "\n");
  return scratch / "password";
}

class LockedDrawingTest : public testing::TestWithParam<Case> {};

TEST_P(LockedDrawingTest, KeepsEveryEncryptedPartAndItsKeys) {
  ScratchDir scratch;
  std::string log;
  const std::string saved = RepairAndSave(scratch, GetParam(), log);
  EXPECT_TRUE(Has(log, std::string(GetParam().title) + ".odg" + kLockedLine)) << log;

  const Archive original = ReadArchive(DataPath(std::string(GetParam().fixture) + ".odg"));
  const Archive rescued = ReadArchive(saved);
  const auto originalEntries = ManifestEntries(original.manifest);
  const auto rescuedEntries = ManifestEntries(rescued.manifest);
  std::size_t locked = 0;
  for (const auto& [part, encryption] : originalEntries) {
    if (encryption.empty()) continue;
    ++locked;
    ASSERT_TRUE(rescuedEntries.contains(part)) << part;
    EXPECT_EQ(rescuedEntries.at(part), encryption) << part << ": its encryption data changed";
    ASSERT_TRUE(rescued.stored.contains(part)) << part << " is not stored as it was";
    EXPECT_TRUE(rescued.stored.at(part) == original.stored.at(part)) << part << " changed";
  }
  EXPECT_GE(locked, 4u);
  // The manifest lists exactly the archive's files (folders and the root stand for themselves).
  const ZipListing listing = ReadZip(saved);
  ASSERT_TRUE(listing.valid);
  std::set<std::string> files, listed;
  for (const ZipItem& item : listing.items)
    if (item.name != "mimetype" && item.name != kManifest && !item.name.ends_with('/')) files.insert(item.name);
  for (const auto& [part, encryption] : rescuedEntries)
    if (part != "/" && !part.ends_with('/')) listed.insert(part);
  EXPECT_EQ(listed, files);
}

INSTANTIATE_TEST_SUITE_P(Drawings, LockedDrawingTest, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.title); });

TEST(LockedDrawingReportTest, JsonSaysEncrypted) {
  ScratchDir scratch;
  const std::string name = scratch / "locked.odg";
  WriteFileBytes(name, ReadFileBytes(DataPath("shapes_text_locked.odg")));
  std::string json;
  EXPECT_EQ(RunProgram({kCli, "--json", name}, &json), 0);
  EXPECT_TRUE(Has(json, "\"outcome\":\"repaired\"")) << json;
  EXPECT_TRUE(Has(json, "\"encrypted\":true")) << json;
  EXPECT_TRUE(Has(json, "\"parts_mended\":[]")) << json;
  EXPECT_TRUE(Has(json, "\"parts_lost\":[]")) << json;
}

TEST(LockedDrawingReportTest, ManifestLostMeansKeysLostAndNoArchive) {
  ScratchDir scratch;
  std::filesystem::create_directories(scratch / "out");
  WriteFileBytes(scratch / "tail_cut.odg", CutFromManifest(ReadFileBytes(DataPath("shapes_text_locked.odg"))));
  std::string log, json;
  EXPECT_EQ(RunProgram({kCli, "-d", scratch / "out", scratch / "tail_cut.odg"}, &log), 1) << log;
  EXPECT_TRUE(Has(log, "tail_cut.odg" + std::string(kKeysLostLine))) << log;
  EXPECT_FALSE(Has(log, "takes its place")) << log;
  EXPECT_TRUE(std::filesystem::is_empty(scratch / "out")) << "an archive was written for a drawing nobody can open";
  EXPECT_EQ(RunProgram({kCli, "--json", "-d", scratch / "out", scratch / "tail_cut.odg"}, &json), 1);
  EXPECT_TRUE(Has(json, "\"outcome\":\"keys-lost\"")) << json;
  EXPECT_TRUE(Has(json, "\"encrypted\":true")) << json;
  EXPECT_TRUE(Has(json, "\"output_archive\":null")) << json;
}

const Case kDamagedContent[] = {
    {"AesContentDamaged", "shapes_text_locked", DamageContentNearItsEnd},
    {"BlowfishContentDamaged", "shapes_text_locked_blowfish", DamageContentNearItsEnd},
};

class PasswordGivenTest : public testing::TestWithParam<Case> {};

// Opened, rescued like any damaged drawing, and locked again: every part but the mimetype and the
// manifest is encrypted anew (fresh salts and vectors), none is left in the clear.
TEST_P(PasswordGivenTest, RescuesTheDamagedPartAndLocksItAgain) {
  ScratchDir scratch;
  std::string log;
  const std::string saved = RepairAndSave(scratch, GetParam(), log, WritePasswordFile(scratch, kPassword));
  const std::string name = std::string(GetParam().title) + ".odg";
  EXPECT_TRUE(Has(log, name + " content.xml was damaged;")) << log;
  EXPECT_TRUE(Has(log, name + " is password-protected; the password opened it, and what was rescued is protected "
                              "again with the same password....")) << log;
  EXPECT_FALSE(Has(log, kPassword)) << "the password was logged";

  const auto original = ManifestEntries(ReadArchive(DataPath(std::string(GetParam().fixture) + ".odg")).manifest);
  const Archive rescued = ReadArchive(saved);
  const auto entries = ManifestEntries(rescued.manifest);
  ASSERT_TRUE(rescued.stored.contains("content.xml"));
  for (const auto& [part, bytes] : rescued.stored) {
    if (part == "mimetype") continue;
    ASSERT_TRUE(entries.contains(part)) << part;
    EXPECT_FALSE(entries.at(part).empty()) << part << " was saved without the password";
    EXPECT_NE(entries.at(part), original.at(part)) << part << ": no fresh salt and vector";
    EXPECT_FALSE(bytes.starts_with("<?xml")) << part << " is in the clear";
  }
}

INSTANTIATE_TEST_SUITE_P(Drawings, PasswordGivenTest, testing::ValuesIn(kDamagedContent),
                         [](const auto& info) { return std::string(info.param.title); });

TEST(PasswordCheckTest, AWrongPasswordIsSaidAndThePartsKeptAsFound) {
  ScratchDir scratch;
  std::string log;
  const Case c{"WrongPassword", "shapes_text_locked", Intact};
  const std::string saved = RepairAndSave(scratch, c, log, WritePasswordFile(scratch, "not-the-password"));
  EXPECT_TRUE(Has(log, "WrongPassword.odg is password-protected, and the password given does not open it....")) << log;
  EXPECT_TRUE(Has(log, std::string("WrongPassword.odg") + kLockedLine)) << log;
  const Archive original = ReadArchive(DataPath("shapes_text_locked.odg"));
  const Archive rescued = ReadArchive(saved);
  for (const auto& [part, encryption] : ManifestEntries(original.manifest)) {
    if (!encryption.empty()) {
      EXPECT_TRUE(rescued.stored.at(part) == original.stored.at(part)) << part;
    }
  }
}

TEST(PasswordCheckTest, AnUnreadablePasswordFileIsAUsageError) {
  ScratchDir scratch;
  std::string out;
  EXPECT_EQ(RunProgram({kCli, "--password-file", scratch / "missing", DataPath("shapes_text_locked.odg")}, &out), 2);
  EXPECT_EQ(RunProgram({kCli, "--password-file"}, &out), 2);
}

// LibreOffice itself, given the password, opens what was saved and shows the drawing's text. One
// LibreOffice run serves every case: starting it is most of the cost.
bool CanOpenWithPassword() {
  return HaveProgram("soffice") && FileExists("/usr/bin/python3") &&
         RunProgram({"/usr/bin/python3", "-c", "import uno"}) == 0;
}

TEST(LockedDrawingOpenTest, LibreOfficeOpensEveryRescueWithThePassword) {
  if (!CanOpenWithPassword()) GTEST_SKIP() << "LibreOffice or its Python bridge is not installed";
  ScratchDir scratch;
  std::vector<std::string> command{"timeout", "240", "/usr/bin/python3", DataPath("../support/open_with_password.py"),
                                   scratch / "password"};
  WriteFileText(scratch / "password", std::string(kPassword) + "\n");
  // Kept as found without the password, and rescued with it.
  for (const Case& c : kCases) {
    std::string log;
    command.push_back(RepairAndSave(scratch, c, log));
  }
  for (const Case& c : kDamagedContent) {
    std::string log;
    command.push_back(RepairAndSave(scratch, c, log, scratch / "password"));
  }
  std::string output;
  EXPECT_EQ(RunProgram(command, &output), 0) << output;
  const std::vector<std::string> lines = Lines(output);
  ASSERT_EQ(lines.size(), std::size(kCases) + std::size(kDamagedContent)) << output;
  for (const std::string& line : lines) {
    EXPECT_TRUE(Has(line, "\"opened\": true")) << line;
    EXPECT_TRUE(Has(line, "Rectangle with text") || Has(line, "Chart with a non-ASCII object name")) << line;
  }
}

}  // namespace
