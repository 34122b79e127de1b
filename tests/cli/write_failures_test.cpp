// A write the system refuses (here the file size limit, as a full disk would) is reported in the
// system's words, leaves no partial file, and the job goes on with the next entry and the next file.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "archive/wide_text.h"
#include "cli/cli_child.h"
#include "salvage/zip_builder.h"
#include "support/test_support.h"
#include "support/zip_parse.h"

namespace {

namespace fs = std::filesystem;

constexpr rlim_t kLimit = 28 << 10;  // below two of the drawing's pictures, above everything else

TEST(WriteFailures, FileSizeLimitIsReportedAndTheJobGoesOn) {
  ScratchDir scratch;
  fs::create_directories(scratch / "out");
  const std::string big = scratch / "mixed_pictures.odg", small = scratch / "emf_picture.odg";
  fs::copy_file(DataPath("mixed_pictures.odg"), big);
  fs::copy_file(DataPath("emf_picture.odg"), small);

  const CliChild run = RunCliChild(scratch.path(), {"-d", scratch / "out", "-m", big, small}, kLimit);
  ASSERT_TRUE(run.exited) << "ended by signal " << run.signal;
  EXPECT_EQ(run.status, 1);
  const std::string tooLarge = ToUtf8(SystemErrorText(EFBIG));
  EXPECT_TRUE(Has(run.out, big + " Pictures\\100000000000008000000060E595A297FE72B219.png could not be written: " +
                                    tooLarge + "\n"))
      << run.out;
  EXPECT_TRUE(Has(run.out, big + " could not be saved: ")) << run.out;
  EXPECT_TRUE(Has(run.out, small + " saving of file done....\n")) << run.out;

  EXPECT_FALSE(FileExists(scratch / "out/ODREP_mixed_pictures.odg"));
  EXPECT_TRUE(test_zip::ParseZip(ReadFileBytes(scratch / "out/ODREP_emf_picture.odg")).valid);
  // The pictures within the limit were copied; none of those beyond it left a piece behind.
  EXPECT_TRUE(FileExists(scratch / "out/mixed_pictures.odg_MediaContent/1000000000000060000000600001B6CA0A3873F8.png"));
  for (const auto& item : fs::recursive_directory_iterator(scratch.path())) {
    EXPECT_EQ(item.path().filename().string().find(".odrevo-part-"), std::string::npos) << item.path();
    if (item.is_regular_file() && item.path() != big) {
      EXPECT_LE(item.file_size(), kLimit) << item.path();
    }
  }
}

// Names that cannot be kept: a picture's own name past 255 bytes and a folder's name past it (the file
// system refuses both), and a name past 1023 characters (the scan record cannot hold it). Each is named
// in the log and listed among the parts lost; the rest of the drawing is saved, but the file refused
// by the system makes the run end with 1 and the report say the saved archive is incomplete.
TEST(WriteFailures, NamesThatCannotBeKeptAreReportedAsLost) {
  ScratchDir scratch;
  fs::create_directories(scratch / "out");
  const std::string overlong = "Pictures/" + std::string(1100, 'o') + ".png";
  const std::string deep = "Pictures/" + std::string(300, 'd') + "/deep.png";
  const std::string longName = "Pictures/" + std::string(300, 'n') + ".png";
  ZipBuilder zip;
  zip.Stored("mimetype", BytesOf("application/vnd.oasis.opendocument.graphics"));
  zip.Deflated("content.xml", BytesOf("<?xml version=\"1.0\"?><office:document-content "
                                      "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" office:version=\"1.2\">"
                                      "<office:body><office:drawing/></office:body></office:document-content>"));
  zip.Stored(overlong, BytesOf("overlong"));
  zip.Stored(deep, BytesOf("deep"));
  zip.Stored(longName, BytesOf("long"));
  zip.Stored("Pictures/kept.png", BytesOf("kept"));
  const std::string drawing = scratch / "names.odg";
  WriteFileBytes(drawing, zip.bytes());

  const CliChild log = RunCliChild(scratch.path(), {drawing});
  const std::string tooLong = ToUtf8(SystemErrorText(ENAMETOOLONG));
  EXPECT_TRUE(Has(log.out, "o.png has a name longer than 1023 characters, which cannot be kept")) << log.out;
  for (const std::string& name : {deep, longName}) {
    std::string shown = name;
    for (char& c : shown)
      if (c == '/') c = '\\';
    EXPECT_TRUE(Has(log.out, drawing + " " + shown + " could not be written: " + tooLong + "\n")) << name;
  }
  EXPECT_TRUE(Has(log.out, drawing + " 2 of its entries could not be written; a file saved from it will be "
                                     "incomplete....\n")) << log.out;
  EXPECT_EQ(log.status, 1);

  const CliChild json = RunCliChild(scratch.path(), {"--json", "-d", scratch / "out", drawing});
  // content.xml came through whole with a body: it is kept however short, so it is not among the lost.
  EXPECT_TRUE(Has(json.out, "\"parts_lost\":[\"" + overlong + "\",\"" + deep + "\",\"" + longName + "\"]"))
      << json.out;
  EXPECT_EQ(json.status, 1);
  EXPECT_TRUE(Has(json.out, "\"outcome\":\"saved\"")) << json.out;
  EXPECT_TRUE(Has(json.out, "\"reason\":\"the saved archive is incomplete: 2 entries could not be written\""))
      << json.out;
  const test_zip::ParsedArchive saved = test_zip::ParseZip(ReadFileBytes(scratch / "out/ODREP_names.odg"));
  ASSERT_TRUE(saved.valid);
  bool keptSaved = false;
  for (const auto& entry : saved.entries) keptSaved = keptSaved || entry.central.name == "Pictures/kept.png";
  EXPECT_TRUE(keptSaved);
}

}  // namespace
