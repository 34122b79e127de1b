// Streaming start tags out of salvaged XML: namespaces resolved whatever the prefixes, the tags before a
// fault still seen, and no token allowed to grow without bound.

#include "package/xml/xml_stream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "archive/wide_text.h"
#include "support/test_support.h"

namespace {

// Writes each sample document to a scratch file, streams it through ForEachStartTag and compares
// two results: the returned flag and the hrefs collected from image tags on the way. Collected
// hrefs count even when the read fails, which is how the cases show that tags before a fault are
// still delivered. A separate test covers a visitor that ends the read and a file that does not
// exist.
constexpr const char* kDraw = "urn:oasis:names:tc:opendocument:xmlns:drawing:1.0";
constexpr const char* kXlink = "http://www.w3.org/1999/xlink";

struct StreamCase {
  const char* name;
  std::string xml;
  // The expected return value. It is false for the overlong token too, although that XML is sound:
  // its 9 MiB href ends the read, so c.png after it is not seen.
  bool wellFormed;
  std::vector<std::string> hrefs;  // of the draw:image tags seen, in order
};

// Binds the namespaces to d and l instead of the customary draw and xlink, so a tag matches only
// if its prefix is resolved to the URI.
std::string Drawing(const std::string& body) {
  return std::string("<d:root xmlns:d=\"") + kDraw + "\" xmlns:l=\"" + kXlink + "\">" + body + "</d:root>";
}

class XmlStreamTest : public testing::TestWithParam<StreamCase> {};

TEST_P(XmlStreamTest, VisitsTheStartTagsItCanRead) {
  const StreamCase& c = GetParam();
  ScratchDir scratch;
  WriteFileText(scratch / "doc.xml", c.xml);
  std::vector<std::string> hrefs;
  const bool whole = ForEachStartTag(FromUtf8(scratch / "doc.xml"), [&](const XmlStartTag& tag) {
    if (tag.Is(kDraw, "image")) {
      const char* href = tag.Attribute(kXlink, "href");
      // A missing attribute comes back as null, which must not reach std::string; the marker also
      // keeps the image in the list.
      hrefs.push_back(href ? href : "(none)");
    }
    return true;
  });
  EXPECT_EQ(whole, c.wellFormed);
  EXPECT_EQ(hrefs, c.hrefs);
}

INSTANTIATE_TEST_SUITE_P(
    Documents, XmlStreamTest,
    testing::Values(
        StreamCase{"WellFormed", Drawing("<d:image l:href=\"Pictures/a.png\"/><d:image l:href=\"b.jpg\"/>"), true,
                   {"Pictures/a.png", "b.jpg"}},
        StreamCase{"OtherPrefixesAndTheDefaultNamespace",
                   std::string("<image xmlns=\"") + kDraw + "\" xmlns:x=\"" + kXlink + "\" x:href=\"c.png\"/>", true,
                   {"c.png"}},
        StreamCase{"UnprefixedAttributeIsInNoNamespace", Drawing("<d:image href=\"c.png\"/>"), true, {"(none)"}},
        StreamCase{"ElementOfAnotherNamespaceIsNotAnImage",
                   Drawing("<image xmlns=\"urn:other\" xmlns:l2=\"x\" l:href=\"c.png\"/>"), true, {}},
        StreamCase{"CutShortKeepsWhatCameBefore", Drawing("<d:image l:href=\"a.png\"/><d:image l:hr"), false,
                   {"a.png"}},
        // Memory must not follow a token that never seems to end: past 8 MiB the read gives up.
        StreamCase{"OverlongTokenEndsTheRead",
                   Drawing("<d:image l:href=\"a.png\"/><d:image l:href=\"" + std::string(9 << 20, 'x') +
                           "\"/><d:image l:href=\"c.png\"/>"),
                   false, {"a.png"}},
        StreamCase{"NotXmlAtAll", std::string(4096, '\0'), false, {}}),
    [](const testing::TestParamInfo<StreamCase>& info) { return std::string(info.param.name); });

TEST(XmlStream, TheVisitorCanStopTheRead) {
  ScratchDir scratch;
  WriteFileText(scratch / "doc.xml", Drawing("<d:image l:href=\"a.png\"/><d:image l:href=\"b.png\"/>"));
  int seen = 0;
  // The root is the first tag counted (1 < 2, go on) and a.png's image the second (2 < 2 is false,
  // stop), so b.png is not visited. Stopping on request still returns true, unlike the missing
  // file below.
  EXPECT_TRUE(ForEachStartTag(FromUtf8(scratch / "doc.xml"), [&](const XmlStartTag&) { return ++seen < 2; }));
  EXPECT_EQ(seen, 2);
  EXPECT_FALSE(ForEachStartTag(FromUtf8(scratch / "missing.xml"), [](const XmlStartTag&) { return true; }));
}

}  // namespace
