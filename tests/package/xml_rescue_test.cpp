// The XML rescue on parts cut or garbled at known places where nothing after the damage can be kept:
// what survives is the text before the damage, byte for byte, closed so that it is well-formed again.
// (What follows the damage is kept where it can be: xml_resync_test.cpp.)

#include "package/xml/xml_rescue.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "archive/wide_text.h"
#include "package/xml/xml_damage.h"
#include "support/test_support.h"

namespace {

const std::string kRoot = "<r:root xmlns:r=\"urn:r\">";

struct MendCase {
  const char* name;
  std::string damaged;
  std::string mended;  // empty: the part is removed (nothing before the damage is worth keeping)
};

std::string ReadText(const std::string& path) {
  const Bytes bytes = ReadFileBytes(path);
  return {bytes.begin(), bytes.end()};
}

bool WellFormed(const std::string& path) {
  return FindXmlDamage(FromUtf8(path)).state == XmlDamage::State::WellFormed;
}

class XmlMendTest : public testing::TestWithParam<MendCase> {};

TEST_P(XmlMendTest, KeepsWhatCameBeforeTheDamageAndClosesIt) {
  const MendCase& c = GetParam();
  ScratchDir scratch;
  const std::string part = scratch / "Object 1/styles.xml";
  std::filesystem::create_directories(scratch / "Object 1");
  WriteFileText(part, c.damaged);
  const std::vector<RescuedPart> rescued = RescueXmlParts(scratch.wpath());
  ASSERT_EQ(rescued.size(), 1u);
  EXPECT_EQ(rescued[0].part, "Object 1/styles.xml");
  EXPECT_FALSE(rescued[0].reason.empty());
  if (c.mended.empty()) {
    EXPECT_EQ(rescued[0].outcome, RescuedPart::Outcome::Removed);
    EXPECT_FALSE(FileExists(part));
    return;
  }
  EXPECT_EQ(rescued[0].outcome, RescuedPart::Outcome::Mended);
  EXPECT_EQ(ReadText(part), c.mended);
  EXPECT_TRUE(WellFormed(part));
  EXPECT_TRUE(RescueXmlParts(scratch.wpath()).empty()) << "a mended part is left alone the next time";
}

INSTANTIATE_TEST_SUITE_P(
    CutPositions, XmlMendTest,
    testing::Values(
        MendCase{"InsideAStartTag", kRoot + "<r:a k=\"v\">text</r:a><r:b kk", kRoot + "<r:a k=\"v\">text</r:a></r:root>"},
        MendCase{"InsideAnAttributeValue", kRoot + "<r:a><r:b k=\"va", kRoot + "<r:a></r:a></r:root>"},
        MendCase{"InsideText", kRoot + "<r:a>some te", kRoot + "<r:a>some te</r:a></r:root>"},
        MendCase{"InsideAComment", kRoot + "<r:a>x</r:a><!-- half a comm", kRoot + "<r:a>x</r:a></r:root>"},
        MendCase{"InsideACdataSection", kRoot + "<r:a><![CDATA[a<b&c", kRoot + "<r:a><![CDATA[a<b&c]]></r:a></r:root>"},
        MendCase{"RightAfterTheRootStartTag", "<?xml version=\"1.0\"?>\n" + kRoot + "<\x01r:a/>",
                 "<?xml version=\"1.0\"?>\n" + kRoot + "</r:root>"},
        MendCase{"BeforeTheRoot", "<?xml version=\"1.0\"?>\n<r:ro", ""},
        MendCase{"GarbageInsteadOfXml", std::string("\x89PNG\r\n\x1a\n", 8) + std::string(100, '\x07'), ""},
        MendCase{"EntitiesAndNamespaces",
                 "<root xmlns=\"urn:d\" xmlns:p=\"urn:p\"><p:x p:a=\"&amp;&#65;\">&lt;&#x42;&gt; &amp; caf\xC3\xA9<p:y/>"
                 "tail &amp;<p:z p:q=\"&",
                 "<root xmlns=\"urn:d\" xmlns:p=\"urn:p\"><p:x p:a=\"&amp;&#65;\">&lt;&#x42;&gt; &amp; caf\xC3\xA9<p:y/>"
                 "tail &amp;</p:x></root>"},
        // What a flipped bit does inside a deflate stream: a wrong end tag, an unbound prefix, bytes that
        // are no UTF-8.
        MendCase{"MismatchedEndTag", kRoot + "<r:a>x</r:b><r:c/></r:root>", kRoot + "<r:a>x</r:a></r:root>"},
        MendCase{"UnboundPrefix", kRoot + "<r:a/><q:a/></r:root>", kRoot + "<r:a/></r:root>"},
        // Bytes that are no UTF-8 are dropped where they stand; the text goes on.
        MendCase{"InvalidUtf8InText", kRoot + "<r:a>ab\xFF\xFE" "cd</r:a></r:root>", kRoot + "<r:a>abcd</r:a></r:root>"},
        MendCase{"JunkAfterTheRoot", kRoot + "</r:root>\n<!-- c -->junk", kRoot + "</r:root>\n<!-- c -->"}),
    [](const testing::TestParamInfo<MendCase>& info) { return std::string(info.param.name); });

TEST(XmlRescue, WellFormedAndEmptyPartsAndOtherFilesAreLeftAlone) {
  ScratchDir scratch;
  const std::string whole = "<?xml version=\"1.0\"?>\n<!-- c -->" + kRoot + "<r:a>&amp;</r:a></r:root>\n\n";
  WriteFileText(scratch / "meta.xml", whole);
  std::filesystem::create_directories(scratch / "Configurations2/accelerator");
  WriteFileText(scratch / "Configurations2/accelerator/current.xml", "");
  WriteFileText(scratch / "notes.txt", "<unclosed");
  EXPECT_TRUE(RescueXmlParts(scratch.wpath()).empty());
  EXPECT_EQ(ReadText(scratch / "meta.xml"), whole);
  EXPECT_EQ(ReadText(scratch / "notes.txt"), "<unclosed");
  EXPECT_TRUE(FileExists(scratch / "Configurations2/accelerator/current.xml"));
}

// Only content.xml must be a drawing: there a root of any other name or namespace is as good as lost.
TEST(XmlRescue, AContentWhoseRootIsNoDrawingIsRemoved) {
  ScratchDir scratch;
  const std::string other = kRoot + "<r:a/></r:root>";
  WriteFileText(scratch / "content.xml", other);
  WriteFileText(scratch / "styles.xml", other);
  const std::vector<RescuedPart> rescued = RescueXmlParts(scratch.wpath());
  ASSERT_EQ(rescued.size(), 1u);
  EXPECT_EQ(rescued[0].part, "content.xml");
  EXPECT_EQ(rescued[0].outcome, RescuedPart::Outcome::Removed);
  EXPECT_FALSE(FileExists(scratch / "content.xml"));
  EXPECT_EQ(ReadText(scratch / "styles.xml"), other);
}

// The package step writes a manifest anew when nothing of it can be read; the rescue leaves that to it.
TEST(XmlRescue, AManifestWithNothingToKeepIsLeftToThePackageStep) {
  ScratchDir scratch;
  std::filesystem::create_directories(scratch / "META-INF");
  WriteFileText(scratch / "META-INF/manifest.xml", "\x01garbage");
  EXPECT_TRUE(RescueXmlParts(scratch.wpath()).empty());
  EXPECT_EQ(ReadText(scratch / "META-INF/manifest.xml"), "\x01garbage");
}

TEST(XmlRescue, XmlPartNamesInAnyCase) {
  for (const char* name : {"content.xml", "Object 1/styles.XML", "a.Xml"}) EXPECT_TRUE(IsXmlPartName(name)) << name;
  for (const char* name : {"xml", "content.xml.bak", "Pictures/a.png", ".xm"}) EXPECT_FALSE(IsXmlPartName(name)) << name;
}

// Memory stays bounded: nesting deeper than any drawing counts as damage at that depth.
TEST(XmlRescue, HostileNestingIsCutWhereItGoesTooDeep) {
  ScratchDir scratch;
  std::string deep = kRoot;
  for (int i = 0; i < 20000; ++i) deep += "<r:a>";
  WriteFileText(scratch / "styles.xml", deep);
  const std::vector<RescuedPart> rescued = RescueXmlParts(scratch.wpath());
  ASSERT_EQ(rescued.size(), 1u);
  EXPECT_EQ(rescued[0].outcome, RescuedPart::Outcome::Mended);
  EXPECT_TRUE(WellFormed(scratch / "styles.xml"));
}

}  // namespace
