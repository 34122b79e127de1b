// Real drawings damaged inside content.xml itself, repaired and saved by odrevo-cli: the saved
// content.xml is well-formed and holds everything that came before the damage, a drawing of many pages
// keeps the pages before the cut, and LibreOffice opens the result (where it is installed).

#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>

#include "archive/wide_text.h"
#include "package/xml/xml_damage.h"
#include "repack/repack_test_support.h"
#include "salvage/zip_builder.h"

namespace {

const std::string kCli = ODREVO_CLI_PATH;

struct ContentEntry {
  std::size_t dataOffset = 0;
  std::size_t compressedSize = 0;
  std::string text;  // the intact content.xml
};

ContentEntry FindContent(const Bytes& zip) {
  for (const test_zip::ParsedEntry& e : test_zip::ParseZip(zip).entries) {
    if (e.central.name != "content.xml") continue;
    Bytes content;
    EXPECT_TRUE(test_zip::UnpackEntry(e, content));
    return {e.dataOffset, e.central.compressedSize, std::string(content.begin(), content.end())};
  }
  ADD_FAILURE() << "no content.xml";
  return {};
}

// How many bytes of content.xml the first `count` compressed bytes give: inflate stops at the last
// symbol it can read, and everything it gave is exactly the intact document's start.
std::size_t InflatedFrom(const Bytes& zip, const ContentEntry& content, std::size_t count) {
  z_stream z{};
  inflateInit2(&z, -15);
  std::string out(content.text.size() + 1, '\0');
  z.next_in = const_cast<Bytef*>(zip.data() + content.dataOffset);
  z.avail_in = static_cast<uInt>(count);
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  inflate(&z, Z_SYNC_FLUSH);
  const std::size_t produced = z.total_out;
  inflateEnd(&z);
  return produced;
}

struct Damage {
  const char* title;
  Bytes (*apply)(const Bytes& zip, const ContentEntry& content);
};

Bytes CutHalfWay(const Bytes& zip, const ContentEntry& c) {
  return Bytes(zip.begin(), zip.begin() + static_cast<long>(c.dataOffset + c.compressedSize / 2));
}

Bytes FlipOneBit(const Bytes& zip, const ContentEntry& c) {
  Bytes damaged = zip;
  damaged[c.dataOffset + c.compressedSize / 2] ^= 0x10;
  return damaged;
}

const Damage kDamages[] = {{"Cut", CutHalfWay}, {"BitFlip", FlipOneBit}};

// Runs odrevo-cli -d on `damaged` (written as `name`); the saved content.xml, or "" when there is none.
std::string RepairAndSave(const ScratchDir& scratch, const std::string& name, const Bytes& damaged) {
  WriteFileBytes(scratch / name, damaged);
  std::filesystem::create_directories(scratch / "out");
  std::string log;
  EXPECT_EQ(RunProgram({kCli, "-d", scratch / "out", scratch / name}, &log), 0) << log;
  const ZipListing saved = ReadZip(scratch / ("out/ODREP_" + name));
  EXPECT_TRUE(saved.valid);
  for (const ZipItem& item : saved.items)
    if (item.name == "content.xml") return item.data;
  return {};
}

bool WellFormed(const ScratchDir& scratch, const std::string& xml) {
  WriteFileText(scratch / "check.xml", xml);
  return FindXmlDamage(FromUtf8(scratch / "check.xml")).state == XmlDamage::State::WellFormed;
}

// Converts the saved drawing to PDF with a LibreOffice profile of the test's own; the PDF's path, or ""
// when LibreOffice could not open it.
std::string ConvertToPdf(const ScratchDir& scratch, const std::string& name) {
  const std::string saved = scratch / ("out/ODREP_" + name);
  std::string output;
  RunProgram({"timeout", "240", "soffice", "-env:UserInstallation=file://" + (scratch / "lo-profile"), "--headless",
              "--convert-to", "pdf", "--outdir", scratch / "pdf", saved},
             &output);
  const std::string pdf = scratch / ("pdf/ODREP_" + name.substr(0, name.size() - 4) + ".pdf");
  return FileExists(pdf) ? pdf : std::string();
}

bool CanConvert() { return HaveProgram("soffice") && HaveProgram("timeout"); }

class DamagedContentTest : public testing::TestWithParam<std::tuple<const char*, Damage>> {};

TEST_P(DamagedContentTest, KeepsWhatCameBeforeTheDamage) {
  const auto& [drawing, damage] = GetParam();
  const Bytes intact = ReadFileBytes(DataPath(std::string(drawing) + ".odg"));
  const ContentEntry content = FindContent(intact);
  ScratchDir scratch;
  const std::string name = std::string("damaged_") + drawing + ".odg";
  const std::string saved = RepairAndSave(scratch, name, damage.apply(intact, content));
  ASSERT_FALSE(saved.empty());
  EXPECT_TRUE(WellFormed(scratch, saved));
  // Everything up to the last complete markup the undamaged half of the stream gives survives.
  const std::size_t before = InflatedFrom(intact, content, content.compressedSize / 2);
  const std::size_t kept = content.text.rfind('>', before - 1) + 1;
  ASSERT_GT(kept, 1000u);
  EXPECT_TRUE(saved.compare(0, kept, content.text, 0, kept) == 0) << "the part before the damage differs";

  if (!CanConvert()) GTEST_SKIP() << "LibreOffice (soffice) is not installed: the open check is skipped";
  EXPECT_FALSE(ConvertToPdf(scratch, name).empty()) << "LibreOffice did not open the repaired drawing";
}

INSTANTIATE_TEST_SUITE_P(Drawings, DamagedContentTest,
                         testing::Combine(testing::Values("shapes_text", "mixed_pictures", "emf_picture", "chart_streamed"),
                                          testing::ValuesIn(kDamages)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param)) + "_" + std::get<1>(info.param).title;
                         });

std::string HexText(const Bytes& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string text;
  for (std::uint8_t b : bytes) text += {kDigits[b >> 4], kDigits[b & 15]};
  return text;
}

// A drawing of twelve pages made from a real one: its every part, with the page repeated in content.xml,
// which comes last so that cutting it leaves the other parts whole.
Bytes ManyPages(const Bytes& intact, int pages, std::string& content, std::size_t& contentOffset) {
  ZipBuilder zip;
  for (const test_zip::ParsedEntry& e : test_zip::ParseZip(intact).entries) {
    Bytes data;
    if (e.central.name.back() == '/' || !test_zip::UnpackEntry(e, data)) continue;
    if (e.central.name == "content.xml") {
      content.assign(data.begin(), data.end());
      continue;
    }
    if (e.central.name == "mimetype") zip.Stored(e.central.name, data);
    else zip.Deflated(e.central.name, data);
  }
  const std::size_t start = content.find("<draw:page ");
  const std::size_t end = content.rfind("</draw:page>") + 12;
  const std::string page = content.substr(start, end - start);
  std::string many;
  for (int i = 1; i <= pages; ++i) {
    std::string copy = page;
    const std::size_t name = copy.find("draw:name=\"") + 11;
    copy.replace(name, copy.find('"', name) - name, "page" + std::to_string(i));
    // Text of its own on every page, so that the pages, not the styles, make up most of the stream.
    const std::size_t paragraph = copy.find("Plain ASCII paragraph.");
    copy.replace(paragraph, 22, "Page " + std::to_string(i) + ": " + HexText(NoiseBytes(300, i)));
    many += copy;
  }
  content.replace(start, end - start, many);
  contentOffset = zip.Deflated("content.xml", BytesOf(content));
  return zip.bytes();
}

int CountPages(const std::string& xml) {
  int count = 0;
  for (std::size_t at = xml.find("</draw:page>"); at != std::string::npos; at = xml.find("</draw:page>", at + 1)) ++count;
  return count;
}

TEST(DamagedContent, ADrawingOfManyPagesCutHalfWayKeepsThePagesBeforeTheCut) {
  std::string whole;
  std::size_t contentOffset = 0;
  const Bytes zip = ManyPages(ReadFileBytes(DataPath("shapes_text.odg")), 12, whole, contentOffset);
  ASSERT_EQ(CountPages(whole), 12);
  const std::size_t compressed = zip.size() - contentOffset;
  const Bytes cut(zip.begin(), zip.begin() + static_cast<long>(contentOffset + compressed / 2));
  ScratchDir scratch;
  const std::string saved = RepairAndSave(scratch, "pages.odg", cut);
  EXPECT_TRUE(WellFormed(scratch, saved));
  // The pages that end before the cut come through byte for byte.
  const ContentEntry content{contentOffset, compressed, whole};
  const std::size_t before = InflatedFrom(zip, content, compressed / 2);
  const std::size_t wholePages = whole.rfind("</draw:page>", before) + 12;
  const int pagesBefore = CountPages(whole.substr(0, wholePages));
  ASSERT_GE(pagesBefore, 3);
  EXPECT_TRUE(saved.compare(0, wholePages, whole, 0, wholePages) == 0) << "the pages before the cut differ";
  const int kept = CountPages(saved);
  EXPECT_GE(kept, pagesBefore);
  EXPECT_LE(kept, pagesBefore + 1) << "at most the page the cut went through, closed";

  if (!CanConvert() || !HaveProgram("pdfinfo")) GTEST_SKIP() << "LibreOffice or pdfinfo is not installed";
  const std::string pdf = ConvertToPdf(scratch, "pages.odg");
  ASSERT_FALSE(pdf.empty()) << "LibreOffice did not open the repaired drawing";
  std::string info;
  RunProgram({"pdfinfo", pdf}, &info);
  const std::size_t pages = info.find("Pages:");
  ASSERT_NE(pages, std::string::npos) << info;
  EXPECT_EQ(std::stoi(info.substr(pages + 6)), kept) << info;
}

}  // namespace
