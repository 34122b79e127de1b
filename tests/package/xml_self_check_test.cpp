// The check a rescued part passes before it is written: well-formed with every prefix declared, known
// names only, each where it may stand, nothing too deep. What the document's intact part showed
// counts as its own.

#include <gtest/gtest.h>

#include <string>

#include "archive/wide_text.h"
#include "package/file_io.h"
#include "package/xml/xml_self_check.h"
#include "support/test_support.h"

namespace {

// Runs small OpenDocument parts through PassesRescueCheck and compares the verdict with the one
// each case expects. A case's page content is wrapped by Part, written to a scratch file and
// judged through an open descriptor. Beside it goes a DocumentVocabulary, empty unless the case
// says the intact part had already shown the unusual usage. Several cases come in pairs that
// differ in one thing only, so a changed verdict points at one rule.
constexpr std::string_view kOffice = "urn:oasis:names:tc:opendocument:xmlns:office:1.0";
constexpr std::string_view kDraw = "urn:oasis:names:tc:opendocument:xmlns:drawing:1.0";
constexpr std::string_view kText = "urn:oasis:names:tc:opendocument:xmlns:text:1.0";
constexpr std::string_view kLoext = "urn:org:documentfoundation:names:experimental:office:xmlns:loext:1.0";

// Declares all four prefixes on the root, so a case fails for its page content and not for a
// missing declaration; only foo: stays undeclared. The wrapper itself puts four open elements
// around that content.
std::string Part(const std::string& page) {
  return "<office:document-content xmlns:office=\"" + std::string(kOffice) + "\" xmlns:draw=\"" + std::string(kDraw) +
         "\" xmlns:text=\"" + std::string(kText) + "\" xmlns:loext=\"" + std::string(kLoext) +
         "\"><office:body><office:drawing><draw:page>" + page +
         "</draw:page></office:drawing></office:body></office:document-content>";
}

// Opens all groups before closing any, so each sits inside the one before. With the four elements
// of Part, 124 groups reach depth 128, which passes, and 125 reach 129, which does not.
std::string Nested(int groups) {
  std::string text;
  for (int i = 0; i < groups; ++i) text += "<draw:g>";
  for (int i = 0; i < groups; ++i) text += "</draw:g>";
  return text;
}

struct CheckCase {
  const char* name;
  std::string part;
  bool intactHadShapeInParagraph;  // the intact part showed draw:rect in text:p and used loext:graphic
  bool passes;
};

class SelfCheckTest : public testing::TestWithParam<CheckCase> {};

TEST_P(SelfCheckTest, JudgesTheRescuedPart) {
  const CheckCase& c = GetParam();
  ScratchDir scratch;
  WriteFileText(scratch / "part.xml", c.part);
  DocumentVocabulary intact;
  // Without these notes the vocabulary stays empty, and the same draw:rect in text:p or
  // loext:graphic in a page must be refused.
  if (c.intactHadShapeInParagraph) {
    intact.Note({kText, "p"}, {kDraw, "rect"}, true);
    intact.Note({kDraw, "page"}, {kLoext, "graphic"}, true);
  }
  // Held in a named variable because the check gets only the raw descriptor, which must stay open
  // during the call.
  const UniqueFd file = OpenForReading(FromUtf8(scratch / "part.xml"));
  ASSERT_TRUE(file.valid());
  EXPECT_EQ(PassesRescueCheck(file.get(), intact), c.passes);
}

INSTANTIATE_TEST_SUITE_P(
    RescuedParts, SelfCheckTest,
    testing::Values(
        CheckCase{"ShapesInAPage", Part("<draw:rect/><draw:frame><draw:text-box><text:p>A</text:p></draw:text-box></draw:frame>"),
                  false, true},
        CheckCase{"ShapeInAParagraph", Part("<draw:frame><draw:text-box><text:p><draw:rect/></text:p></draw:text-box></draw:frame>"),
                  false, false},
        CheckCase{"ShapeInAParagraphTheDocumentHad",
                  Part("<draw:frame><draw:text-box><text:p><draw:rect/></text:p></draw:text-box></draw:frame>"), true, true},
        CheckCase{"ParagraphInAPage", Part("<text:p>A</text:p>"), false, false},
        CheckCase{"UnknownNameUnderAnOpenDocumentPrefix", Part("<draw:recrect/>"), false, false},
        CheckCase{"ExtensionNameTheDocumentUsed", Part("<loext:graphic/>"), true, true},
        CheckCase{"ExtensionNameTheDocumentDidNotUse", Part("<loext:graphic/>"), false, false},
        CheckCase{"UndeclaredPrefix", Part("<foo:bar/>"), false, false},
        CheckCase{"DeepestWritten", Part(Nested(124)), false, true},
        CheckCase{"DeeperThanWritten", Part(Nested(125)), false, false}),
    [](const testing::TestParamInfo<CheckCase>& info) { return std::string(info.param.name); });

}  // namespace
