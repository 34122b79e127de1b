// Finding whole documents in an image: where each starts, where it ends and why, for images laid out
// by the tests; each image is searched in small pieces too, so records cut by a piece's end are met.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "carve/carved_name.h"
#include "carve/document_finder.h"
#include "carve/carve_images.h"
#include "package/file_io.h"

namespace {

using EndedBy = FoundDocument::EndedBy;

struct Expected {
  std::uint64_t offset, length;
  std::string extension;
  EndedBy endedBy;
};

struct FinderCase {
  std::string name;
  std::function<std::pair<Bytes, std::vector<Expected>>()> image;
};

std::vector<FoundDocument> FindIn(const Bytes& image, std::size_t pieceSize) {
  ScratchDir scratch;
  WriteFileBytes(scratch / "image", image);
  const UniqueFd fd(::open((scratch / "image").c_str(), O_RDONLY | O_CLOEXEC));
  std::vector<FoundDocument> found;
  DocumentFinder finder(fd.get(), image.size(), pieceSize);
  const FinderOutcome outcome = finder.Run([&](const FoundDocument& d) { found.push_back(d); }, {});
  EXPECT_FALSE(outcome.stopped);
  EXPECT_EQ(outcome.bytesRead, image.size());
  // A document without its own end is reported once the search is past its reach, after later ones.
  std::sort(found.begin(), found.end(), [](const FoundDocument& a, const FoundDocument& b) { return a.offset < b.offset; });
  return found;
}

std::vector<FinderCase> Cases() {
  return {
      {"ContiguousDocumentsAmongFillers",
       [] {
         const Bytes a = TextDocument("alpha"), b = MakePackage("graphics", {{"content.xml", BytesOf("<x/>")}});
         return std::pair{Joined({Filler(5000), a, Filler(7001, 'y'), b, Filler(3000)}),
                          std::vector<Expected>{{5000, a.size(), "odt", EndedBy::Directory},
                                                {5000 + a.size() + 7001, b.size(), "odg", EndedBy::Directory}}};
       }},
      {"ZipThatIsNoDocumentIsIgnored",
       [] {
         ZipBuilder other;
         other.Stored("mimetype", BytesOf("text/plain"));
         other.Stored("readme.txt", BytesOf("hello"));
         Bytes notDocument = other.bytes();
         const Bytes a = TextDocument("alpha");
         return std::pair{Joined({Filler(100), notDocument, Filler(100), a}),
                          std::vector<Expected>{{200 + notDocument.size(), a.size(), "odt", EndedBy::Directory}}};
       }},
      {"StartWithoutEndStopsAtTheNextStart",
       [] {
         const Bytes a = TextDocument("alpha", "", 0, false), b = TextDocument("beta");
         return std::pair{Joined({a, Filler(2000), b}),
                          std::vector<Expected>{{0, a.size() + 2000, "odt", EndedBy::NextStart},
                                                {a.size() + 2000, b.size(), "odt", EndedBy::Directory}}};
       }},
      {"BackToBackWithoutDirectories",
       [] {
         const Bytes a = TextDocument("alpha", "", 0, false), b = TextDocument("beta", "Two", 0, false);
         return std::pair{Joined({Filler(512), a, b, Filler(9000)}),
                          std::vector<Expected>{{512, a.size(), "odt", EndedBy::NextStart},
                                                {512 + a.size(), b.size(), "odt", EndedBy::LastRecord}}};
       }},
      {"TailOverwritten",
       [] {
         const Bytes a = TextDocument("alpha", "Kept", 3000);
         const Bytes cut(a.begin(), a.end() - 400), b = TextDocument("beta");
         return std::pair{Joined({cut, Filler(4096), b}),
                          std::vector<Expected>{{0, cut.size() + 4096, "odt", EndedBy::NextStart},
                                                {cut.size() + 4096, b.size(), "odt", EndedBy::Directory}}};
       }},
      {"DirectoryOfAnotherArchiveDoesNotEndIt",
       [] {
         // A document whose own end was overwritten by a ZIP that is no document: that ZIP's end record
         // does not fit the document's start.
         const Bytes a = TextDocument("alpha", "", 0, false);
         const Bytes zip = MakePackage("text", {{"x.txt", BytesOf("x")}});
         Bytes other(zip.begin(), zip.end());
         other[30 + 8 + 35] = 'X';  // "application/vnd.oasis.opendocument.Xext": no document type
         const Bytes b = TextDocument("beta");
         return std::pair{Joined({a, other, Filler(300), b}),
                          std::vector<Expected>{{0, a.size() + other.size() + 300, "odt", EndedBy::NextStart},
                                                {a.size() + other.size() + 300, b.size(), "odt", EndedBy::Directory}}};
       }},
  };
}

class DocumentFinderTest : public testing::TestWithParam<FinderCase> {};

TEST_P(DocumentFinderTest, FindsEachDocumentWhole) {
  const auto [image, expected] = GetParam().image();
  for (const std::size_t pieceSize : {std::size_t{4096}, std::size_t{0}}) {
    SCOPED_TRACE("piece size " + std::to_string(pieceSize));
    const std::vector<FoundDocument> found = FindIn(image, pieceSize);
    ASSERT_EQ(found.size(), expected.size());
    for (std::size_t i = 0; i < found.size(); ++i) {
      EXPECT_EQ(found[i].offset, expected[i].offset) << i;
      EXPECT_EQ(found[i].length, expected[i].length) << i;
      EXPECT_EQ(found[i].start.extension, expected[i].extension) << i;
      EXPECT_EQ(found[i].endedBy, expected[i].endedBy) << i;
      EXPECT_EQ(found[i].pieces.size(), 1u) << i;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Images, DocumentFinderTest, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<FinderCase>& info) { return info.param.name; });

// A streaming writer leaves the mimetype entry's sizes to a data descriptor: still a start.
TEST(DocumentStartTest, StreamedMimetypeIsAStart) {
  const Bytes drawing = ReadFileBytes(DataPath("chart_streamed.odg"));
  const std::vector<FoundDocument> found = FindIn(Joined({Filler(700), drawing, Filler(700)}), 0);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].offset, 700u);
  EXPECT_EQ(found[0].length, drawing.size());
  EXPECT_EQ(found[0].start.mediaType, "application/vnd.oasis.opendocument.graphics");
}

// The last document without a directory whose last entry's data runs to a descriptor never seen gets a
// bounded allowance, not the rest of a large image.
TEST(DocumentFinderLimitTest, OpenLastEntryEndsWithinItsAllowance) {
  ZipBuilder zip;
  zip.Stored("mimetype", BytesOf("application/vnd.oasis.opendocument.text"));
  zip.Header("content.xml", {8, 8, 0, 0, {}, 0}, RawDeflate(BytesOf("<x/>")));
  const Bytes image = Joined({zip.bytes(), Filler(kOpenEntryAllowance + 4096)});
  const std::vector<FoundDocument> found = FindIn(image, 0);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].endedBy, EndedBy::LastRecord);
  EXPECT_LT(found[0].length, image.size());
}

TEST(CarvedNameTest, TitlesAreCleanedForOneFileName) {
  EXPECT_EQ(CarvedFileName(L"Budget 2026", 42, "ods"), L"Budget 2026.ods");
  EXPECT_EQ(CarvedFileName(L"../../etc/passwd", 42, "odt"), L"etc passwd.odt");
  EXPECT_EQ(CarvedFileName(L"  a\tb\nc  ", 42, "odt"), L"a b c.odt");
  EXPECT_EQ(CarvedFileName(L"...", 42, "odt"), L"42.odt");
  EXPECT_EQ(CarvedFileName(L"", 1234567890123, "odg"), L"1234567890123.odg");
  EXPECT_EQ(CarvedFileName(L"\x7f\x01/", 9, "odp"), L"9.odp");
  EXPECT_LE(CleanedTitle(std::wstring(1000, L'\u00e9')).size(), 100u);  // 200 bytes of two-byte letters
}

}  // namespace

namespace {

// The bytes a found document is put together from.
Bytes Assembled(const Bytes& image, const FoundDocument& found) {
  Bytes out;
  for (const ImageRange& piece : found.pieces)
    out.insert(out.end(), image.begin() + static_cast<std::ptrdiff_t>(piece.offset),
               image.begin() + static_cast<std::ptrdiff_t>(piece.offset + piece.length));
  return out;
}

struct FragmentCase {
  std::string name;
  std::size_t cluster;
  std::vector<std::string> cutInside;  // entries (or "directory") each cut by foreign clusters once
  std::size_t gapClusters;
};

Bytes PiecesDocument() {
  return MakePackage("text", {{"content.xml", ContentXml("text", ManyWords(1500, 3))},
                              {"meta.xml", MetaXml("Pieces")},
                              {"Pictures/a.png", NoiseBytes(9000, 5), false},
                              {"styles.xml", ContentXml("text", ManyWords(400, 4))},
                              {"META-INF/manifest.xml", BytesOf("<manifest/>")}});
}

// The first cluster boundary inside the data of entry `name` (or inside the directory), as a cluster
// number; "name+N" for the boundary N clusters further on.
std::size_t ClusterInside(const Bytes& document, std::string name, std::size_t cluster) {
  std::size_t further = 0;
  if (const std::size_t plus = name.find('+'); plus != std::string::npos) {
    further = std::stoul(name.substr(plus + 1));
    name.resize(plus);
  }
  const auto le32 = [&](std::size_t at) {
    return static_cast<std::size_t>(document[at] | document[at + 1] << 8 | document[at + 2] << 16 |
                                    static_cast<std::uint32_t>(document[at + 3]) << 24);
  };
  const std::size_t end = document.size() - 22;
  std::size_t from = le32(end + 16), to = end;  // the directory
  if (name != "directory") {
    const std::string header = std::string("PK\x03\x04", 4);
    const std::string text(document.begin(), document.end());
    std::size_t at = 0;
    while ((at = text.find(header, at)) != std::string::npos && text.compare(at + 30, name.size(), name) != 0) ++at;
    from = at + 30 + name.size();
    to = from + le32(at + 18);
  }
  const std::size_t boundary = from / cluster + 1 + further;
  EXPECT_LT(boundary * cluster, to) << name << " holds no cluster boundary";
  return boundary;
}

class FragmentedDocumentTest : public testing::TestWithParam<FragmentCase> {};

// A document cut into pieces with foreign clusters between comes back whole: every cut is found, in a
// stored picture, in deflated XML or in the directory, and proved by the entries' CRC-32.
TEST_P(FragmentedDocumentTest, PiecesPutTogetherGiveTheDocumentBack) {
  const FragmentCase& c = GetParam();
  const Bytes document = PiecesDocument();
  std::vector<std::size_t> cuts;
  for (const std::string& name : c.cutInside) cuts.push_back(ClusterInside(document, name, c.cluster));
  const Bytes image = FragmentedImage(document, c.cluster, cuts, c.gapClusters);
  for (const std::size_t pieceSize : {std::size_t{4096}, std::size_t{0}}) {
    SCOPED_TRACE("piece size " + std::to_string(pieceSize));
    const std::vector<FoundDocument> found = FindIn(image, pieceSize);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].offset, 2 * c.cluster);
    EXPECT_EQ(found[0].endedBy, EndedBy::Directory);
    EXPECT_EQ(found[0].pieces.size(), cuts.size() + 1);
    EXPECT_EQ(found[0].entriesUnproven, 0);
    EXPECT_EQ(Assembled(image, found[0]), document);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, FragmentedDocumentTest,
    testing::Values(FragmentCase{"TwoPiecesCutInThePicture", 2048, {"Pictures/a.png"}, 3},
                    FragmentCase{"TwoPiecesCutInTheContent", 4096, {"content.xml"}, 1},
                    FragmentCase{"TwoPiecesCutInTheDirectory", 512, {"directory"}, 7},
                    FragmentCase{"FivePieces", 1024, {"content.xml", "Pictures/a.png", "styles.xml", "directory"}, 2},
                    FragmentCase{"PictureCutTwice", 1024, {"Pictures/a.png", "Pictures/a.png+4"}, 2},
                    FragmentCase{"PictureCutTwiceAmongOtherCuts", 2048, {"content.xml", "Pictures/a.png", "Pictures/a.png+2", "styles.xml"}, 3},
                    FragmentCase{"FivePiecesInSectors", 512, {"content.xml", "Pictures/a.png", "styles.xml", "directory"},
                                 5}),
    [](const testing::TestParamInfo<FragmentCase>& info) { return info.param.name; });

}  // namespace
