// The package-consistency step on hand-made per-file folders and on a real drawing.

#include "package/package_consistency.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>
#include <unistd.h>

#include <set>

#include "archive/builtin_resources.h"
#include "archive/wide_text.h"
#include "package/package_manifest.h"
#include "package/package_pictures.h"
#include "repack/repack_test_support.h"

namespace {

// Lays out salvaged package folders, runs the consistency step on them and reads the results back
// from disk. MakeTree writes the files, MakeConsistentPackage repairs the folder and reports what
// it did, and ParsedManifest reads the manifest with pugixml so that it can be compared with the
// files present. The first group of tests covers the manifest and the mimetype, the second the
// placeholders for lost pictures, and the last test does both on a real drawing. Several tests run
// the step twice, since a repaired folder must need no further repair.
const char kHeader[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<manifest:manifest xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\" "
    "manifest:version=\"1.3\">\n"
    " <manifest:file-entry manifest:full-path=\"/\" manifest:version=\"1.3\" "
    "manifest:media-type=\"application/vnd.oasis.opendocument.graphics\"/>\n";
const char kFooter[] = "</manifest:manifest>\n";

// The path and type go in unescaped, so they must not hold quotes, ampersands or other characters
// that XML reserves.
std::string Entry(const std::string& path, const std::string& type) {
  return " <manifest:file-entry manifest:full-path=\"" + path + "\" manifest:media-type=\"" + type + "\"/>\n";
}

// The header already brings the root entry with the graphics type, so the entries passed in are
// only those of the files.
std::string Manifest(const std::string& entries) { return kHeader + entries + kFooter; }

// The drawing prefix declared here must be the one given to Image for the body, or the image
// elements have no namespace. The version 1.3 is what a fresh manifest is later expected to take
// over.
std::string DrawingContent(const std::string& body, const std::string& drawPrefix = "draw") {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<office:document-content xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
         "xmlns:" + drawPrefix + "=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\" "
         "xmlns:xlink=\"http://www.w3.org/1999/xlink\" office:version=\"1.3\"><office:body>" +
         body + "</office:body></office:document-content>";
}

std::string Image(const std::string& href, const std::string& prefix = "draw") {
  return "<" + prefix + ":frame><" + prefix + ":image xlink:href=\"" + href + "\"/></" + prefix + ":frame>";
}

// The explicit length counts the byte 0x89, the three letters PNG, a space and the eight letters
// of salvaged: 1 + 3 + 1 + 8 = 13. It only has to differ from the placeholder, so that an
// overwritten picture would show.
const std::string kPicture = std::string("\x89PNG salvaged", 13);

struct ManifestEntry {
  std::string mediaType;
  // A handle into the tree of the ParsedManifest it came from, so it may be used only while that
  // object lives. Tests that call Entries on a temporary can go on using mediaType, which is a
  // copy.
  pugi::xml_node node;
};

// full-path -> entry of the manifest, read back with a real parser.
class ParsedManifest {
 public:
  // A manifest that is missing or cannot be parsed leaves ok false. Assigning in the body works
  // although document_ is declared after ok, because all members are constructed before the body
  // runs.
  explicit ParsedManifest(const std::string& path) { ok = static_cast<bool>(document_.load_file(path.c_str())); }
  bool ok = false;
  std::map<std::string, ManifestEntry> Entries() const {
    std::map<std::string, ManifestEntry> entries;
    // pugixml compares names literally and does not resolve prefixes, so entries under another
    // prefix are not found and the map stays empty. Of two entries with the same path the later
    // one replaces the earlier.
    for (const pugi::xml_node& entry : document_.document_element().children("manifest:file-entry"))
      entries[entry.attribute("manifest:full-path").value()] = {entry.attribute("manifest:media-type").value(), entry};
    return entries;
  }
  std::set<std::string> Paths() const {
    std::set<std::string> paths;
    for (const auto& [path, entry] : Entries()) paths.insert(path);
    return paths;
  }

 private:
  pugi::xml_document document_;
};

class PackageTest : public ::testing::Test {
 protected:
  // The folder does not exist until a test fills it with MakeTree, and the test of a missing
  // folder depends on that. Each test has its own scratch folder, since googletest builds a new
  // fixture for each one.
  std::string Folder() const { return scratch_ / "drawing.odg0"; }
  std::wstring WFolder() const { return FromUtf8(Folder()); }
  std::string At(const std::string& part) const { return Folder() + "/" + part; }
  // The document inside cannot be copied, so this relies on the returned temporary being built
  // directly in the caller's variable.
  ParsedManifest ReadManifest() const { return ParsedManifest(At("META-INF/manifest.xml")); }

  ScratchDir scratch_;
};

// ---- manifest ----------------------------------------------------------------------------------

struct ManifestCase {
  const char* name;
  Tree files;                   // besides mimetype
  // Borrowed: it points to a literal or into one of the strings at namespace scope below, which
  // must outlive the tests.
  const char* manifest;         // null: no manifest at all
  bool rewritten;
  // Not looked at when rewritten is false, since the test then compares the manifest's bytes
  // instead; those cases leave it empty.
  std::set<std::string> listed;  // full paths after the step
  // Makes googletest print the case's name in failures instead of a dump of its fields.
  friend void PrintTo(const ManifestCase& c, std::ostream* out) { *out << c.name; }
};

// Takes the parameter interface and not TestWithParam, which would bring in a second Test base
// beside the one from PackageTest.
class ManifestCases : public PackageTest, public ::testing::WithParamInterface<ManifestCase> {};

// Agrees with kTwoFiles exactly. The manifests after it each depart in one respect: a file that is
// gone, a file not listed, a folder entry, the mimetype listed, or no root entry.
const std::string kMatching = Manifest(Entry("content.xml", "text/xml") + Entry("styles.xml", "text/xml"));
const std::string kListsLost =
    Manifest(Entry("content.xml", "text/xml") + Entry("styles.xml", "text/xml") + Entry("Pictures/gone.png", "image/png"));
const std::string kMissesOne = Manifest(Entry("content.xml", "text/xml"));
const std::string kWithFolders = Manifest(Entry("Configurations2/", "application/vnd.sun.xml.ui.configuration") +
                                          Entry("content.xml", "text/xml"));
const std::string kListsMimetype = Manifest(Entry("mimetype", "") + Entry("content.xml", "text/xml"));
const std::string kNoRoot = std::string("<manifest:manifest xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\">") +
                            Entry("content.xml", "text/xml") + Entry("styles.xml", "text/xml") + kFooter;
const Tree kTwoFiles{{"content.xml", "<x/>"}, {"styles.xml", "<y/>"}};

TEST_P(ManifestCases, ListsExactlyTheFolderFiles) {
  const ManifestCase& c = GetParam();
  Tree files = c.files;
  // Has to agree with the root type in kHeader, since a differing root type is by itself a reason
  // for a rewrite and would hide the reason the case is about.
  files["mimetype"] = kGraphicsMediaType;
  if (c.manifest) files["META-INF/manifest.xml"] = c.manifest;
  MakeTree(Folder(), files);

  const PackageRepairs repairs = MakeConsistentPackage(WFolder());

  EXPECT_EQ(repairs.manifestRewritten, c.rewritten);
  if (!c.rewritten) {
    EXPECT_EQ(ReadText(At("META-INF/manifest.xml")), c.manifest);  // byte for byte as salvaged
    return;
  }
  const ParsedManifest manifest = ReadManifest();
  ASSERT_TRUE(manifest.ok);
  EXPECT_EQ(manifest.Paths(), c.listed);
  const auto entries = manifest.Entries();
  EXPECT_EQ(entries.at("/").mediaType, kGraphicsMediaType);
  EXPECT_EQ(manifest.Entries().begin()->first, "/");
  // A second pass finds nothing to do: the rewrite is what the check expects.
  const std::string once = ReadText(At("META-INF/manifest.xml"));
  // A rewrite that its own check did not accept would be done again on each run, so the flag and
  // the bytes are both compared.
  EXPECT_FALSE(MakeConsistentPackage(WFolder()).manifestRewritten);
  EXPECT_EQ(ReadText(At("META-INF/manifest.xml")), once);
}

// Files are what count in the comparison: an entry for a folder that is not there, or one for the
// mimetype, does not cause a rewrite. When a rewrite happens for another reason, the folder entry
// is carried over, as FolderEntriesKept shows. In NestedFilesListed the object's content tells no
// type, so its file is listed but no entry for "Object 1/" appears.
INSTANTIATE_TEST_SUITE_P(
    Package, ManifestCases,
    ::testing::Values(
        ManifestCase{"Missing", kTwoFiles, nullptr, true, {"/", "content.xml", "styles.xml"}},
        ManifestCase{"Malformed", kTwoFiles, "<manifest:manifest xmlns:manifest=\"x\"><unclosed>", true,
                     {"/", "content.xml", "styles.xml"}},
        ManifestCase{"NotAManifest", kTwoFiles, "<?xml version=\"1.0\"?><other/>", true,
                     {"/", "content.xml", "styles.xml"}},
        ManifestCase{"ListsALostFile", kTwoFiles, kListsLost.c_str(), true, {"/", "content.xml", "styles.xml"}},
        ManifestCase{"MissesAPresentFile", kTwoFiles, kMissesOne.c_str(), true, {"/", "content.xml", "styles.xml"}},
        ManifestCase{"NestedFilesListed",
                     {{"content.xml", "<x/>"}, {"Pictures/a.PNG", "p"}, {"Object 1/content.xml", "<o/>"}},
                     nullptr, true,
                     {"/", "content.xml", "Pictures/a.PNG", "Object 1/content.xml"}},
        ManifestCase{"AlreadyMatching", kTwoFiles, kMatching.c_str(), false, {}},
        ManifestCase{"FolderEntriesKept", {{"content.xml", "<x/>"}, {"styles.xml", "<y/>"}}, kWithFolders.c_str(),
                     true, {"/", "Configurations2/", "content.xml", "styles.xml"}},
        ManifestCase{"FolderEntriesDoNotCount", {{"content.xml", "<x/>"}}, kWithFolders.c_str(), false, {}},
        ManifestCase{"ListedMimetypeDoesNotCount", {{"content.xml", "<x/>"}}, kListsMimetype.c_str(), false, {}},
        ManifestCase{"RootEntryMissing", kTwoFiles, kNoRoot.c_str(), true, {"/", "content.xml", "styles.xml"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PackageTest, RewriteKeepsWhatTheOldManifestSaidOfFilesStillThere) {
  // Uses the prefix m, a wrong root type, an attribute from another namespace, a nested encryption
  // element and a file that is gone, so that a rewrite from scratch could not pass for one that
  // keeps the old entries.
  const std::string old =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<m:manifest xmlns:m=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\" m:version=\"1.2\" "
      "xmlns:loext=\"urn:org:documentfoundation:names:experimental:office:xmlns:loext:1.0\">"
      "<m:file-entry m:full-path=\"/\" m:version=\"1.2\" m:media-type=\"wrong/type\"/>"
      "<m:file-entry m:full-path=\"content.xml\" m:media-type=\"text/xml\" m:size=\"17\" loext:x=\"1\">"
      "<m:encryption-data m:checksum=\"abc\"/></m:file-entry>"
      "<m:file-entry m:full-path=\"Pictures/odd.bin\" m:media-type=\"image/png\"/>"
      "<m:file-entry m:full-path=\"gone.xml\" m:media-type=\"text/xml\"/>"
      "</m:manifest>";
  MakeTree(Folder(), {{"mimetype", kGraphicsMediaType},
                      {"META-INF/manifest.xml", old},
                      {"content.xml", "<x/>"},
                      {"Pictures/odd.bin", "p"},
                      {"Pictures/new.jpg", "j"},
                      {"Thumbnails/thumbnail.png", "t"}});

  ASSERT_TRUE(MakeConsistentPackage(WFolder()).manifestRewritten);

  pugi::xml_document document;
  ASSERT_TRUE(document.load_file(At("META-INF/manifest.xml").c_str()));
  const pugi::xml_node root = document.document_element();
  EXPECT_STREQ(root.name(), "m:manifest");
  EXPECT_STREQ(root.attribute("m:version").value(), "1.2");
  EXPECT_TRUE(root.attribute("xmlns:loext"));
  std::map<std::string, pugi::xml_node> byPath;
  for (const pugi::xml_node& entry : root.children("m:file-entry")) byPath[entry.attribute("m:full-path").value()] = entry;
  // The five are the root, content.xml, odd.bin, new.jpg and the thumbnail; the mimetype, the
  // manifest itself and gone.xml are left out. The count has to come before the lookups below,
  // because indexing the map with a path it lacks adds an empty entry.
  ASSERT_EQ(byPath.size(), 5u);
  // By default pugixml drops text that is only white space, so the first child is an entry even if
  // the manifest is indented.
  EXPECT_STREQ(root.first_child().attribute("m:full-path").value(), "/");
  // The root type alone is corrected, from the mimetype file; the version beside it stays 1.2 as
  // the old manifest had it.
  EXPECT_STREQ(byPath["/"].attribute("m:media-type").value(), kGraphicsMediaType);
  EXPECT_STREQ(byPath["/"].attribute("m:version").value(), "1.2");
  EXPECT_STREQ(byPath["content.xml"].attribute("m:size").value(), "17");
  EXPECT_STREQ(byPath["content.xml"].attribute("loext:x").value(), "1");
  EXPECT_STREQ(byPath["content.xml"].child("m:encryption-data").attribute("m:checksum").value(), "abc");
  EXPECT_STREQ(byPath["Pictures/odd.bin"].attribute("m:media-type").value(), "image/png");  // kept, not derived
  EXPECT_STREQ(byPath["Pictures/new.jpg"].attribute("m:media-type").value(), "image/jpeg");
  EXPECT_STREQ(byPath["Thumbnails/thumbnail.png"].attribute("m:media-type").value(), "image/png");
  EXPECT_EQ(byPath.count("gone.xml"), 0u);
}

// There is no old manifest to keep, so the version has to come from content.xml, which says 1.3,
// and the type from the mimetype file. The body is empty and names no kind, so it cannot be the
// source of the type.
TEST_F(PackageTest, FreshManifestTakesTheDocumentVersionAndTheSalvagedPackageType) {
  MakeTree(Folder(), {{"mimetype", "application/vnd.oasis.opendocument.text"},
                      {"content.xml", DrawingContent("")}});
  ASSERT_TRUE(MakeConsistentPackage(WFolder()).manifestRewritten);
  pugi::xml_document document;
  ASSERT_TRUE(document.load_file(At("META-INF/manifest.xml").c_str()));
  const pugi::xml_node rootEntry = document.document_element().first_child();
  EXPECT_STREQ(document.document_element().attribute("manifest:version").value(), "1.3");
  EXPECT_STREQ(rootEntry.attribute("manifest:full-path").value(), "/");
  EXPECT_STREQ(rootEntry.attribute("manifest:version").value(), "1.3");
  EXPECT_STREQ(rootEntry.attribute("manifest:media-type").value(), "application/vnd.oasis.opendocument.text");
  EXPECT_EQ(ReadText(At("mimetype")), "application/vnd.oasis.opendocument.text");
}

TEST_F(PackageTest, MissingMimetypeIsWrittenAndNotListed) {
  MakeTree(Folder(), {{"content.xml", "<x/>"}});
  const PackageRepairs repairs = MakeConsistentPackage(WFolder());
  EXPECT_TRUE(repairs.mimetypeWritten);
  // Neither the content nor a file name gives a clue here, so the type is the graphics fallback.
  EXPECT_EQ(ReadText(At("mimetype")), "application/vnd.oasis.opendocument.graphics");
  EXPECT_EQ(ReadManifest().Paths(), (std::set<std::string>{"/", "content.xml"}));
}

// A folder without files holds nothing to make a package of. The first call must not create the
// missing folder, and the second finds only an empty subfolder and must add neither a mimetype nor
// a manifest to it.
TEST_F(PackageTest, EmptyOrMissingFolderIsLeftAlone) {
  EXPECT_FALSE(MakeConsistentPackage(WFolder()).mimetypeWritten);
  EXPECT_FALSE(IsFolder(Folder()));
  MakeTree(Folder(), {{"Configurations2/", ""}});
  EXPECT_FALSE(MakeConsistentPackage(WFolder()).manifestRewritten);
  EXPECT_EQ(ReadTree(Folder()).size(), 0u);
}

// The manifest lists exactly the files present, so the root type is the only reason for the
// rewrite: it says graphics, while the caller passes text. The type passed in also goes into the
// mimetype, which the folder lacks.
TEST_F(PackageTest, TheManifestsRootTypeIsMadeToAgreeWithThePackageType) {
  MakeTree(Folder(), {{"content.xml", "<x/>"}, {"META-INF/manifest.xml", kMatching}, {"styles.xml", "<y/>"}});
  const PackageRepairs repairs = MakeConsistentPackage(WFolder(), "application/vnd.oasis.opendocument.text");
  EXPECT_TRUE(repairs.mimetypeWritten);
  EXPECT_TRUE(repairs.manifestRewritten);
  EXPECT_EQ(ReadText(At("mimetype")), "application/vnd.oasis.opendocument.text");
  const auto entries = ReadManifest().Entries();
  EXPECT_EQ(entries.at("/").mediaType, "application/vnd.oasis.opendocument.text");
  EXPECT_EQ(ReadManifest().Paths(), (std::set<std::string>{"/", "content.xml", "styles.xml"}));
}

TEST_F(PackageTest, ARewrittenManifestListsEachEmbeddedObjectWithItsType) {
  const std::string chart =
      "<office:document-content xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\">"
      "<office:body><office:chart/></office:body></office:document-content>";
  // The objects differ in what tells their type: the first has a chart in its body, the second
  // only its own mimetype, and the third just a meta.xml, which tells nothing. The type is
  // recorded on an entry for the object's folder, whose path ends in a slash, beside the entries
  // of its files.
  MakeTree(Folder(), {{"mimetype", "application/vnd.oasis.opendocument.text"},
                      {"content.xml", "<x/>"},
                      {"Object 1/content.xml", chart},
                      {"Object 1/styles.xml", "<y/>"},
                      {"Object 2/mimetype", "application/vnd.oasis.opendocument.spreadsheet"},
                      {"Object 2/styles.xml", "<y/>"},
                      {"Object 3/meta.xml", "<z/>"},
                      {"ObjectReplacements/Object 1", "GDI"},
                      {"layout-cache", "cache"}});
  ASSERT_TRUE(MakeConsistentPackage(WFolder()).manifestRewritten);
  const auto entries = ReadManifest().Entries();
  EXPECT_EQ(entries.at("/").mediaType, "application/vnd.oasis.opendocument.text");
  EXPECT_EQ(entries.at("Object 1/").mediaType, "application/vnd.oasis.opendocument.chart");
  EXPECT_EQ(entries.at("Object 2/").mediaType, "application/vnd.oasis.opendocument.spreadsheet");
  EXPECT_EQ(entries.count("Object 3/"), 0u);  // nothing tells what it was
  EXPECT_EQ(entries.at("ObjectReplacements/Object 1").mediaType,
            "application/x-openoffice-gdimetafile;windows_formatname=\"GDIMetaFile\"");
  EXPECT_EQ(entries.at("layout-cache").mediaType, "application/binary");
  EXPECT_EQ(entries.at("Object 1/content.xml").mediaType, "text/xml");
  // An object of unknown type gets no folder entry, and that must not count as a missing one, or
  // Object 3 would cause a rewrite on each run.
  EXPECT_FALSE(MakeConsistentPackage(WFolder()).manifestRewritten);
}

TEST_F(PackageTest, AManifestThatListsTheFilesButNotAnObjectIsRewritten) {
  MakeTree(Folder(), {{"content.xml", "<x/>"},
                      {"Object 1/content.xml",
                       "<o:document-content xmlns:o=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\"><o:body>"
                       "<o:chart/></o:body></o:document-content>"},
                      {"META-INF/manifest.xml", Manifest(Entry("content.xml", "text/xml") +
                                                         Entry("Object 1/content.xml", "text/xml"))}});
  // Passing the graphics type makes it agree with the manifest's root entry, which leaves the
  // object's missing folder entry as the only reason to rewrite.
  ASSERT_TRUE(MakeConsistentPackage(WFolder(), kGraphicsMediaType).manifestRewritten);
  EXPECT_EQ(ReadManifest().Entries().at("Object 1/").mediaType, "application/vnd.oasis.opendocument.chart");
}

// ---- placeholders ------------------------------------------------------------------------------

TEST(PartReference, ResolvesInsideThePackageOnly) {
  // The part is the folder joined with the reference, with "." steps removed; an empty part means
  // the reference names nothing that may be filled in. A ".." step is refused wherever it leads:
  // from "Object 1/", "../Pictures/d.png" would still lie inside the package but gives an empty
  // part. Absolute paths, schemes, drive letters, backslashes, an empty reference and a path
  // ending in a slash are refused as well.
  const struct {
    const char* folder;
    const char* href;
    const char* part;
  } cases[] = {
      {"", "Pictures/a.png", "Pictures/a.png"},
      {"", "./ObjectReplacements/Object 1", "ObjectReplacements/Object 1"},
      {"", "Pictures/./b.jpg", "Pictures/b.jpg"},
      {"Object 1/", "Pictures/c.png", "Object 1/Pictures/c.png"},
      {"", "../outside.png", ""},
      {"Object 1/", "../Pictures/d.png", ""},
      {"", "Pictures/../../x.png", ""},
      {"", "/etc/passwd", ""},
      {"", "http://example.org/a.png", ""},
      {"", "file:///tmp/a.png", ""},
      {"", "C:/pictures/a.png", ""},
      {"", "", ""},
      {"", "Pictures/", ""},
      {"", "Pictures\\a.png", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ResolvePartReference(c.folder, c.href), c.part) << c.folder << " + " << c.href;
}

TEST_F(PackageTest, LostPicturesGetThePlaceholderAndAreListed) {
  const std::string styles =
      "<office:document-styles xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
      "xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\" xmlns:xlink=\"http://www.w3.org/1999/xlink\">"
      "<draw:fill-image draw:name=\"f\" xlink:href=\"Pictures/fill.jpg\"/></office:document-styles>";
  // Four references name lost parts: two in content.xml, the fill image in styles.xml and the one
  // in the embedded object. Pictures/kept.png exists, and the three that point outside the package
  // must be passed over.
  MakeTree(Folder(),
           {{"mimetype", kGraphicsMediaType},
            {"content.xml", DrawingContent(Image("Pictures/lost.png") + Image("Pictures/kept.png") +
                                           Image("./ObjectReplacements/Object 1") + Image("../outside.png") +
                                           Image("http://example.org/remote.png") + Image("/abs.png"))},
            {"styles.xml", styles},
            {"Pictures/kept.png", kPicture},
            // An embedded object names its pictures relative to its own folder, with its own prefixes.
            {"Object 1/content.xml", DrawingContent(Image("Pictures/inner.gif", "d"), "d")}});

  const PackageRepairs repairs = MakeConsistentPackage(WFolder());

  // Compared as a set, because the order in which the lost parts are reported is not part of what
  // is tested. The paths are the resolved ones: the leading "./" is gone and the inner picture has
  // its object's folder in front.
  const std::set<std::string> placed(repairs.placeholders.begin(), repairs.placeholders.end());
  EXPECT_EQ(placed, (std::set<std::string>{"Pictures/lost.png", "Pictures/fill.jpg", "ObjectReplacements/Object 1",
                                           "Object 1/Pictures/inner.gif"}));
  const BuiltinResource* png = FindBuiltinResource(kPictureLostResourceId);
  ASSERT_NE(png, nullptr);
  const std::string placeholder(reinterpret_cast<const char*>(png->data), png->size);
  // The same PNG bytes go into each part whatever its extension, including the .jpg, the .gif and
  // the object replacement without one.
  for (const auto& part : placed) EXPECT_EQ(ReadText(At(part)), placeholder) << part;
  // Skips the first byte, since the letters PNG begin at the second byte of a PNG signature.
  EXPECT_EQ(placeholder.substr(1, 3), "PNG");
  EXPECT_EQ(ReadText(At("Pictures/kept.png")), kPicture);  // never overwritten
  // The parent of the package folder is looked at too, as that is where "../outside.png" would end
  // up if it were followed.
  EXPECT_FALSE(FileExists(scratch_ / "outside.png"));
  EXPECT_FALSE(FileExists(At("outside.png")));
  EXPECT_FALSE(FileExists(At("abs.png")));
  EXPECT_FALSE(FileExists(At("remote.png")));
  const auto listed = ReadManifest().Entries();
  // The placeholders have to be in the folder before the files are compared with the manifest;
  // otherwise they would be missing from it until a second run.
  for (const auto& part : placed) EXPECT_EQ(listed.count(part), 1u) << part;
  EXPECT_EQ(listed.at("Pictures/lost.png").mediaType, "image/png");
}

TEST_F(PackageTest, CutShortDocumentStillNamesItsPictures) {
  const std::string whole = DrawingContent(Image("Pictures/early.png") + "<draw:frame>" + Image("Pictures/late.png"));
  // The cut falls right after the opening quote of the second reference, so that name is lost,
  // while the first image is complete and must still be found in a document that no longer parses
  // as a whole.
  MakeTree(Folder(), {{"content.xml", whole.substr(0, whole.find("Pictures/late.png"))}});
  EXPECT_EQ(MakeConsistentPackage(WFolder()).placeholders, std::vector<std::string>{"Pictures/early.png"});
}

TEST_F(PackageTest, PlaceholderNeverGoesThroughALink) {
  const std::string elsewhere = scratch_ / "elsewhere";
  // The target folder has to exist, so that a write through the Pictures link would succeed and
  // leave a trace.
  MakeTree(elsewhere, {{"keep.txt", "k"}});
  MakeTree(Folder(), {{"content.xml", DrawingContent(Image("Pictures/lost.png") + Image("taken.png"))}});
  // The first link stands in for a folder on the way to the picture, the second for the picture
  // itself and points to a file that does not exist. A plain existence check that follows links
  // would take the second for a lost picture, and writing to it would create target.png in the
  // other folder.
  ASSERT_EQ(symlink(elsewhere.c_str(), At("Pictures").c_str()), 0);
  ASSERT_EQ(symlink((elsewhere + "/target.png").c_str(), At("taken.png").c_str()), 0);

  EXPECT_TRUE(MakeConsistentPackage(WFolder()).placeholders.empty());
  // The other folder must hold just what it had before; a placeholder written through either link
  // would show up here.
  EXPECT_EQ(ReadTree(elsewhere), (Tree{{"keep.txt", "k"}}));
}

TEST_F(PackageTest, RealDrawingWithItsManifestAndAPictureLost) {
  // Without unzip the drawing cannot be unpacked, so the test is skipped rather than failed.
  if (!UnzipTo(DataPath("mixed_pictures.odg"), Folder())) GTEST_SKIP() << "unzip is not installed";
  const std::string lost = "Pictures/1000000000000060000000600001B6CA0A3873F8.png";
  const std::string originalManifest = ReadText(At("META-INF/manifest.xml"));
  // Run first on the untouched drawing: if its own manifest were rewritten, the checks after the
  // damage would say little.
  ASSERT_EQ(MakeConsistentPackage(WFolder()).manifestRewritten, false);  // LibreOffice's own manifest matches
  EXPECT_EQ(ReadText(At("META-INF/manifest.xml")), originalManifest);

  // The picture and the manifest are both removed, so one run has to put in the placeholder and
  // also build a manifest without old entries to go by.
  ASSERT_EQ(unlink(At(lost).c_str()), 0);
  ASSERT_EQ(unlink(At("META-INF/manifest.xml").c_str()), 0);
  const PackageRepairs repairs = MakeConsistentPackage(WFolder());
  EXPECT_EQ(repairs.placeholders, std::vector<std::string>{lost});
  EXPECT_TRUE(repairs.manifestRewritten);
  const ParsedManifest manifest = ReadManifest();
  std::set<std::string> expected;
  // Read after the repair, so the files expected in the manifest include the placeholder. The
  // mimetype and the manifest are not listed in the manifest, and the root entry, which is no
  // file, is added by hand.
  for (const auto& [path, content] : ReadTree(Folder()))
    if (path != "mimetype" && path != "META-INF/manifest.xml") expected.insert(path);
  expected.insert("/");
  EXPECT_EQ(manifest.Paths(), expected);
}

}  // namespace
