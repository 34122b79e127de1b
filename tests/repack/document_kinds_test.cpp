// Real LibreOffice documents of every kind (a letter, a spreadsheet, a presentation, a letter with a
// chart), damaged where the package describes itself, repaired and saved by odrevo-cli: the saved
// archive names the right type in its mimetype and manifest, holds a body of that kind and lists the
// embedded chart; where LibreOffice is installed it opens each in the right module with the text that
// survived. All outputs go through one LibreOffice run, since each start costs seconds.

#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <map>
#include <memory>
#include <pugixml.hpp>

#include "repack/repack_test_support.h"
#include "salvage/zip_builder.h"

namespace {

const std::string kCli = ODREVO_CLI_PATH;
const std::string kType = "application/vnd.oasis.opendocument.";

struct Document {
  const char* file;
  const char* type;    // after the common prefix
  const char* body;    // the office:body child
  const char* module;  // the PDF's creator
  const char* word;    // a word of its text
};

const Document kLetter{"text_letter.odt", "text", "text", "Writer", "Quince"};
const Document kSheet{"sheet_budget.ods", "spreadsheet", "spreadsheet", "Calc", "Lanterns"};
const Document kSlides{"slides_talk.odp", "presentation", "presentation", "Impress", "Foghorns"};
const Document kChartLetter{"chart_memo.odt", "text", "text", "Writer", "Rainfall"};

// The damaged file's local header for `name` made unreadable: the scan can no longer find the entry.
Bytes Lose(Bytes zip, const std::vector<std::string>& names) {
  for (const test_zip::ParsedEntry& e : test_zip::ParseZip(zip).entries)
    for (const std::string& name : names)
      if (e.central.name == name) zip[e.localHeaderOffset] = 'X';
  return zip;
}

// The document's entries anew with content.xml last, its deflated stream cut where it has given
// everything before office:body but not that.
Bytes CutContentBeforeBody(const Bytes& intact) {
  ZipBuilder zip;
  std::string content;
  for (const test_zip::ParsedEntry& e : test_zip::ParseZip(intact).entries) {
    Bytes data;
    if (e.central.name.back() == '/' || !test_zip::UnpackEntry(e, data)) continue;
    if (e.central.name == "content.xml")
      content.assign(data.begin(), data.end());
    else if (e.central.name == "mimetype")
      zip.Stored(e.central.name, data);
    else
      zip.Deflated(e.central.name, data);
  }
  const std::size_t offset = zip.Deflated("content.xml", BytesOf(content));
  const std::size_t body = content.find("<office:body>");
  Bytes bytes = zip.bytes();
  // The longest prefix of the stream that inflates to less than the text before the body.
  std::size_t keep = 0;
  for (std::size_t count = 1; offset + count <= bytes.size(); ++count) {
    z_stream z{};
    inflateInit2(&z, -15);
    std::string out(content.size() + 1, '\0');
    z.next_in = bytes.data() + offset;
    z.avail_in = static_cast<uInt>(count);
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    inflate(&z, Z_SYNC_FLUSH);
    const std::size_t produced = z.total_out;
    inflateEnd(&z);
    if (produced >= body) break;
    keep = count;
  }
  bytes.resize(offset + keep);
  return bytes;
}

struct Damage {
  const char* title;
  Bytes (*apply)(const Bytes& intact);
  bool textSurvives;
};

const Damage kMimetypeLost{"MimetypeLost", [](const Bytes& z) { return Lose(z, {"mimetype"}); }, true};
const Damage kMimetypeAndManifestLost{
    "MimetypeAndManifestLost", [](const Bytes& z) { return Lose(z, {"mimetype", "META-INF/manifest.xml"}); }, true};
const Damage kManifestLost{"ManifestLost", [](const Bytes& z) { return Lose(z, {"META-INF/manifest.xml"}); }, true};
const Damage kContentLost{"ContentLost", [](const Bytes& z) { return Lose(z, {"content.xml"}); }, false};
const Damage kContentCutBeforeBody{"ContentCutBeforeBody", CutContentBeforeBody, false};

struct KindCase {
  Document document;
  Damage damage;
  std::string Name() const {
    return std::string(document.file).substr(0, std::string(document.file).find('.')) + "_" + damage.title;
  }
  // damaged_<name>_<damage>.<extension>
  std::string DamagedName() const {
    std::string name = document.file;
    return "damaged_" + name.replace(name.find('.'), 1, "_" + std::string(damage.title) + ".");
  }
};

const KindCase kCases[] = {
    {kLetter, kMimetypeLost},      {kLetter, kMimetypeAndManifestLost},      {kLetter, kContentLost},
    {kLetter, kContentCutBeforeBody}, {kSheet, kMimetypeLost},               {kSheet, kMimetypeAndManifestLost},
    {kSheet, kContentLost},        {kSheet, kContentCutBeforeBody},          {kSlides, kMimetypeLost},
    {kSlides, kMimetypeAndManifestLost}, {kSlides, kContentLost},            {kSlides, kContentCutBeforeBody},
    {kChartLetter, kManifestLost}, {kChartLetter, kMimetypeAndManifestLost},
};

// Damages every case's document into `scratch`, and repairs and saves them all with one odrevo-cli
// run into `scratch`/out; the program's log.
std::string RepairAll(const ScratchDir& scratch, const std::vector<KindCase>& cases) {
  std::filesystem::create_directories(scratch / "out");
  std::vector<std::string> command{kCli, "-d", scratch / "out"};
  for (const KindCase& c : cases) {
    WriteFileBytes(scratch / c.DamagedName(), c.damage.apply(ReadFileBytes(DataPath(c.document.file))));
    command.push_back(scratch / c.DamagedName());
  }
  std::string log;
  EXPECT_EQ(RunProgram(command, &log), 0) << log;
  return log;
}

std::string ManifestRootType(const pugi::xml_document& manifest) {
  for (const pugi::xml_node& entry : manifest.document_element().children())
    if (std::string_view(entry.attribute("manifest:full-path").value()) == "/")
      return entry.attribute("manifest:media-type").value();
  return {};
}

class DocumentKindsTest : public testing::TestWithParam<KindCase> {};

TEST_P(DocumentKindsTest, ComesBackAsItsOwnKind) {
  const KindCase& c = GetParam();
  ScratchDir scratch;
  const std::string log = RepairAll(scratch, {c});
  const ZipListing saved = ReadZip(scratch / ("out/ODREP_" + c.DamagedName()));
  ASSERT_TRUE(saved.valid) << log;
  std::map<std::string, std::string> parts;
  for (const ZipItem& item : saved.items) parts[item.name] = item.data;
  const std::string type = kType + c.document.type;
  EXPECT_EQ(parts["mimetype"], type);
  pugi::xml_document manifest, content;
  ASSERT_TRUE(manifest.load_string(parts["META-INF/manifest.xml"].c_str()));
  EXPECT_EQ(ManifestRootType(manifest), type);
  ASSERT_TRUE(content.load_string(parts["content.xml"].c_str()));
  const pugi::xpath_node_set bodies = content.select_nodes("/*/office:body/*");
  ASSERT_EQ(bodies.size(), 1u);
  EXPECT_EQ(std::string(bodies.first().node().name()), std::string("office:") + c.document.body);
  EXPECT_EQ(parts["content.xml"].find(c.document.word) != std::string::npos, c.damage.textSurvives);
  if (std::string_view(c.document.file) == kChartLetter.file) {
    EXPECT_TRUE(parts.count("Object 1/content.xml"));
    EXPECT_TRUE(manifest.select_node("//manifest:file-entry[@manifest:full-path='Object 1/' and "
                                     "@manifest:media-type='application/vnd.oasis.opendocument.chart']"))
        << parts["META-INF/manifest.xml"];
  }
}

INSTANTIATE_TEST_SUITE_P(RealDocuments, DocumentKindsTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<KindCase>& info) { return info.param.Name(); });

// LibreOffice's own word on every case at once (each start of it costs seconds): the module that opened
// the repaired file, as the PDF's creator names it, and the text that survived.
TEST(DocumentKinds, LibreOfficeOpensEachInItsOwnModule) {
  if (!HaveProgram("soffice") || !HaveProgram("timeout") || !HaveProgram("pdfinfo") || !HaveProgram("pdftotext"))
    GTEST_SKIP() << "LibreOffice (soffice) or poppler's tools are not installed: the open check is skipped";
  ScratchDir scratch;
  const std::vector<KindCase> cases(std::begin(kCases), std::end(kCases));
  RepairAll(scratch, cases);
  std::vector<std::string> convert{"timeout", "600", "soffice", "-env:UserInstallation=file://" + (scratch / "lo"),
                                   "--headless", "--convert-to", "pdf", "--outdir", scratch / "pdf"};
  for (const KindCase& c : cases) convert.push_back(scratch / ("out/ODREP_" + c.DamagedName()));
  std::string output;
  RunProgram(convert, &output);
  for (const KindCase& c : cases) {
    SCOPED_TRACE(c.Name());
    std::string name = "ODREP_" + c.DamagedName();
    const std::string pdf = scratch / ("pdf/" + name.replace(name.rfind('.'), std::string::npos, ".pdf"));
    if (!FileExists(pdf)) {
      ADD_FAILURE() << "LibreOffice did not open the repaired " << c.document.file;
      continue;
    }
    std::string info, text;
    RunProgram({"pdfinfo", pdf}, &info);
    const std::size_t creator = info.find("Creator:");
    const std::string creatorLine = creator == std::string::npos ? "" : info.substr(creator, info.find('\n', creator) - creator);
    EXPECT_NE(creatorLine.find(c.document.module), std::string::npos) << info;
    RunProgram({"pdftotext", pdf, "-"}, &text);
    EXPECT_EQ(text.find(c.document.word) != std::string::npos, c.damage.textSurvives) << text;
  }
}

}  // namespace
