// The XML rescue keeps what follows the damage: faults a writing program makes are mended in place,
// damage from a flipped bit is skipped up to the next place where the drawing goes on. Each case names
// what must survive and what must not; every result must pass expat with namespaces.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "archive/wide_text.h"
#include "package/xml/xml_damage.h"
#include "package/xml/xml_rescue.h"
#include "support/test_support.h"

namespace {

const std::string kOfficeNs = "urn:oasis:names:tc:opendocument:xmlns:office:1.0";
const std::string kDrawNs = "urn:oasis:names:tc:opendocument:xmlns:drawing:1.0";

std::string Frame(const std::string& x, const std::string& text) {
  return "<draw:frame svg:x=\"" + x + "\"><draw:text-box><text:p>" + text + "</text:p></draw:text-box></draw:frame>";
}

std::string Page(const std::string& name, const std::string& frames) {
  return "<draw:page draw:name=\"" + name + "\">" + frames + "</draw:page>";
}

// A drawing of three pages in the shape LibreOffice writes.
std::string Drawing() {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document-content xmlns:office=\"" + kOfficeNs +
         "\" xmlns:draw=\"" + kDrawNs +
         "\" xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
         "xmlns:svg=\"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0\" office:version=\"1.3\">"
         "<office:scripts/><office:body><office:drawing>" +
         Page("p1", Frame("1cm", "Alpha words here") + Frame("2cm", "Bravo")) +
         Page("p2", Frame("3cm", "Charlie") + Frame("4cm", "Echo")) + Page("p3", Frame("5cm", "Delta")) +
         "</office:drawing></office:body></office:document-content>";
}

struct ResyncCase {
  const char* name;
  std::vector<std::pair<std::string, std::string>> damage;  // each first occurrence of .first becomes .second
  std::vector<std::string> survives;
  std::vector<std::string> lost;
  bool resynced;  // false: mended in place only
};

std::string Damaged(const ResyncCase& c) {
  std::string text = Drawing();
  for (const auto& [from, to] : c.damage) {
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
  }
  return text;
}

std::string ReadText(const std::string& path) {
  const Bytes bytes = ReadFileBytes(path);
  return {bytes.begin(), bytes.end()};
}

class XmlResyncTest : public testing::TestWithParam<ResyncCase> {};

TEST_P(XmlResyncTest, KeepsWhatFollowsTheDamage) {
  const ResyncCase& c = GetParam();
  ScratchDir scratch;
  WriteFileText(scratch / "content.xml", Damaged(c));
  const std::vector<RescuedPart> rescued = RescueXmlParts(scratch.wpath());
  ASSERT_EQ(rescued.size(), 1u);
  EXPECT_EQ(rescued[0].outcome, RescuedPart::Outcome::Mended);
  EXPECT_FALSE(rescued[0].reason.empty());
  EXPECT_EQ(rescued[0].resyncs > 0, c.resynced) << rescued[0].resyncs;
  if (!c.resynced) {
    EXPECT_GT(rescued[0].localMends, 0u);
  }
  const std::string mended = ReadText(scratch / "content.xml");
  EXPECT_EQ(FindXmlDamage(FromUtf8(scratch / "content.xml")).state, XmlDamage::State::WellFormed) << mended;
  for (const std::string& kept : c.survives) EXPECT_NE(mended.find(kept), std::string::npos) << kept << "\n" << mended;
  for (const std::string& gone : c.lost) EXPECT_EQ(mended.find(gone), std::string::npos) << gone << "\n" << mended;
  EXPECT_TRUE(RescueXmlParts(scratch.wpath()).empty()) << "a mended part is left alone the next time";
}

const std::vector<std::string> kAllText{"Alpha words here", "Bravo", "Charlie", "Echo", "Delta"};

INSTANTIATE_TEST_SUITE_P(
    DamagedDrawings, XmlResyncTest,
    testing::Values(
        // Faults a writing program makes, mended in place.
        ResyncCase{"AttributeGivenTwice", {{"svg:x=\"2cm\"", "svg:x=\"2cm\" svg:x=\"9cm\""}},
                   {"<draw:frame svg:x=\"2cm\">", "Bravo", "Delta"}, {"9cm"}, false},
        ResyncCase{"DisallowedCharacterInText", {{"Alpha words", "Al\x01pha wo\xEF\xBF\xBErds"}},
                   kAllText, {"\x01", "\xEF\xBF\xBE"}, false},
        ResyncCase{"DisallowedCharacterInAttribute", {{"draw:name=\"p2\"", "draw:name=\"p\x02" "2\""}},
                   {"draw:name=\"p2\"", "Charlie", "Delta"}, {"\x02"}, false},
        ResyncCase{"BareAmpersandInText", {{"Bravo", "Bravo & Co &nbsp; &#0;"}},
                   {"Bravo &amp; Co &amp;nbsp; &amp;#0;", "Delta"}, {}, false},
        ResyncCase{"BareAmpersandInAttribute", {{"draw:name=\"p2\"", "draw:name=\"p&2\""}},
                   {"draw:name=\"p&amp;2\"", "Charlie", "Delta"}, {}, false},
        ResyncCase{"LessThanInAttribute", {{"draw:name=\"p2\"", "draw:name=\"p<2\""}},
                   {"draw:name=\"p&lt;2\"", "Charlie", "Delta"}, {}, false},
        // What a flipped bit does: the damaged element's tags are skipped, the rest is kept.
        ResyncCase{"FlippedByteInATagName", {{"<draw:frame svg:x=\"2cm\">", "<drbw:frame svg:x=\"2cm\">"}},
                   {"Alpha words here", "Charlie", "Echo", "Delta", "draw:name=\"p2\""}, {"drbw", "<text:p>Bravo"}, true},
        ResyncCase{"FlippedByteInAnAttribute", {{"draw:name=\"p2\"", "draw:name=#p2\""}},
                   {"Alpha words here", "Bravo", "Delta", "draw:name=\"p3\""}, {"#p2", "Charlie"}, true},
        ResyncCase{"FlippedByteInText", {{"Alpha words here", "Alpha<words here"}},
                   {"Alpha", "Bravo", "Charlie", "Echo", "Delta"}, {"words"}, true},
        ResyncCase{"DuplicatedEndTag", {{"</draw:frame>", "</draw:frame></draw:frame>"}}, kAllText, {}, true},
        ResyncCase{"LostEndTag", {{"Alpha words here</text:p>", "Alpha words here"}}, kAllText, {}, true},
        ResyncCase{"LostStartTagOfAPage", {{"<draw:page draw:name=\"p2\">", "<draw:pa\x9e"}},
                   {"Alpha words here", "Bravo", "Delta"}, {"Charlie"}, true},
        ResyncCase{"GarbageInThePage",
                   {{"<text:p>Charlie</text:p>", "<text:p>Ch\"<a\xFF\x13<</ 'x=\"<\x88\xC3<draw:p \x01>>"}},
                   {"Alpha words here", "Bravo", "Echo", "Delta"}, {"Charlie", "draw:p "}, true},
        // A damaged start tag of a kind already seen goes on where that kind stood, not inside the
        // element the damage happened to be in.
        ResyncCase{"DamagedTagOfAKnownKind",
                   {{"Bravo</text:p></draw:text-box></draw:frame></draw:page><draw:page draw:name=\"p2\">",
                     "Bra<draw:frame \x01"}},
                   {"Bra</text:p>", "Charlie", "Echo", "Delta"}, {"Bra<draw:frame", "<text:p><draw:frame"}, true},
        // The first damage is followed by every later copy of a name garbled the same way, as a back
        // reference copies a flipped byte: such tags must not survive.
        ResyncCase{"DamageRepeatedInLaterCopies",
                   {{"<draw:frame svg:x=\"3cm\">", "<draw:frame svg:x=\"3cm\"\x01>"},
                    {"<draw:frame svg:x=\"4cm\"><draw:text-box><text:p>Echo</text:p></draw:text-box></draw:frame>",
                     "<draw8frame svg:x=\"4cm\"><draw:text-box><text:p>Echo</text:p></draw:text-box></draw8frame>"},
                    {"<draw:frame svg:x=\"5cm\"><draw:text-box><text:p>Delta</text:p></draw:text-box></draw:frame>",
                     "<draw8frame svg:x=\"5cm\"><draw:text-box><text:p>Delta</text:p></draw:text-box></draw8frame>"}},
                   {"Alpha words here", "Bravo", "draw:name=\"p3\""}, {"draw8frame", "Echo", "<text:p>Delta"}, true},
        // After a resync an element keeps its tags only under a known name and where it may stand: a
        // shape never in a paragraph; an unknown element's text stays without its tags.
        ResyncCase{"ShapeAfterDamageInsideAParagraph",
                   {{"Charlie", "Ch<\x01 <draw:rect svg:x=\"9cm\"><text:p>Inner</text:p></draw:rect>arlie"}},
                   {"Alpha words here", "Ch</text:p></draw:text-box></draw:frame><draw:rect svg:x=\"9cm\"><text:p>Inner",
                    "Echo", "Delta"},
                   {"\x01", "<text:p>Ch<draw:rect"}, true},
        ResyncCase{"UnknownNameUnderADeclaredPrefix",
                   {{"<draw:frame svg:x=\"2cm\">", "\x01<<draw:frame svg:x=\"2cm\">"},
                    {"<draw:frame svg:x=\"3cm\"><draw:text-box><text:p>Charlie</text:p></draw:text-box></draw:frame>",
                     "<draw:recrect svg:x=\"3cm\"><draw:text-box><text:p>Charlie</text:p></draw:text-box></draw:recrect>"}},
                   {"Alpha words here", "Bravo", "Charlie", "Echo", "Delta"}, {"recrect", "<text:p>Charlie"}, true},
        // An element under a prefix nothing declares loses its tags, not the rest of the paragraph.
        ResyncCase{"UndeclaredElementInAParagraph", {{"Alpha words here", "Alpha <foo:b foo:x=\"1\">words</foo:b> here"}},
                   {"Alpha words here", "Bravo", "Delta"}, {"foo:"}, false},
        // The root start tag: unreadable, the canonical root stands in; a namespace name one byte off is
        // set right.
        ResyncCase{"DamagedRootStartTag", {{"xmlns:draw=", "xmln\x05:draw="}},
                   {"<office:document-content xmlns:office=\"" + kOfficeNs, "Alpha words here", "Delta"}, {"xmln\x05"},
                   true},
        ResyncCase{"FlippedNamespaceNameInTheRoot", {{":drawing:1.0", ":drawinf:1.0"}},
                   {"xmlns:draw=\"" + kDrawNs + "\"", "Alpha words here", "Delta"}, {"drawinf"}, false}),
    [](const testing::TestParamInfo<ResyncCase>& info) { return std::string(info.param.name); });

// Damage with no place after it where the drawing goes on: the part is cut there, as it always was.
TEST(XmlResync, WithoutAPlaceToGoOnThePartIsCutAtTheDamage) {
  ScratchDir scratch;
  const std::string whole = Drawing();
  const std::size_t cut = whole.find("</draw:text-box></draw:frame></draw:page></office:drawing>");
  WriteFileText(scratch / "content.xml", whole.substr(0, cut) + "<draw:fr\x01\x02 no markup after this");
  const std::vector<RescuedPart> rescued = RescueXmlParts(scratch.wpath());
  ASSERT_EQ(rescued.size(), 1u);
  EXPECT_EQ(rescued[0].resyncs, 0u);
  EXPECT_EQ(ReadText(scratch / "content.xml"),
            whole.substr(0, cut) + "</draw:text-box></draw:frame></draw:page></office:drawing></office:body>"
                                   "</office:document-content>");
}

// A damaged root with nothing after it to stand on leaves content.xml to the default content.
TEST(XmlResync, ADamagedRootWithNothingAfterItIsRemoved) {
  ScratchDir scratch;
  WriteFileText(scratch / "content.xml", "<?xml version=\"1.0\"?>\n<office:document-content xmlns:office=\"" +
                                             kOfficeNs + "\" \x01 garbage <no:markup");
  const std::vector<RescuedPart> rescued = RescueXmlParts(scratch.wpath());
  ASSERT_EQ(rescued.size(), 1u);
  EXPECT_EQ(rescued[0].outcome, RescuedPart::Outcome::Removed);
  EXPECT_FALSE(FileExists(scratch / "content.xml"));
}

// Damage every few hundred bytes over a long part: each place is skipped on its own and every page in
// between survives.
TEST(XmlResync, ManyDamagedPlacesInOnePart) {
  ScratchDir scratch;
  std::string content = Drawing();
  const std::size_t bodyEnd = content.find("</office:drawing>");
  std::string pages;
  for (int i = 0; i < 200; ++i)
    pages += Page("n" + std::to_string(i), Frame("1cm", "Word" + std::to_string(i)) +
                                               (i % 2 ? "<draw:fr\xFF\x01me svg:x=\"2cm\">" : Frame("2cm", "Spare")));
  content.insert(bodyEnd, pages);
  WriteFileText(scratch / "content.xml", content);
  const std::vector<RescuedPart> rescued = RescueXmlParts(scratch.wpath());
  ASSERT_EQ(rescued.size(), 1u);
  EXPECT_EQ(rescued[0].resyncs, 100u);
  const std::string mended = ReadText(scratch / "content.xml");
  EXPECT_EQ(FindXmlDamage(FromUtf8(scratch / "content.xml")).state, XmlDamage::State::WellFormed);
  for (int i = 0; i < 200; ++i) EXPECT_NE(mended.find(">Word" + std::to_string(i) + "<"), std::string::npos) << i;
}

// Garbage after every shape of a page costs only the garbage.
TEST(XmlResync, GarbageAfterEveryShapeCostsOnlyTheGarbage) {
  ScratchDir scratch;
  std::string content = Drawing();
  std::string frames;
  for (int i = 0; i < 2000; ++i) frames += Frame("1cm", "Word" + std::to_string(i)) + "\x02\x03<junk & <<";
  content.insert(content.find("</draw:page>"), frames);
  WriteFileText(scratch / "content.xml", content);
  const std::vector<RescuedPart> rescued = RescueXmlParts(scratch.wpath());
  ASSERT_EQ(rescued.size(), 1u);
  EXPECT_EQ(rescued[0].outcome, RescuedPart::Outcome::Mended);
  const std::string mended = ReadText(scratch / "content.xml");
  EXPECT_EQ(FindXmlDamage(FromUtf8(scratch / "content.xml")).state, XmlDamage::State::WellFormed);
  for (int i = 0; i < 2000; ++i) ASSERT_NE(mended.find(">Word" + std::to_string(i) + "<"), std::string::npos) << i;
  EXPECT_EQ(mended.find("junk"), std::string::npos);
  for (const std::string& text : kAllText) EXPECT_NE(mended.find(text), std::string::npos) << text;
}

// A well-formed part nested deeper than LibreOffice takes in good time is written with the excess
// levels' tags left out and their text kept.
TEST(XmlResync, DeepNestingIsCutDownToTheBoundAndItsTextStays) {
  ScratchDir scratch;
  std::string content = Drawing();
  std::string groups;
  for (int i = 0; i < 1000; ++i) groups += "<draw:g>";
  groups += Frame("1cm", "Deepest");
  for (int i = 0; i < 1000; ++i) groups += "</draw:g>";
  content.insert(content.find("</draw:page>"), groups);
  WriteFileText(scratch / "content.xml", content);
  const std::vector<RescuedPart> rescued = RescueXmlParts(scratch.wpath());
  ASSERT_EQ(rescued.size(), 1u);
  EXPECT_EQ(rescued[0].outcome, RescuedPart::Outcome::Mended);
  const std::string mended = ReadText(scratch / "content.xml");
  EXPECT_EQ(FindXmlDamage(FromUtf8(scratch / "content.xml")).state, XmlDamage::State::WellFormed);
  EXPECT_NE(mended.find("Deepest"), std::string::npos);
  std::size_t groupsWritten = 0;
  for (std::size_t at = mended.find("<draw:g>"); at != std::string::npos; at = mended.find("<draw:g>", at + 1))
    ++groupsWritten;
  // Groups in groups lose their tags a little before the bound, so that what the deepest holds keeps
  // its own: the frame stays a frame.
  EXPECT_LT(groupsWritten, 128u);
  EXPECT_GT(groupsWritten, 80u);
  EXPECT_NE(mended.find(Frame("1cm", "Deepest")), std::string::npos);
  for (const std::string& text : kAllText) EXPECT_NE(mended.find(text), std::string::npos) << text;
}

}  // namespace
