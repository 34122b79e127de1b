// The save job through the recording surface: log lines and colours, archives and media folders,
// marks, stop, destinations and the closing message.

#include "repack/save_job.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <memory>

#include "archive/builtin_resources.h"
#include "archive/wide_text.h"
#include "repack/repack_test_support.h"
#include "repack/save_names.h"
#include "support/recording_surface.h"

namespace {

const std::wstring kDone = L"Saving processing completed....\r\n";
const std::wstring kMessageStart = L"File(s) saving process has been completed.Saved file(s) location is:<br><a href='";

// The closing message's counts, after the link (or after the first sentence when nothing was saved).
std::wstring Counts(int saved, int notSaved) {
  return L"<br>" + std::to_wstring(saved) + L" file(s) saved, " + std::to_wstring(notSaved) + L" not saved.";
}

class SaveJobTest : public ::testing::Test {
 protected:
  SaveJobTest() {
    MakeTree(Destination(), {});
    Reset(Destination());
  }

  // A fresh surface (it cannot be reassigned: the processing flag is atomic) with no rows.
  void Reset(const std::string& destination) {
    surface_ = std::make_unique<RecordingSurface>();
    surface_->workingFolder = FromUtf8(scratch_ / "DwTmp");
    surface_->destination = FromUtf8(destination);
    std::filesystem::remove_all(scratch_ / "DwTmp");
  }

  std::string Destination() const { return scratch_ / "dest"; }
  std::string At(const std::string& name) const { return Destination() + "/" + name; }

  // A listed row named `name` whose per-file folder holds `tree` (when the row is marked repaired).
  void AddRow(const std::string& name, int mark, const Tree& tree = {{"content.xml", "<c/>"}}) {
    const int row = static_cast<int>(surface_->files.size());
    surface_->files.push_back({FromUtf8("/home/u/damaged/" + name), mark});
    if (mark == 1) MakeTree(scratch_ / ("DwTmp/" + name + std::to_string(row)), tree);
  }
  std::wstring Row(int row) const { return surface_->files.at(static_cast<std::size_t>(row)).path; }

  std::vector<LogLine> SavedLines(int row, const std::wstring& mediaLine = L"") const {
    std::vector<LogLine> lines{{Row(row) + L" saving of file starts....\r\n", kBlack}};
    if (!mediaLine.empty()) lines.push_back({Row(row) + mediaLine, kBlack});
    lines.push_back({Row(row) + L" saving of file done....\r\n", kGreen});
    lines.push_back({kSeparatorLine, kBlack});
    return lines;
  }
  std::vector<LogLine> StoppedLines(int row) const {
    return {{Row(row) + L" file is not saving as process has been stop by the user.... \r\n", kBlack},
            {Row(row) + L" not saved....\r\n", kRed},
            {kSeparatorLine, kBlack}};
  }
  static std::vector<LogLine> Join(std::initializer_list<std::vector<LogLine>> parts) {
    std::vector<LogLine> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
  }
  const std::vector<LogLine> kEnd{{kDone, kBlack}, {kClosingLine, kBlack}};

  int Save() {
    JobParams params = surface_->params();
    return SaveJob(&params);
  }

  ScratchDir scratch_;
  std::unique_ptr<RecordingSurface> surface_;
};

const std::wstring kMediaDone = L" Media extration is done....\r\n";
const std::wstring kNoMedia = L" no media content is present in the file....\r\n";

TEST_F(SaveJobTest, ThreeRowsMarkedOneZeroOneWithMedia) {
  surface_->media = true;
  AddRow("first.odg", 1, {{"content.xml", "<c/>"}, {"Pictures/a.png", "a"}});
  AddRow("second.odg", 0);
  AddRow("third.odg", 1, {{"content.xml", "<c/>"}, {"Pictures/b.jpg", "b"}});

  EXPECT_EQ(Save(), 1);

  EXPECT_EQ(surface_->log, Join({SavedLines(0, kMediaDone),
                                {{Row(1) + L" cannot be saved,as it is not Repaired.\r\n", kRed}, {kSeparatorLine, kBlack}},
                                SavedLines(2, kMediaDone), kEnd}));
  EXPECT_TRUE(ReadZip(At("ODREP_first.odg")).valid);
  EXPECT_TRUE(ReadZip(At("ODREP_third.odg")).valid);
  EXPECT_FALSE(FileExists(At("ODREP_second.odg")));
  EXPECT_EQ(ReadTree(At("first.odg_MediaContent")), (Tree{{"a.png", "a"}}));
  EXPECT_EQ(ReadTree(At("third.odg_MediaContent")), (Tree{{"b.jpg", "b"}}));
  EXPECT_FALSE(FileExists(At("second.odg_MediaContent")));
  EXPECT_EQ(surface_->Marks(), (std::vector<int>{1, 0, 1}));
  EXPECT_FALSE(surface_->frame.IsProcessing());
  ASSERT_EQ(surface_->messages.size(), 1u);
  EXPECT_EQ(surface_->messages[0].text,
            kMessageStart + surface_->destination + L"'>" + surface_->destination + L"</a>" + Counts(2, 1));
  EXPECT_EQ(surface_->messages[0].style, kMbInformation);
  EXPECT_TRUE(surface_->messages[0].ownedByWorkbench);
  const std::vector<ProgressCall> progress{{ProgressBar::File, false, 0, 0},  {ProgressBar::Total, false, 0, 0},
                                           {ProgressBar::Total, true, 0, 3},  {ProgressBar::Total, false, 0, 0},
                                           {ProgressBar::Total, false, 1, 0}, {ProgressBar::Total, false, 2, 0},
                                           {ProgressBar::Total, false, 3, 0}, {ProgressBar::Total, false, 3, 0}};
  EXPECT_EQ(surface_->progress, progress);
}

// The bytes of the placeholder that stands in for a lost picture: it is no picture of the user's.
std::string LostPicture() {
  const BuiltinResource* picture = FindBuiltinResource(kPictureLostResourceId);
  return picture ? std::string(reinterpret_cast<const char*>(picture->data), picture->size) : std::string();
}

TEST_F(SaveJobTest, PicturesFromEverySubfolderLandFlat) {
  surface_->media = true;
  AddRow("d.odg", 1,
         {{"content.xml", "<c/>"},
          {"Pictures/a.png", "a"},
          {"Pictures/b.JPG", "b"},
          {"Thumbnails/thumbnail.png", "t"},
          {"Object 1/Pictures/c.emf", "c"},
          {"Pictures/notes.txt", "n"},
          {"Pictures/noextension", "x"},
          {"Pictures/lost.png", LostPicture()}});
  Save();
  EXPECT_EQ(ReadTree(At("d.odg_MediaContent")),
            (Tree{{"a.png", "a"}, {"b.JPG", "b"}, {"thumbnail.png", "t"}, {"c.emf", "c"}}));
}

TEST_F(SaveJobTest, FileWithoutPicturesLosesItsMediaFolder) {
  surface_->media = true;
  AddRow("plain.odg", 1, {{"content.xml", "<c/>"}, {"styles.xml", "<s/>"}});
  Save();
  EXPECT_EQ(surface_->log, Join({SavedLines(0, kNoMedia), kEnd}));
  EXPECT_FALSE(FileExists(At("plain.odg_MediaContent")));
}

TEST_F(SaveJobTest, MediaOffMakesNoFolderAndNoLine) {
  AddRow("d.odg", 1, {{"content.xml", "<c/>"}, {"Pictures/a.png", "a"}});
  AddRow("e.odg", 1);
  Save();
  EXPECT_EQ(surface_->log, Join({SavedLines(0), SavedLines(1), kEnd}));
  EXPECT_EQ(ReadTree(Destination()).size(), 2u);  // the two archives and nothing else
  EXPECT_FALSE(FileExists(At("d.odg_MediaContent")));
}

TEST_F(SaveJobTest, StopDuringTheSecondOfThreeRows) {
  AddRow("a.odg", 1);
  AddRow("b.odg", 1);
  AddRow("c.odg", 1);
  surface_->onCall = [&](const std::string& call) {
    if (call == "AppendLogLine" && surface_->log.back().text == Row(1) + L" saving of file starts....\r\n")
      surface_->frame.SetProcessing(false);
  };
  Save();
  EXPECT_EQ(surface_->log, Join({SavedLines(0), SavedLines(1), StoppedLines(2), kEnd}));
  EXPECT_EQ(surface_->Marks(), (std::vector<int>{1, 1, 0}));
  EXPECT_TRUE(FileExists(At("ODREP_b.odg")));
  EXPECT_FALSE(FileExists(At("ODREP_c.odg")));
  EXPECT_EQ(surface_->messages.size(), 1u);  // the closing message comes after a stop as well
}

TEST_F(SaveJobTest, DestinationKeepsTheFormItWasTypedIn) {
  for (const std::string& typed : {Destination(), Destination() + "/"}) {
    SCOPED_TRACE(typed);
    Reset(typed);
    std::filesystem::remove(At("ODREP_a.odg"));
    AddRow("a.odg", 1);
    EXPECT_EQ(Save(), 1);
    EXPECT_TRUE(ReadZip(At("ODREP_a.odg")).valid);
    ASSERT_EQ(surface_->messages.size(), 1u);
    EXPECT_EQ(surface_->messages[0].text, kMessageStart + FromUtf8(typed) + L"'>" + FromUtf8(typed) + L"</a>" + Counts(1, 0));
  }
}

TEST_F(SaveJobTest, ClosingMessageShowsTheDestinationAsTypedWithoutMarkUp) {
  const std::string odd = scratch_ / "<b>Tom & Jerry's \"box\"</b>";
  MakeTree(odd, {});
  surface_->destination = FromUtf8(odd);
  AddRow("a.odg", 1);
  Save();
  ASSERT_EQ(surface_->messages.size(), 1u);
  const std::wstring escaped = FromUtf8(scratch_ / "&lt;b&gt;Tom &amp; Jerry&#39;s &quot;box&quot;&lt;/b&gt;");
  EXPECT_EQ(surface_->messages[0].text, kMessageStart + escaped + L"'>" + escaped + L"</a>" + Counts(1, 0));
  EXPECT_TRUE(FileExists(odd + "/ODREP_a.odg"));
}

TEST_F(SaveJobTest, ArchiveThatCannotBeWrittenGivesTheReasonAndTheRedLine) {
  AddRow("a.odg", 1);
  AddRow("b.odg", 1);
  MakeTree(At("ODREP_a.odg"), {});  // a folder stands where the archive must go
  JobParams params = surface_->params();
  const auto outcomes = RunSave(params);
  ASSERT_TRUE(outcomes.has_value());
  EXPECT_EQ(*outcomes, (std::vector<SaveOutcome>{SaveOutcome::Failed, SaveOutcome::Saved}));
  ASSERT_GE(surface_->log.size(), 4u);
  EXPECT_EQ(surface_->log[1].colour, kBlack);
  EXPECT_EQ(surface_->log[1].text, Row(0) + L" could not be saved: cannot create " + FromUtf8(At("ODREP_a.odg")) + L": " +
                                      SystemErrorText(EISDIR) + L"\r\n");
  EXPECT_EQ(surface_->log[2], (LogLine{Row(0) + L" not saved....\r\n", kRed}));
  EXPECT_EQ(surface_->log[3], (LogLine{kSeparatorLine, kBlack}));
  EXPECT_EQ(std::vector<LogLine>(surface_->log.begin() + 4, surface_->log.end()), Join({SavedLines(1), kEnd}));
}

// A file from which nothing was recovered (its scan found no entry) gets no archive of no entries: its
// line says so, and the other rows are saved as usual.
TEST_F(SaveJobTest, RowFromWhichNothingWasRecoveredIsNotPacked) {
  AddRow("zeros.odg", 1, {});
  AddRow("b.odg", 1);
  JobParams params = surface_->params();
  EXPECT_EQ(*RunSave(params), (std::vector<SaveOutcome>{SaveOutcome::NothingRecovered, SaveOutcome::Saved}));
  EXPECT_EQ(surface_->log, Join({{{Row(0) + L" nothing could be recovered from this file; no file was written....\r\n",
                                   kRed},
                                  {kSeparatorLine, kBlack}},
                                 SavedLines(1), kEnd}));
  EXPECT_FALSE(FileExists(At("ODREP_zeros.odg")));
  EXPECT_TRUE(FileExists(At("ODREP_b.odg")));
}

// A save that wrote no archive does not end as if it had.
TEST_F(SaveJobTest, SaveThatWroteNothingSaysSo) {
  AddRow("zeros.odg", 1, {});
  AddRow("b.odg", 0);
  Save();
  ASSERT_EQ(surface_->messages.size(), 1u);
  EXPECT_EQ(surface_->messages[0].text, L"No file was saved." + Counts(0, 2));
}

TEST_F(SaveJobTest, RepairedRowWhosePerFileFolderIsGoneIsNotSaved) {
  AddRow("a.odg", 1);
  std::filesystem::remove_all(scratch_ / "DwTmp");
  JobParams params = surface_->params();
  EXPECT_EQ(*RunSave(params), std::vector<SaveOutcome>{SaveOutcome::Failed});
  EXPECT_EQ(surface_->log.at(2), (LogLine{Row(0) + L" not saved....\r\n", kRed}));
  EXPECT_FALSE(FileExists(At("ODREP_a.odg")));
  // Nothing was saved: the closing message says so and points nowhere.
  ASSERT_EQ(surface_->messages.size(), 1u);
  EXPECT_EQ(surface_->messages[0].text, L"No file was saved." + Counts(0, 1));
}

TEST_F(SaveJobTest, DestinationThatIsNoFolderIsRefusedAndNothingElseChanges) {
  WriteFileText(scratch_ / "file", "x");
  for (const std::string& typed : {std::string(), scratch_ / "missing", scratch_ / "dest/../file"}) {
    SCOPED_TRACE(typed);
    Reset(typed);
    AddRow("a.odg", 1);
    EXPECT_EQ(Save(), 0);
    EXPECT_EQ(surface_->calls, (std::vector<std::string>{"DestinationText", "MessageBox"}));
    EXPECT_EQ(surface_->messages.at(0).text, L"Please select a valid folder path.");
    EXPECT_EQ(surface_->messages.at(0).style, kMbInformation);
    EXPECT_FALSE(surface_->messages.at(0).ownedByWorkbench);
  }
}

// What is saved into the working folder, or anywhere in the private temporary folder, is deleted with
// it at the next Select or at exit: such a destination is refused however it is written.
TEST_F(SaveJobTest, DestinationInsideTheTemporaryFoldersIsRefused) {
  const std::string privateFolder = scratch_ / ("odrevo-" + std::to_string(::getuid()));
  MakeTree(privateFolder + "/else", {});
  ASSERT_EQ(::symlink((scratch_ / "DwTmp").c_str(), (scratch_ / "link").c_str()), 0);
  for (const std::string& typed : {scratch_ / "DwTmp", scratch_ / "DwTmp/a.odg0", scratch_ / "dest/../DwTmp/",
                                   scratch_ / "link", privateFolder, privateFolder + "/else"}) {
    SCOPED_TRACE(typed);
    Reset(typed);
    AddRow("a.odg", 1);
    EXPECT_EQ(Save(), 0);
    ASSERT_EQ(surface_->messages.size(), 1u);
    EXPECT_NE(surface_->messages[0].text.find(L"Please select a valid folder path."), std::wstring::npos);
    EXPECT_TRUE(surface_->log.empty());
    EXPECT_FALSE(FileExists(typed + "/ODREP_a.odg"));
  }
  Reset(scratch_ / "DwTmpNot");  // a sibling whose name only begins the same
  MakeTree(scratch_ / "DwTmpNot", {});
  AddRow("a.odg", 1);
  EXPECT_EQ(Save(), 1);
  EXPECT_TRUE(FileExists(scratch_ / "DwTmpNot/ODREP_a.odg"));
}

TEST_F(SaveJobTest, SaveCommandRefusesWhileAJobRuns) {
  JobParams params = surface_->params();
  EXPECT_TRUE(PrepareSave(params));
  EXPECT_TRUE(surface_->messages.empty());
  surface_->frame.SetProcessing(true);
  EXPECT_FALSE(PrepareSave(params));
  ASSERT_EQ(surface_->messages.size(), 1u);
  EXPECT_EQ(surface_->messages[0].text, L"Please stop the running process before saving the file(s).");
  EXPECT_EQ(surface_->messages[0].style, kMbInformation);
  EXPECT_FALSE(surface_->messages[0].ownedByWorkbench);
}

}  // namespace

namespace {

// A media folder name that someone else took: a link, a file or another user's folder. The pictures go
// nowhere, the refusal names the folder, the archive is saved all the same and the job goes on.
TEST_F(SaveJobTest, MediaFolderThatIsNotOursIsRefusedAndTheArchiveKept) {
  const std::string elsewhere = scratch_ / "elsewhere", media = At("d.odg_MediaContent");
  const struct {
    const char* title;
    std::function<bool()> plant;  // false when this machine cannot set the case up
    const wchar_t* reason;
  } cases[] = {
      {"link", [&] { std::filesystem::create_directory_symlink(elsewhere, media); return true; }, L" is a symbolic link"},
      {"file", [&] { WriteFileText(media, "mine"); return true; }, L" is not a folder"},
      {"other owner", [&] { std::filesystem::create_directory(media); return ::getuid() == 0 && ::chown(media.c_str(), 65534, 65534) == 0; }, L" belongs to another user"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    std::filesystem::remove_all(media);
    std::filesystem::remove_all(elsewhere);
    std::filesystem::create_directory(elsewhere);
    // The previous case's archives would be replaced, and the log would say so.
    for (const char* saved : {"ODREP_d.odg", "ODREP_e.odg"}) std::filesystem::remove(At(saved));
    if (!c.plant()) continue;
    Reset(Destination());
    surface_->media = true;
    AddRow("d.odg", 1, {{"content.xml", "<c/>"}, {"Pictures/a.png", "a"}});
    AddRow("e.odg", 1, {{"content.xml", "<c/>"}, {"Pictures/e.png", "e"}});
    EXPECT_EQ(Save(), 1);
    const std::wstring refusal = L" media not extracted: " + FromUtf8(media) + c.reason +
                                 L"; refusing to use it as the media folder.\r\n";
    EXPECT_EQ(surface_->log, Join({SavedLines(0, refusal), SavedLines(1, kMediaDone), kEnd}));
    EXPECT_TRUE(ReadZip(At("ODREP_d.odg")).valid);
    EXPECT_TRUE(std::filesystem::is_empty(elsewhere));
    EXPECT_EQ(ReadTree(At("e.odg_MediaContent")), (Tree{{"e.png", "e"}}));
  }
}

// a/draw.odg and b/draw.odg in one save: the first keeps its name, the second (and its media folder)
// takes the next free number, and the log names the archive it went to.
TEST_F(SaveJobTest, DrawingsOfOneNameNeverOverwriteEachOther) {
  const std::vector<std::string> folders{"a", "b", "c"};
  for (std::size_t row = 0; row < folders.size(); ++row) {
    surface_->files.push_back({FromUtf8("/home/u/" + folders[row] + "/draw.odg"), 1});
    MakeTree(scratch_ / ("DwTmp/draw.odg" + std::to_string(row)),
             {{"content.xml", "<" + folders[row] + "/>"}, {"Pictures/p.png", folders[row]}});
  }
  surface_->media = true;
  JobParams params = surface_->params();
  const auto saved = RunSaveWithReports(params);
  ASSERT_TRUE(saved.has_value());
  const std::vector<std::string> names{"draw.odg", "draw (2).odg", "draw (3).odg"};
  for (std::size_t row = 0; row < names.size(); ++row) {
    SCOPED_TRACE(names[row]);
    EXPECT_EQ((*saved)[row].outcome, SaveOutcome::Saved);
    EXPECT_EQ((*saved)[row].archive, FromUtf8(At("ODREP_" + names[row])));
    const ZipListing zip = ReadZip(At("ODREP_" + names[row]));
    ASSERT_TRUE(zip.valid);
    Tree packed;
    for (const ZipItem& item : zip.items) packed[item.name] = item.data;
    EXPECT_EQ(packed, (Tree{{"content.xml", "<" + folders[row] + "/>"}, {"Pictures/p.png", folders[row]}}));
    EXPECT_EQ(ReadText(At(names[row] + "_MediaContent/p.png")), folders[row]);
  }
  const LogLine renamed{Row(1) + L" shares its name with a file saved before it; saved as " +
                            FromUtf8(At("ODREP_draw (2).odg")) + L"....\r\n",
                        kBlack};
  EXPECT_NE(std::find(surface_->log.begin(), surface_->log.end(), renamed), surface_->log.end());
}

// The archive a save writes exists even when an entry had to be left out: the row counts as saved, its
// archive is named, and the log says which entry is missing and why.
TEST_F(SaveJobTest, EntryLeftOutIsLoggedAndTheArchiveCounts) {
  AddRow("a.odg", 1, {{"content.xml", "<c/>"}, {"Pictures/huge.png", ""}});
  std::filesystem::resize_file(scratch_ / "DwTmp/a.odg0/Pictures/huge.png", 5ull << 30);  // sparse
  JobParams params = surface_->params();
  const auto saved = RunSaveWithReports(params);
  ASSERT_TRUE(saved.has_value());
  ASSERT_EQ(saved->size(), 1u);
  EXPECT_EQ((*saved)[0].outcome, SaveOutcome::SavedIncomplete);
  EXPECT_EQ((*saved)[0].archive, FromUtf8(At("ODREP_a.odg")));
  ASSERT_EQ((*saved)[0].leftOut.size(), 1u);
  EXPECT_EQ(std::vector<LogLine>(surface_->log.begin(), surface_->log.begin() + 4),
            (std::vector<LogLine>{{Row(0) + L" saving of file starts....\r\n", kBlack},
                                  {Row(0) + L" Pictures/huge.png was left out of the saved file: " +
                                       SystemErrorText(EFBIG) + L"\r\n",
                                   kBlack},
                                  {Row(0) + L" saving of file done....\r\n", kGreen},
                                  {kSeparatorLine, kBlack}}));
  EXPECT_TRUE(ReadZip(At("ODREP_a.odg")).valid);
}

// plan.odg listed beside the user's own ODREP_plan.odg (an earlier rescue, edited since), both saved into
// that folder: the file being repaired keeps its bytes, plan.odg's archive takes the next number, and the
// log says why. A same-named archive that is not listed is still replaced.
TEST_F(SaveJobTest, ListedFileIsNeverReplacedByAnotherRowsArchive) {
  WriteFileText(At("ODREP_plan.odg"), "the user's own");
  WriteFileText(At("ODREP_other.odg"), "an earlier save");
  const std::vector<std::string> rows{At("plan.odg"), At("ODREP_plan.odg"), At("other.odg")};
  for (std::size_t row = 0; row < rows.size(); ++row) {
    if (row != 1) WriteFileText(rows[row], "damaged");
    surface_->files.push_back({FromUtf8(rows[row]), 1});
    const std::string name = rows[row].substr(rows[row].rfind('/') + 1);
    MakeTree(scratch_ / ("DwTmp/" + name + std::to_string(row)), {{"content.xml", "<r/>"}});
  }
  JobParams params = surface_->params();
  const auto saved = RunSaveWithReports(params);
  ASSERT_TRUE(saved.has_value());
  EXPECT_EQ((*saved)[0].archive, FromUtf8(At("ODREP_plan (2).odg")));
  EXPECT_EQ((*saved)[1].archive, FromUtf8(At("ODREP_ODREP_plan.odg")));
  EXPECT_EQ((*saved)[2].archive, FromUtf8(At("ODREP_other.odg")));
  EXPECT_EQ(ReadText(At("ODREP_plan.odg")), "the user's own");
  EXPECT_TRUE(ReadZip(At("ODREP_other.odg")).valid) << "not listed: replaced as before";
  const LogLine kept{Row(0) + L" would have replaced " + FromUtf8(At("ODREP_plan.odg")) +
                         L", a file being repaired, which is kept; saved as " + FromUtf8(At("ODREP_plan (2).odg")) +
                         L"....\r\n",
                     kBlack};
  EXPECT_NE(std::find(surface_->log.begin(), surface_->log.end(), kept), surface_->log.end());
}

TEST(SaveNamesTest, NumberGoesBeforeTheExtension) {
  EXPECT_EQ(NumberedName(L"draw.odg", 2), L"draw (2).odg");
  EXPECT_EQ(NumberedName(L"a.b.odg", 3), L"a.b (3).odg");
  EXPECT_EQ(NumberedName(L"draw", 2), L"draw (2)");
  EXPECT_EQ(NumberedName(L".odg", 2), L".odg (2)");
  SaveNames names;
  EXPECT_EQ(names.Claim(L"/d", L"draw (2).odg"), L"draw (2).odg");
  EXPECT_EQ(names.Claim(L"/d", L"draw.odg"), L"draw.odg");
  EXPECT_EQ(names.Claim(L"/d/", L"draw.odg"), L"draw (3).odg") << "(2) is taken, and /d/ is /d";
  EXPECT_EQ(names.Claim(L"/e", L"draw.odg"), L"draw.odg") << "another folder";
}

}  // namespace
