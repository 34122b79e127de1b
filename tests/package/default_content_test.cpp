// The built-in empty drawing and the keep rule: a content.xml of 1881 bytes or more is kept as it is.

#include "package/default_content.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <algorithm>
#include <filesystem>

#include "archive/builtin_resources.h"
#include "archive/wide_text.h"
#include "support/test_support.h"

namespace {

// Checks which content.xml a salvaged folder ends up with, and that the built-in empty documents
// have the expected shape. This helper reads the built-in drawing straight from the resources,
// giving empty bytes if it is not found, and the size tests compare the written file with it. A
// salvaged file is judged by its length, while the tests by document kind parse what was written
// and look for one unit inside the body. The size tests leave the kind argument out and so also
// fix the drawing as the default kind.
Bytes DefaultContent() {
  const BuiltinResource* resource = FindBuiltinResource(kDefaultContentResourceId);
  return resource ? Bytes(resource->data, resource->data + resource->size) : Bytes{};
}

struct ContentCase {
  const char* title;
  std::size_t salvagedSize;  // 0: no content.xml in the damaged file
  bool kept;
};

class DefaultContentTest : public testing::TestWithParam<ContentCase> {};

// The salvaged bytes are all the letter x, which is no XML, so a kept file shows that the rule
// goes by size and not by what the file holds.
TEST_P(DefaultContentTest, KeepsSalvagedContentOf1881BytesOrMore) {
  ScratchDir scratch;
  const std::string folder = scratch / "drawing.odg0";
  std::filesystem::create_directories(folder);
  const Bytes salvaged(GetParam().salvagedSize, 'x');
  // Size 0 writes no file at all, so that case tests a missing content.xml and not an empty one.
  if (!salvaged.empty()) WriteFileBytes(folder + "/content.xml", salvaged);
  // The call reports success both when it writes the default and when it leaves the salvaged file
  // in place.
  EXPECT_TRUE(WriteDefaultContent(FromUtf8(folder)));
  EXPECT_EQ(ReadFileBytes(folder + "/content.xml"), GetParam().kept ? salvaged : DefaultContent());
}

// 1880 and 1881 lie on either side of the limit: the first is replaced, the second is kept.
INSTANTIATE_TEST_SUITE_P(Sizes, DefaultContentTest,
                         testing::Values(ContentCase{"Missing", 0, false}, ContentCase{"Short1880", 1880, false},
                                         ContentCase{"Kept1881", 1881, true}, ContentCase{"Kept5000", 5000, true}),
                         [](const auto& info) { return std::string(info.param.title); });

TEST(DefaultContentDocumentTest, IsAnEmptyDrawingOf1881Bytes) {
  const Bytes content = DefaultContent();
  // Ties the limit to the built-in document: its own length is the smallest size that is kept.
  // Changing that document's length means changing the constant and the sizes in the table above.
  ASSERT_EQ(content.size(), kDefaultContentKeepSize);
  const std::string text(content.begin(), content.end());
  // Searching backwards from position 0 can match only at the very start, so this is a prefix
  // test.
  EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document-content ", 0), 0u);
  // The one line break is the one after the XML declaration, so the rest must stay on a single
  // line.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1);
  EXPECT_NE(text.find("office:version=\"1.1\""), std::string::npos);
  EXPECT_NE(text.find("<draw:page draw:name=\"page1\" draw:style-name=\"dp1\" draw:master-page-name=\"Default\"/>"),
            std::string::npos);
}

}  // namespace

namespace {

struct KindDefault {
  const char* name;
  DocumentKind kind;
  const char* unit;  // XPath by local names below office:body
};

class DefaultContentKindTest : public testing::TestWithParam<KindDefault> {};

TEST_P(DefaultContentKindTest, TheEmptyDocumentOfEachKindHasItsOwnBody) {
  ScratchDir scratch;
  const std::string folder = scratch / "document0";
  std::filesystem::create_directories(folder);
  ASSERT_TRUE(WriteDefaultContent(FromUtf8(folder), GetParam().kind));
  const Bytes written = ReadFileBytes(folder + "/content.xml");
  const std::string text(written.begin(), written.end());
  pugi::xml_document document;
  ASSERT_TRUE(document.load_string(text.c_str())) << text;
  EXPECT_STREQ(document.document_element().name(), "office:document-content");
  // One child of any name under the body, so a document holding the units of two kinds fails even
  // if the wanted one is there.
  EXPECT_EQ(document.select_nodes("/*/*[local-name()='body']/*").size(), 1u) << text;
  EXPECT_EQ(document.select_nodes(GetParam().unit).size(), 1u) << text;
  // The empty document is no keepable salvage: it is never mistaken for a real content.xml.
  EXPECT_LT(written.size(), 2 * kDefaultContentKeepSize);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, DefaultContentKindTest,
    testing::Values(KindDefault{"Text", DocumentKind::Text, "/*/*[local-name()='body']/*[local-name()='text']/*[local-name()='p']"},
                    KindDefault{"Spreadsheet", DocumentKind::Spreadsheet,
                                "/*/*[local-name()='body']/*[local-name()='spreadsheet']/*[local-name()='table']"},
                    KindDefault{"Presentation", DocumentKind::Presentation,
                                "/*/*[local-name()='body']/*[local-name()='presentation']/*[local-name()='page']"},
                    KindDefault{"Drawing", DocumentKind::Drawing,
                                "/*/*[local-name()='body']/*[local-name()='drawing']/*[local-name()='page']"}),
    [](const testing::TestParamInfo<KindDefault>& info) { return std::string(info.param.name); });

TEST(DefaultContentKind, TheDrawingIsTheBuiltInDocumentByteForByte) {
  // The leading colons are needed: inside this namespace the plain name finds the helper without
  // parameters, which hides the function under test.
  const std::string drawing = ::DefaultContent(DocumentKind::Drawing);
  const Bytes resource = DefaultContent();
  EXPECT_EQ(Bytes(drawing.begin(), drawing.end()), resource);
}

}  // namespace
