// A mended content.xml must still be a drawing LibreOffice opens: a body, a drawing, a page.

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <string>

#include "archive/builtin_resources.h"
#include "archive/wide_text.h"
#include "package/xml/xml_damage.h"
#include "package/xml/xml_rescue.h"
#include "support/test_support.h"

namespace {

// Cuts content.xml texts short at chosen places, has them mended on disk and checks with pugixml
// that the result is a whole document with one body. Each test passes its cut text to Mend, which
// writes it into a scratch folder of its own, runs the rescue and returns the repaired bytes. One
// table cuts a two-page drawing and compares the page names that are left; the other holds texts
// of several document kinds that are already cut, each with the XPath its mended form must match.
// The queries go by local name because the inputs choose their own prefixes.
const std::string kOfficeNs = "urn:oasis:names:tc:opendocument:xmlns:office:1.0";
const std::string kDrawNs = "urn:oasis:names:tc:opendocument:xmlns:drawing:1.0";
const std::string kStyleNs = "urn:oasis:names:tc:opendocument:xmlns:style:1.0";

// A drawing in the shape LibreOffice writes, with prefixes of the test's choosing.
std::string Drawing(const std::string& o, const std::string& d) {
  // Only the style prefix is fixed. Both pages hold the same empty frame, so the frame's markup
  // occurs twice in the result and does not by itself tell which page a cut falls in.
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<" + o + ":document-content xmlns:" + o + "=\"" + kOfficeNs +
         "\" xmlns:" + d + "=\"" + kDrawNs + "\" xmlns:style=\"" + kStyleNs + "\" " + o + ":version=\"1.3\"><" + o +
         ":automatic-styles><style:style style:name=\"dp1\" style:family=\"drawing-page\"/></" + o +
         ":automatic-styles><" + o + ":body><" + o + ":drawing><" + d + ":page " + d + ":name=\"one\"><" + d +
         ":frame/></" + d + ":page><" + d + ":page " + d + ":name=\"two\"><" + d + ":frame/></" + d + ":page></" + o +
         ":drawing></" + o + ":body></" + o + ":document-content>";
}

struct BodyCase {
  const char* name;
  // Must occur in Drawing("o", "d"), and the first occurrence is the one cut at. The two cuts
  // inside a page therefore run on past the frame to the next page's name or the drawing's end
  // tag, which makes them unique.
  const char* cutBefore;  // the drawing is cut just before this text (in the o/d prefixed form)
  // In the order the query yields them; page1 is the name of the page the mend adds when the cut
  // left none.
  std::vector<std::string> pages;  // draw:name of the pages the mended drawing holds
};

// Uses EXPECT rather than ASSERT throughout, because ASSERT returns without a value and cannot
// stand in a function that returns one. After a failed check the caller still gets the file's
// bytes and goes on.
std::string Mend(const std::string& content, DocumentKind kind = DocumentKind::Drawing) {
  ScratchDir scratch;
  WriteFileText(scratch / "content.xml", content);
  const std::vector<RescuedPart> rescued = RescueXmlParts(scratch.wpath(), kind);
  // The folder holds a single damaged part, so a count other than one means the damage was missed
  // or something else was touched.
  EXPECT_EQ(rescued.size(), 1u);
  EXPECT_EQ(FindXmlDamage(FromUtf8(scratch / "content.xml")).state, XmlDamage::State::WellFormed);
  const Bytes bytes = ReadFileBytes(scratch / "content.xml");
  return {bytes.begin(), bytes.end()};
}

class ContentBodyTest : public testing::TestWithParam<BodyCase> {};

TEST_P(ContentBodyTest, AMendedDrawingHasABodyAndAPage) {
  const std::string whole = Drawing("o", "d");
  const std::size_t cut = whole.find(GetParam().cutBefore);
  ASSERT_NE(cut, std::string::npos);
  const std::string mended = Mend(whole.substr(0, cut));
  // Everything up to the last complete markup before the cut survives byte for byte.
  const std::size_t kept = whole.rfind('>', cut - 1) + 1;
  // With the cut at dp1 inside the style tag, the last complete markup is the start tag of
  // automatic-styles. The half-written style tag lies beyond kept, so the mend is free to drop it.
  EXPECT_EQ(mended.substr(0, kept), whole.substr(0, kept));
  pugi::xml_document document;
  ASSERT_TRUE(document.load_string(mended.c_str()));
  std::vector<std::string> pages;
  // An added page may come with the prefix d or draw, so the name attribute is looked up with the
  // prefix of its own element.
  for (const pugi::xpath_node& page : document.select_nodes("//*[local-name()='page']"))
    pages.push_back(page.node().attribute(page.node().name() == std::string("d:page") ? "d:name" : "draw:name").value());
  EXPECT_EQ(pages, GetParam().pages);
  EXPECT_EQ(document.select_nodes("//*[local-name()='body']/*[local-name()='drawing']").size(), 1u);
}

// The cuts move forward through the drawing. The first three come before any page has begun, so
// page1 has to be added; the last two fall inside a page, which then only needs closing and gets
// no page1 beside it.
INSTANTIATE_TEST_SUITE_P(
    Cuts, ContentBodyTest,
    testing::Values(BodyCase{"InTheStyles", "dp1\"", {"page1"}},
                    BodyCase{"RightAfterTheBodyStarts", "<o:drawing>", {"page1"}},
                    BodyCase{"BeforeTheFirstPage", "<d:page d:name=\"one\"", {"page1"}},
                    BodyCase{"InsideTheFirstPage", "<d:frame/></d:page><d:page d:name=\"two\"", {"one"}},
                    BodyCase{"InsideTheSecondPage", "<d:frame/></d:page></o:drawing>", {"one", "two"}}),
    [](const testing::TestParamInfo<BodyCase>& info) { return std::string(info.param.name); });

TEST(ContentBody, TheAddedPageIsTheEmptyDrawingsPage) {
  const BuiltinResource* content = FindBuiltinResource(kDefaultContentResourceId);
  ASSERT_NE(content, nullptr);
  const std::string defaults(reinterpret_cast<const char*>(content->data), content->size);
  const std::string whole = Drawing("office", "draw");
  // Cutting before the body means that body, drawing and page all have to come from the mend.
  const std::string mended = Mend(whole.substr(0, whole.find("<office:body>")));
  // Leaves out the element's start, so the mended text is compared by the page's attributes, while
  // the built-in document is searched for the full tag. The attribute prefix matches because this
  // drawing is built with draw.
  const std::string page = "draw:name=\"page1\" draw:style-name=\"dp1\" draw:master-page-name=\"Default\"/>";
  EXPECT_NE(defaults.find("<draw:page " + page), std::string::npos);
  EXPECT_NE(mended.find(page), std::string::npos);
}

}  // namespace

namespace {

// A document of each kind, cut at a place its body would begin or inside it: the mend adds the empty
// body of that kind, and the element a cut body already began decides its own unit.
struct KindCase {
  const char* name;
  // The kind handed to the rescue. It matters when the cut text has no body element of its own;
  // EmptySpreadsheetElement passes Drawing and must still end up a spreadsheet.
  DocumentKind kind;
  std::string content;  // already cut
  const char* expectedUnit;  // XPath, by local names, that the mended document must hold
};

// Ends with automatic-styles still open, so it serves both as a text cut before its body and as
// the start of longer cases, which close that element themselves. It is built from kOfficeNs and
// so must stay below it.
const std::string kRoot = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<o:document-content xmlns:o=\"" + kOfficeNs +
                          "\" o:version=\"1.3\"><o:automatic-styles>";

class ContentBodyKindTest : public testing::TestWithParam<KindCase> {};

TEST_P(ContentBodyKindTest, AMendedDocumentHasTheBodyOfItsKind) {
  const std::string mended = Mend(GetParam().content, GetParam().kind);
  pugi::xml_document document;
  ASSERT_TRUE(document.load_string(mended.c_str())) << mended;
  EXPECT_EQ(document.select_nodes(GetParam().expectedUnit).size(), 1u) << mended;
  // Counts the child elements of the body whatever their names, so a second unit added next to the
  // one already begun would fail here even if the expected one is present.
  EXPECT_EQ(document.select_nodes("//*[local-name()='body']/*").size(), 1u) << mended;
}

// The first four cases share one input and differ only in the kind, so the kind alone explains
// their different bodies. In the last one the predicate counts only the paragraph whose text is
// Kept; the one cut after Cu does not enter the count.
INSTANTIATE_TEST_SUITE_P(
    Kinds, ContentBodyKindTest,
    testing::Values(
        KindCase{"TextBeforeItsBody", DocumentKind::Text, kRoot,
                 "/*/*[local-name()='body']/*[local-name()='text']/*[local-name()='p']"},
        KindCase{"SpreadsheetBeforeItsBody", DocumentKind::Spreadsheet, kRoot,
                 "//*[local-name()='spreadsheet']/*[local-name()='table']/*[local-name()='table-row']"},
        KindCase{"PresentationBeforeItsBody", DocumentKind::Presentation, kRoot,
                 "/*/*[local-name()='body']/*[local-name()='presentation']/*[local-name()='page']"},
        KindCase{"DrawingBeforeItsBody", DocumentKind::Drawing, kRoot,
                 "/*/*[local-name()='body']/*[local-name()='drawing']/*[local-name()='page']"},
        KindCase{"EmptySpreadsheetElement", DocumentKind::Drawing,
                 kRoot + "</o:automatic-styles><o:body><o:spreadsheet><t:named-expressions xmlns:t=\"x\"/>",
                 "//*[local-name()='spreadsheet']/*[local-name()='table']"},
        KindCase{"TextWithoutAParagraph", DocumentKind::Text,
                 kRoot + "</o:automatic-styles><o:body><o:text><o:forms/>", "//*[local-name()='text']/*[local-name()='p']"},
        KindCase{"TextWithAParagraphGetsNoOther", DocumentKind::Text,
                 kRoot + "</o:automatic-styles><o:body><o:text><p:p xmlns:p=\"urn:oasis:names:tc:opendocument:xmlns:"
                         "text:1.0\">Kept</p:p><p:p xmlns:p=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\">Cu",
                 "//*[local-name()='text']/*[local-name()='p' and .='Kept']"}),
    [](const testing::TestParamInfo<KindCase>& info) { return std::string(info.param.name); });

}  // namespace
