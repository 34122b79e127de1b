// A real drawing whose content.xml was damaged where no bit restoration can undo it, repaired and saved
// by odrevo-cli: each case names what must survive and what must not; in every saved content.xml no
// shape stands inside a paragraph or a span, nothing unknown or undeclared stays and nothing nests
// deeper than LibreOffice takes in good time; and LibreOffice opens every saved drawing (all in one
// run of it, since each start costs seconds; skipped where it is not installed).

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <functional>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "repack/repack_test_support.h"
#include "salvage/zip_builder.h"

namespace {

const std::string kCli = ODREVO_CLI_PATH;
constexpr std::size_t kDeepestWritten = 128;

// shapes_text.odg's content.xml.
std::string IntactContent() {
  for (const test_zip::ParsedEntry& e : test_zip::ParseZip(ReadFileBytes(DataPath("shapes_text.odg"))).entries) {
    Bytes data;
    if (e.central.name == "content.xml" && test_zip::UnpackEntry(e, data)) return {data.begin(), data.end()};
  }
  return {};
}

// shapes_text.odg with `content` as its content.xml.
Bytes DrawingWith(const std::string& content) {
  ZipBuilder zip;
  for (const test_zip::ParsedEntry& e : test_zip::ParseZip(ReadFileBytes(DataPath("shapes_text.odg"))).entries) {
    Bytes data;
    if (e.central.name.back() == '/' || !test_zip::UnpackEntry(e, data)) continue;
    if (e.central.name == "mimetype")
      zip.Stored(e.central.name, data);
    else
      zip.Deflated(e.central.name, e.central.name == "content.xml" ? BytesOf(content) : data);
  }
  return zip.bytes();
}

// Replaces the first `from` in `text` with `to`.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// Replaces every `from` in `text` with `to`.
std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

const std::string kRect =
    "<draw:rect draw:style-name=\"gr1\" draw:layer=\"layout\" svg:width=\"2cm\" svg:height=\"1cm\" svg:x=\"3cm\" "
    "svg:y=\"3cm\"><text:p>Inner</text:p></draw:rect>";

// A rectangle with text, in the n-th place of a grid on the page.
std::string GridRect(int n) {
  return "<draw:rect draw:style-name=\"gr1\" draw:layer=\"layout\" svg:width=\"1cm\" svg:height=\"1cm\" svg:x=\"" +
         std::to_string(n % 18) + "cm\" svg:y=\"" + std::to_string(n / 18 % 27) + "cm\"><text:p>R" + std::to_string(n) +
         "</text:p></draw:rect>";
}

std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t count = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++count;
  return count;
}

struct ShapesCase {
  const char* name;
  std::function<std::string(const std::string&)> damage;
  std::vector<std::string> survives;
  std::vector<std::string> lost;
  std::size_t rects = 0;  // draw:rect elements the saved part holds at least
  bool opened = true;     // false: LibreOffice alone takes many minutes on it (a page of 200,000 shapes)
};

const ShapesCase kCases[] = {
    {"ZeroedStretchInATextBox",
     [](const std::string& c) { return Replace(c, "text only</text:span></text:p><text:p>Plain", std::string(44, '\0')); },
     {"Rectangle with text", "Ellipse", "Shapes and ", "ASCII paragraph.", "Straße"}, {std::string(1, '\0')}},
    {"CutOutStretchInATextBox", [](const std::string& c) { return Replace(c, "only</text:span></text:p><text:p>Pla", ""); },
     {"Rectangle with text", "Ellipse", "Shapes and text", "Straße"}, {}},
    // A resync lands inside a paragraph, where a shape's start tag follows: the shape must not stay in it.
    {"ShapeStartTagGarbledInsideAParagraph",
     [](const std::string& c) {
       return Replace(c, "<text:p>Plain ASCII paragraph.</text:p>",
                      "<text:p>Plain<\x01 <text:span>ASCII " + kRect + " para</text:span>graph.</text:p>");
     },
     {"Rectangle with text", "Ellipse", "Shapes and text only", "Plain", "Inner", " para", "graph.", "Straße"},
     {"\x01"}},
    {"GarbledNameUnderADeclaredPrefix",
     [](const std::string& c) {
       std::string damaged = Replace(c, "<draw:rect draw:style-name=\"gr1\"", "\x01<<draw:rect draw:style-name=\"gr1\"");
       damaged = Replace(damaged, "<draw:ellipse ", "<draw:recrect ");
       return Replace(damaged, "</draw:ellipse>", "</draw:recrect>");
     },
     {"Rectangle with text", "Ellipse", "Plain ASCII paragraph.", "draw:polyline"}, {"recrect"}},
    {"GarbageAfterEveryShape",
     [](const std::string& c) {
       std::string damaged = c;
       for (const char* shape : {"rect", "ellipse", "line", "polygon", "polyline", "frame"})
         damaged = ReplaceAll(damaged, "</draw:" + std::string(shape) + ">",
                              "</draw:" + std::string(shape) + ">\x02\x03<garbage & <<");
       return damaged;
     },
     {"Rectangle with text", "Ellipse", "<draw:line ", "<draw:polygon ", "<draw:polyline ", "Plain ASCII paragraph."},
     {"garbage"}},
    // The rest of the paragraph and the paragraphs after it stay in the text box, not lost with it.
    {"ShapeResumedInsideATextBoxParagraph",
     [](const std::string& c) {
       return Replace(c, "<text:p>Plain ASCII paragraph.</text:p>", "<text:p>Plain<\x01 " + kRect + " ASCII paragraph.</text:p>");
     },
     {"Rectangle with text", "Ellipse", "Shapes and text only", "Plain", "Inner", " ASCII paragraph.", "Straße"},
     {"\x01"}},
    // The zeroed bytes are dropped like a writer's stray control characters, but what follows them is
    // read as after damage: the shape that follows does not stay in the paragraph.
    {"ZeroedStretchBeforeAShapeInsideAParagraph",
     [](const std::string& c) {
       return Replace(c, "<text:p>Plain ASCII paragraph.</text:p>",
                      "<text:p>Plain " + std::string(64, '\0') + "me>" + kRect + " ASCII paragraph.</text:p>");
     },
     {"Rectangle with text", "Ellipse", "Plain", "Inner", " ASCII paragraph.", "Straße"},
     {std::string(1, '\0')}},
    {"EmptyShapeResumedInsideAParagraph",
     [](const std::string& c) {
       return Replace(c, "<text:p>Plain ASCII paragraph.</text:p>",
                      "<text:p>Plain<\x01 <draw:line draw:layer=\"layout\" svg:x1=\"1cm\" svg:y1=\"1cm\" svg:x2=\"2cm\" "
                      "svg:y2=\"2cm\"/> ASCII paragraph.</text:p>");
     },
     {"Rectangle with text", "Ellipse", "Plain", "svg:x2=\"2cm\"", " ASCII paragraph.", "Straße"},
     {"\x01"}},
    {"GarbageAfterEachOf200000ShapesOfAPage",
     [](const std::string& c) {
       std::string shapes;
       for (int n = 0; n < 200000; ++n) shapes += GridRect(n) + "\x02\x03<garbage & <<";
       return Replace(c, "</draw:page>", shapes + "</draw:page>");
     },
     {">R0<", ">R199999<", "Plain ASCII paragraph."},
     {"garbage"},
     200001,
     false},
    {"ForeignElementInASpan",
     [](const std::string& c) { return Replace(c, "Shapes and text only", "Shapes <foo:bar foo:x=\"1\">and</foo:bar> text only"); },
     {"Shapes and text only", "Plain ASCII paragraph.", "Straße"}, {"foo:"}},
    {"HundredThousandUnclosedGroups",
     [](const std::string& c) {
       std::string groups;
       for (int i = 0; i < 100000; ++i) groups += "<draw:g>";
       return Replace(c, "</draw:page>", groups + kRect + "</draw:page>");
     },
     {"Rectangle with text", "Ellipse", "Plain ASCII paragraph.", "Straße", ">Inner<"}, {}},
    // Every shape in the groups stays a shape; the groups beyond the bound lose their tags.
    {"MillionUnclosedGroups",
     [](const std::string& c) {
       std::string groups;
       for (int i = 1; i <= 1000000; ++i) groups += i % 100000 == 0 ? "<draw:g>" + GridRect(i) : "<draw:g>";
       return Replace(c, "</draw:page>", groups + GridRect(1) + "</draw:page>");
     },
     {"Rectangle with text", "Ellipse", "Plain ASCII paragraph.", "Straße", ">R100000<", ">R1000000<", ">R1<"},
     {},
     12},
};

std::string Saved(const ScratchDir& scratch, const ShapesCase& c) {
  return scratch / ("out/ODREP_" + std::string(c.name) + ".odg");
}

// Writes every case's damaged drawing into `scratch` and repairs them all with one odrevo-cli run.
void RepairAll(const ScratchDir& scratch, const std::vector<ShapesCase>& cases) {
  std::filesystem::create_directories(scratch / "out");
  const std::string intact = IntactContent();
  ASSERT_FALSE(intact.empty());
  std::vector<std::string> command{kCli, "-d", scratch / "out"};
  for (const ShapesCase& c : cases) {
    command.push_back(scratch / (std::string(c.name) + ".odg"));
    WriteFileBytes(command.back(), DrawingWith(c.damage(intact)));
  }
  std::string log;
  EXPECT_EQ(RunProgram(command, &log), 0) << log;
}

bool IsShape(std::string_view name) {
  for (std::string_view shape : {"draw:rect", "draw:ellipse", "draw:line", "draw:polygon", "draw:polyline",
                                 "draw:frame", "draw:g", "draw:custom-shape", "draw:path", "draw:circle"})
    if (name == shape) return true;
  return false;
}

// No shape inside a paragraph or a span, no element deeper than the bound.
void CheckStructure(const pugi::xml_node& node, std::size_t depth, bool inText) {
  for (const pugi::xml_node& child : node.children()) {
    if (child.type() != pugi::node_element) continue;
    const std::string_view name = child.name();
    EXPECT_FALSE(inText && IsShape(name)) << name << " inside a paragraph";
    ASSERT_LE(depth + 1, kDeepestWritten) << name;
    CheckStructure(child, depth + 1, inText || name.starts_with("text:"));
  }
}

class RescuedShapesTest : public testing::TestWithParam<ShapesCase> {};

TEST_P(RescuedShapesTest, KeepsWhatItCanWhereLibreOfficeTakesIt) {
  const ShapesCase& c = GetParam();
  ScratchDir scratch;
  RepairAll(scratch, {c});
  const ZipListing saved = ReadZip(Saved(scratch, c));
  ASSERT_TRUE(saved.valid);
  std::string content;
  for (const ZipItem& item : saved.items)
    if (item.name == "content.xml") content = item.data;
  pugi::xml_document document;
  ASSERT_TRUE(document.load_string(content.c_str())) << content.substr(0, 4000);
  CheckStructure(document, 0, false);
  for (const std::string& kept : c.survives) EXPECT_NE(content.find(kept), std::string::npos) << kept;
  for (const std::string& gone : c.lost) EXPECT_EQ(content.find(gone), std::string::npos) << gone;
  EXPECT_GE(Count(content, "<draw:rect "), c.rects);
}

INSTANTIATE_TEST_SUITE_P(DamagedContent, RescuedShapesTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<ShapesCase>& info) { return std::string(info.param.name); });

// LibreOffice's word on every case at once.
TEST(RescuedShapes, LibreOfficeOpensEverySavedDrawing) {
  if (!HaveProgram("soffice") || !HaveProgram("timeout"))
    GTEST_SKIP() << "LibreOffice (soffice) is not installed: the open check is skipped";
  ScratchDir scratch;
  std::vector<ShapesCase> cases;
  std::copy_if(std::begin(kCases), std::end(kCases), std::back_inserter(cases), [](const ShapesCase& c) { return c.opened; });
  RepairAll(scratch, cases);
  std::vector<std::string> convert{"timeout", "300", "soffice", "-env:UserInstallation=file://" + (scratch / "lo"),
                                   "--headless", "--convert-to", "pdf", "--outdir", scratch / "pdf"};
  for (const ShapesCase& c : cases) convert.push_back(Saved(scratch, c));
  std::string output;
  RunProgram(convert, &output);
  for (const ShapesCase& c : cases)
    EXPECT_TRUE(FileExists(scratch / ("pdf/ODREP_" + std::string(c.name) + ".pdf")))
        << c.name << ": LibreOffice did not open the saved drawing\n" << output;
}

}  // namespace
