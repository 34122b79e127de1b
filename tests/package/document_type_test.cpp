// Which kind of package a salvaged folder holds, told in order by the mimetype, the manifest's root
// entry, content.xml's body, styles.xml and the file's extension.

#include "package/document_type.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "archive/wide_text.h"
#include "support/test_support.h"

namespace {

// Builds small package folders and checks which OpenDocument media type is told from them. The
// text builders below make a manifest, a content.xml and a styles.xml that each point to one type,
// and the table combines them so that the sources disagree and the order of trust shows. Further
// tests cover folders of embedded objects, the step from media type to document kind, and the file
// name extensions. The builders use this prefix and the namespace below it, so both must be
// defined before the table.
const std::string kType = "application/vnd.oasis.opendocument.";
const std::string kOffice = "urn:oasis:names:tc:opendocument:xmlns:office:1.0";

// Uses the prefix m, so a reader that looks for the literal name manifest:file-entry would not
// find the root type.
std::string Manifest(const std::string& rootType) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<m:manifest "
         "xmlns:m=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\"><m:file-entry m:full-path=\"/\" "
         "m:media-type=\"" + rootType + "\"/><m:file-entry m:full-path=\"content.xml\" m:media-type=\"text/xml\"/>";
  // (cut here: a manifest the damage ended still tells its root type)
}

// A content.xml with the office namespace under a prefix of the test's own, its body holding `body`.
std::string Content(const std::string& body) {
  // The argument becomes the local name of an empty element in the body, so "drawing" gives a body
  // with one empty drawing.
  return "<?xml version=\"1.0\"?><o:document-content xmlns:o=\"" + kOffice + "\"><o:automatic-styles/><o:body><o:" +
         body + "/></o:body></o:document-content>";
}

// Declares the prefixes the cases use, so the fragment passed in can name style, text, draw or
// presentation elements without declaring them again.
std::string Styles(const std::string& inside) {
  return "<?xml version=\"1.0\"?><office:document-styles xmlns:office=\"" + kOffice +
         "\" xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
         "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
         "xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\" "
         "xmlns:presentation=\"urn:oasis:names:tc:opendocument:xmlns:presentation:1.0\"><office:styles>" +
         inside + "</office:styles></office:document-styles>";
}

struct TypeCase {
  const char* title;
  // Path inside the folder to file text; a file left out of the map counts as lost.
  std::map<std::string, std::string> files;
  // The damaged file's name, of which the extension is the last clue and can also mark a template.
  const char* sourceName;
  std::string expected;
};

class DocumentTypeTest : public testing::TestWithParam<TypeCase> {};

TEST_P(DocumentTypeTest, TellsThePackagesType) {
  ScratchDir scratch;
  const std::string folder = scratch / "document0";
  // Made for each case, with or without a manifest, so that the manifest's path has its folder
  // when the file is written.
  std::filesystem::create_directories(folder + "/META-INF");
  for (const auto& [name, text] : GetParam().files) WriteFileText(folder + "/" + name, text);
  EXPECT_EQ(DetectPackageMediaType(FromUtf8(folder), FromUtf8(GetParam().sourceName)), GetParam().expected);
}

// Most cases give the weaker sources a different answer. In MimetypeFirst the manifest says text,
// the content drawing and the extension presentation, yet the mimetype's spreadsheet wins. An
// extension adds "-template" only when it is of the same kind: OTT does so for a text body, otg
// does not. StylesOfImpress also holds the layer set that alone means a drawing, so the
// presentation layout has to outrank it. With no clue left the answer is graphics.
const TypeCase kTypeCases[] = {
    {"MimetypeFirst",
     {{"mimetype", kType + "spreadsheet"}, {"META-INF/manifest.xml", Manifest(kType + "text")}, {"content.xml", Content("drawing")}},
     "a.odp", kType + "spreadsheet"},
    {"ManifestWhenTheMimetypeIsLost",
     {{"META-INF/manifest.xml", Manifest(kType + "text")}, {"content.xml", Content("drawing")}}, "a.odg",
     kType + "text"},
    {"AGarbledMimetypeCountsAsLost",
     {{"mimetype", "\x01\x02garbage"}, {"META-INF/manifest.xml", Manifest(kType + "presentation")}}, "a.odg",
     kType + "presentation"},
    {"ContentBodyWhenBothAreLost", {{"content.xml", Content("spreadsheet")}}, "a.odt", kType + "spreadsheet"},
    {"ContentBodyOfADrawing", {{"content.xml", Content("drawing")}}, "a", kType + "graphics"},
    {"ContentCutInsideTheBody", {{"content.xml", Content("presentation").substr(0, Content("presentation").find("</o:body>"))}},
     "a.odg", kType + "presentation"},
    {"TemplateFromTheExtension", {{"content.xml", Content("text")}}, "letter.OTT", kType + "text-template"},
    {"ExtensionOfAnotherKindDoesNotMakeATemplate", {{"content.xml", Content("text")}}, "a.otg", kType + "text"},
    {"StylesOfWriter", {{"styles.xml", Styles("<text:outline-style style:name=\"Outline\"/>")}}, "a.odg", kType + "text"},
    {"StylesOfCalc", {{"styles.xml", Styles("<style:default-style style:family=\"table-cell\"/>")}}, "a", kType + "spreadsheet"},
    {"StylesOfImpress",
     {{"styles.xml", Styles("<style:presentation-page-layout style:name=\"AL1T0\"/><draw:layer-set/>")}}, "a",
     kType + "presentation"},
    {"StylesOfDraw", {{"styles.xml", Styles("<draw:layer-set/>")}}, "a.odt", kType + "graphics"},
    {"ContentBeforeStyles",
     {{"content.xml", Content("text")}, {"styles.xml", Styles("<style:default-style style:family=\"table-cell\"/>")}},
     "a", kType + "text"},
    {"ExtensionWhenNothingElseTells", {{"content.xml", "<?xml version=\"1.0\"?><garbage"}}, "/x/budget.Ods",
     kType + "spreadsheet"},
    {"GraphicsWhenNothingTellsAtAll", {{"settings.xml", "<a/>"}}, "/x/damaged.bin", kType + "graphics"},
};

INSTANTIATE_TEST_SUITE_P(Folders, DocumentTypeTest, testing::ValuesIn(kTypeCases),
                         [](const auto& info) { return std::string(info.param.title); });

TEST(DocumentType, AnObjectFolderIsTheTypeItsContentTells) {
  ScratchDir scratch;
  const std::string chart = scratch / "Object 1";
  const std::string formula = scratch / "Object 2";
  const std::string unknown = scratch / "Object 3";
  std::filesystem::create_directories(chart);
  std::filesystem::create_directories(formula);
  std::filesystem::create_directories(unknown);
  WriteFileText(chart + "/content.xml", Content("chart"));
  // A formula has no office root or body; its MathML root element is what tells the type.
  WriteFileText(formula + "/content.xml",
                "<?xml version=\"1.0\"?><math xmlns=\"http://www.w3.org/1998/Math/MathML\"><semantics/></math>");
  WriteFileText(unknown + "/meta.xml", "<a/>");
  EXPECT_EQ(DetectObjectMediaType(FromUtf8(chart)), kType + "chart");
  EXPECT_EQ(DetectObjectMediaType(FromUtf8(formula)), kType + "formula");
  // An object without a clue gives an empty string. It gets no graphics fallback as a whole
  // package does, so callers must be ready for an unknown type.
  EXPECT_EQ(DetectObjectMediaType(FromUtf8(unknown)), "");
}

// Templates share the kind of their plain type. A type without a kind of its own, such as chart or
// text/plain, falls to Drawing, so that result does not prove the type was graphics.
TEST(DocumentType, KindsOfMediaTypes) {
  EXPECT_EQ(KindOfMediaType(kType + "text"), DocumentKind::Text);
  EXPECT_EQ(KindOfMediaType(kType + "text-template"), DocumentKind::Text);
  EXPECT_EQ(KindOfMediaType(kType + "spreadsheet-template"), DocumentKind::Spreadsheet);
  EXPECT_EQ(KindOfMediaType(kType + "presentation"), DocumentKind::Presentation);
  EXPECT_EQ(KindOfMediaType(kType + "graphics"), DocumentKind::Drawing);
  EXPECT_EQ(KindOfMediaType(kType + "chart"), DocumentKind::Drawing);
  EXPECT_EQ(KindOfMediaType("text/plain"), DocumentKind::Drawing);
}

TEST(DocumentType, OpenDocumentExtensionsInAnyLetterCase) {
  // Four document and four template extensions count, in upper, lower or mixed case.
  for (const char* name : {"a.odt", "a.ODS", "b/c.OdP", "x.odg", "t.ott", "t.OTS", "t.otp", "t.otg"})
    EXPECT_TRUE(HasOpenDocumentExtension(name)) << name;
  // The extension must be the whole last one of the file name: a bare odt has no dot, odt.bak ends
  // in another extension, and in .odg/x the dot belongs to the folder. The formula extension odf
  // is not among those accepted.
  for (const char* name : {"a.odt.bak", "odt", "a.doc", "a.od", "a.odtx", "a.odf", ".odg/x"})
    EXPECT_FALSE(HasOpenDocumentExtension(name)) << name;
}

}  // namespace
