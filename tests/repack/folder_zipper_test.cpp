// The folder zipper: entry names and order, the mimetype entry, empty folders, and failures it reports.

#include "repack/folder_zipper.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <set>

#include "archive/wide_text.h"
#include "repack/repack_test_support.h"

namespace {

class ZipperTest : public ::testing::Test {
 protected:
  std::string Folder() const { return scratch_ / "drawing.odg0"; }
  std::string Archive() const { return scratch_ / "ODREP_drawing.odg"; }
  ZipOutcome Zip() { return zipper_.ZipFolder(FromUtf8(Folder()), FromUtf8(Archive())); }

  ScratchDir scratch_;
  FolderZipper zipper_;
};

TEST_F(ZipperTest, MimetypeFirstStoredWithoutExtraThenEveryFileDepthFirst) {
  const Tree tree{{"content.xml", std::string(3000, 'c')},
                  {"mimetype", "application/vnd.oasis.opendocument.graphics"},
                  {"Pictures/a.png", "png bytes"},
                  {"Pictures/deeper/b.jpg", "jpg bytes"},
                  {"Configurations2/toolbar/", ""},
                  {"Object 1/mimetype", "not the package's"},
                  {"styles.xml", "<s/>"}};
  MakeTree(Folder(), tree);
  ASSERT_EQ(symlink("/etc/passwd", (Folder() + "/link.xml").c_str()), 0);

  const ZipOutcome outcome = Zip();

  ASSERT_TRUE(outcome.ok) << ToUtf8(outcome.reason);
  const ZipListing zip = ReadZip(Archive());
  ASSERT_TRUE(zip.valid);
  ASSERT_FALSE(zip.items.empty());
  const ZipItem& first = zip.items.front();
  EXPECT_EQ(first.name, "mimetype");
  EXPECT_EQ(first.method, 0);
  EXPECT_EQ(first.localExtraLength, 0u);
  EXPECT_EQ(first.centralExtraLength, 0u);
  EXPECT_EQ(first.data, "application/vnd.oasis.opendocument.graphics");

  Tree packed;
  std::vector<std::string> order;
  for (const ZipItem& item : zip.items) {
    EXPECT_EQ(packed.count(item.name), 0u) << item.name << " twice";
    packed[item.name] = item.data;
    order.push_back(item.name);
    if (item.name != "mimetype") {
      EXPECT_GT(item.localExtraLength, 0u) << item.name << " keeps the writer's rules";
    }
  }
  Tree expected = tree;
  expected.erase("Configurations2/toolbar/");  // an empty folder leaves no trace
  EXPECT_EQ(packed, expected);                 // names relative, '/' separated; the link is not followed
  // Depth first: the files of Pictures/ (and its subfolder) stand together.
  const auto a = std::find(order.begin(), order.end(), "Pictures/a.png") - order.begin();
  const auto b = std::find(order.begin(), order.end(), "Pictures/deeper/b.jpg") - order.begin();
  EXPECT_EQ(std::abs(a - b), 1);
}

TEST_F(ZipperTest, EmptyFolderGivesAValidArchiveWithoutEntries) {
  MakeTree(Folder(), {{"Empty/", ""}});
  ASSERT_TRUE(Zip().ok);
  const ZipListing zip = ReadZip(Archive());
  EXPECT_TRUE(zip.valid);
  EXPECT_TRUE(zip.items.empty());
  EXPECT_EQ(ReadFileBytes(Archive()).size(), 22u);
}

TEST_F(ZipperTest, WithoutMimetypeNothingIsMovedToTheFront) {
  MakeTree(Folder(), {{"content.xml", "<c/>"}});
  ASSERT_TRUE(Zip().ok);
  const ZipListing zip = ReadZip(Archive());
  ASSERT_EQ(zip.items.size(), 1u);
  EXPECT_EQ(zip.items[0].method, 8);
}

TEST_F(ZipperTest, ArchiveThatCannotBeCreatedIsReportedInTheSystemsWords) {
  MakeTree(Folder(), {{"content.xml", "<c/>"}});
  MakeTree(Archive(), {});  // a folder where the archive should go
  const ZipOutcome outcome = Zip();
  EXPECT_FALSE(outcome.ok);
  EXPECT_NE(outcome.reason.find(L"cannot create " + FromUtf8(Archive())), std::wstring::npos) << ToUtf8(outcome.reason);
  EXPECT_NE(outcome.reason.find(SystemErrorText(EISDIR)), std::wstring::npos) << ToUtf8(outcome.reason);
}

TEST_F(ZipperTest, MissingFolderIsAFailureAndMakesNoArchive) {
  const ZipOutcome outcome = Zip();
  EXPECT_FALSE(outcome.ok);
  EXPECT_NE(outcome.reason.find(SystemErrorText(ENOENT)), std::wstring::npos) << ToUtf8(outcome.reason);
  EXPECT_FALSE(FileExists(Archive()));
}

TEST_F(ZipperTest, EntryThatCannotBeAddedIsLeftOutAndNamedTheOthersArePacked) {
  // A file the archive cannot hold (its sizes are 32-bit); its name is told as its characters.
  MakeTree(Folder(), {{"content.xml", "<c/>"}, {"Pictures/\xE2\x82\xAC.png", ""}, {"styles.xml", "<s/>"}});
  std::filesystem::resize_file(Folder() + "/Pictures/\xE2\x82\xAC.png", 5ull << 30);  // sparse: no disk taken
  const ZipOutcome outcome = Zip();
  EXPECT_TRUE(outcome.ok) << "the archive exists";
  ASSERT_EQ(outcome.leftOut.size(), 1u);
  EXPECT_EQ(outcome.leftOut[0].name, L"Pictures/\u20AC.png");
  EXPECT_FALSE(outcome.leftOut[0].reason.empty());
  const ZipListing zip = ReadZip(Archive());
  ASSERT_TRUE(zip.valid);
  std::set<std::string> names;
  for (const ZipItem& item : zip.items) names.insert(item.name);
  EXPECT_EQ(names, (std::set<std::string>{"content.xml", "styles.xml"}));
}

// A listed part the archive cannot hold (a file of 5 GiB; the archive's sizes are 32-bit) is left out,
// and so is its manifest entry: LibreOffice refuses a drawing whose manifest names a missing part.
TEST_F(ZipperTest, ManifestGoesLastAndListsOnlyWhatWentIn) {
  const std::string manifest =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<manifest:manifest xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\" manifest:version=\"1.2\">\n"
      " <manifest:file-entry manifest:full-path=\"/\" manifest:media-type=\"application/vnd.oasis.opendocument.graphics\"/>\n"
      " <manifest:file-entry manifest:full-path=\"content.xml\" manifest:media-type=\"text/xml\"/>\n"
      " <manifest:file-entry manifest:full-path=\"Pictures/huge.png\" manifest:media-type=\"image/png\"/>\n"
      "</manifest:manifest>\n";
  MakeTree(Folder(), {{"mimetype", "application/vnd.oasis.opendocument.graphics"},
                      {"META-INF/manifest.xml", manifest},
                      {"content.xml", "<c/>"},
                      {"Pictures/huge.png", ""}});
  std::filesystem::resize_file(Folder() + "/Pictures/huge.png", 5ull << 30);  // sparse: no disk taken

  const ZipOutcome outcome = Zip();
  EXPECT_TRUE(outcome.ok) << ToUtf8(outcome.reason);
  ASSERT_EQ(outcome.leftOut.size(), 1u);
  EXPECT_EQ(outcome.leftOut[0].name, L"Pictures/huge.png");
  EXPECT_EQ(outcome.leftOut[0].reason, SystemErrorText(EFBIG));
  const ZipListing zip = ReadZip(Archive());
  ASSERT_TRUE(zip.valid);
  ASSERT_EQ(zip.items.size(), 3u);
  EXPECT_EQ(zip.items[0].name, "mimetype");
  EXPECT_EQ(zip.items[1].name, "content.xml");
  EXPECT_EQ(zip.items[2].name, "META-INF/manifest.xml");
  EXPECT_EQ(zip.items[2].data.find("huge.png"), std::string::npos) << zip.items[2].data;
  EXPECT_NE(zip.items[2].data.find("manifest:full-path=\"content.xml\""), std::string::npos) << zip.items[2].data;
  // The working folder keeps the repair's manifest.
  EXPECT_EQ(ReadText(Folder() + "/META-INF/manifest.xml"), manifest);
}

// A manifest that is not well-formed (a character reference XML 1.0 forbids) would make LibreOffice
// refuse the drawing: it is left out, and said.
TEST_F(ZipperTest, ManifestThatIsNotWellFormedIsLeftOutAndNamed) {
  MakeTree(Folder(), {{"mimetype", "application/vnd.oasis.opendocument.graphics"},
                      {"META-INF/manifest.xml",
                       "<?xml version=\"1.0\"?><m:manifest xmlns:m=\"urn:x\"><m:file-entry m:full-path=\"a&#01;.png\"/>"
                       "</m:manifest>"},
                      {"content.xml", "<c/>"}});
  const ZipOutcome outcome = Zip();
  EXPECT_TRUE(outcome.ok) << ToUtf8(outcome.reason);
  ASSERT_EQ(outcome.leftOut.size(), 1u);
  EXPECT_EQ(outcome.leftOut[0].name, L"META-INF/manifest.xml");
  EXPECT_EQ(outcome.leftOut[0].reason, L"it is not well-formed XML (reference to invalid character number at line 1)");
  const ZipListing zip = ReadZip(Archive());
  ASSERT_TRUE(zip.valid);
  EXPECT_EQ(zip.items.size(), 2u);
}

TEST_F(ZipperTest, ArchiveCreatedInsideTheFolderIsNotPackedIntoItself) {
  MakeTree(Folder(), {{"content.xml", "<c/>"}, {"zzz/filler.bin", std::string(100000, 'f')}});
  const std::string inside = Folder() + "/ODREP_drawing.odg";
  ASSERT_TRUE(zipper_.ZipFolder(FromUtf8(Folder()), FromUtf8(inside)).ok);
  const ZipListing zip = ReadZip(inside);
  ASSERT_TRUE(zip.valid);
  std::set<std::string> names;
  for (const ZipItem& item : zip.items) names.insert(item.name);
  EXPECT_EQ(names, (std::set<std::string>{"content.xml", "zzz/filler.bin"}));
}

TEST_F(ZipperTest, SalvagedNamesGoBackAsTheSameBytes) {
  // Extraction names each file by the bytes of its entry's name: UTF-8 ("Größe", "图") or not (a
  // Latin-1 "Größe"). The archive must hold those very bytes again.
  const std::set<std::string> originals = {"Gr\xC3\xB6\xC3\x9F" "e/content.xml", "Pictures/\xE5\x9B\xBE.png",
                                           "Pictures/Gr\xF6\xDF" "e.png"};
  Tree tree;
  for (const std::string& name : originals) tree[name] = "<c/>";
  MakeTree(Folder(), tree);
  ASSERT_TRUE(Zip().ok);
  const ZipListing zip = ReadZip(Archive());
  std::set<std::string> names;
  for (const ZipItem& item : zip.items) names.insert(item.name);
  EXPECT_EQ(names, originals);
}

}  // namespace
