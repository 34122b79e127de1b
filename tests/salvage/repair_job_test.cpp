/*
 * Runs the repair job on small files written to a scratch folder and checks what the window is
 * told and what lands on disk. The usual path is to write the files, list them in a
 * RecordingSurface, call StartRunning, take the params from the surface, run the job and compare
 * the recorded log, marks and outcomes. Expected logs are put together from small builders, one
 * for each way a row can end, in the order of the rows. One table drives stops, marks and
 * progress, another the mending of damaged XML parts, and single tests cover folders, failures and
 * the Repair command. Stops are made from inside a recorded call, so they hit an exact point of
 * the job.
 */
#include "salvage/repair_job.h"

#include <filesystem>
#include <functional>
#include <regex>
#include <stdexcept>

#include "archive/builtin_resources.h"
#include "odrevo_config.h"
#include "package/xml/xml_damage.h"
#include "salvage/salvage_test_support.h"
#include "salvage/zip_builder.h"

namespace {

const std::wstring kMail = FromUtf8(ODREVO_SUPPORT_MAIL);
const Bytes kHello = BytesOf("hello, salvage");

using Lines = std::vector<LogLine>;

// These three lines come first for a row whose file could be read, whatever follows. The rescue
// test relies on there being exactly three, as it skips them by count.
Lines Opened(const std::wstring& p) {
  return {{p + L" file is open....\r\n", kBlack},
          {p + L" file is extracted....\r\n", kBlack},
          {p + L" file is closed....\r\n", kBlack}};
}
// Most drawings of these cases hold no content.xml: the empty drawing takes its place, and says so.
Lines Repaired(const std::wstring& p, bool contentLost = true) {
  // The order is the order of the log: the lost-content line comes after the file is closed and
  // before the preview line. With contentLost the result has seven lines, without it six.
  Lines lines = Opened(p);
  if (contentLost) lines.push_back({p + L" content.xml was lost; an empty drawing takes its place....\r\n", kBlack});
  lines.push_back({p + L" preview of file is available....\r\n", kBlack});
  lines.push_back({p + L"  Repaired....\r\n", kGreen});
  lines.push_back({kSeparatorLine, kBlack});
  return lines;
}
// A row without entries still logs the three opening lines, but gets no green or red verdict and
// no separator line.
Lines NothingFound(const std::wstring& p) {
  Lines lines = Opened(p);
  lines.push_back({p + L" extraction of file failed. Please contact at " + kMail + L" for further assitance.\r\n", kBlack});
  return lines;
}
// Nothing was opened, so the opening lines are absent. The text has no space after "failed.",
// unlike the one in NothingFound, and the logs are compared character by character.
Lines NotOpened(const std::wstring& p) {
  return {{p + L" extraction of file failed.Please contact at " + kMail + L" for further assitance.\r\n", kBlack}};
}
// For a row reached after a stop. It stands alone when the row was never opened, and follows
// Opened when the stop came in the middle of the row.
Lines Stopped(const std::wstring& p) {
  return {{p + L" file is not extracting as process has been stop by the user.... \r\n", kBlack},
          {p + L" not Repaired....\r\n", kRed},
          {kSeparatorLine, kBlack}};
}
// Logged once for each job, after the last row, even when the job was stopped.
Lines End() { return {{L"Repairing process completed....\r\n", kBlack}, {kClosingLine, kBlack}}; }

// The damaged files a case can list, by name.
struct Drawings {
  // Needs a live scratch folder, because the files are written here and the members only hold
  // their paths.
  explicit Drawings(const ScratchDir& scratch) {
    // Two entries in each file let a case stop after the first one while another is still to be
    // written.
    ZipBuilder two;
    two.Stored("a.txt", kHello);
    two.Stored("b.txt", kHello);
    good = {FromUtf8(scratch / "g1.odg"), FromUtf8(scratch / "g2.odg"), FromUtf8(scratch / "g3.odg"),
            FromUtf8(scratch / "g4.odg")};
    for (const auto& path : good) WriteFileBytes(ToUtf8(path), two.bytes());
    nothing = FromUtf8(scratch / "nothing.odg");
    // This file exists and can be read but yields no entries, which sets it apart from the missing
    // one.
    WriteFileBytes(ToUtf8(nothing), NoiseBytes(5000, 3));
    // Only the path is made. No file is written, so opening it fails.
    missing = FromUtf8(scratch / "missing.odg");
  }
  std::vector<std::wstring> good;
  std::wstring nothing, missing;
};

// One row of the job table: the files listed, the state before the run, an optional stop, and what
// must be seen afterwards. The cases fill it by position, so the order of the fields matters.
struct JobCase {
  std::string title;
  // A function rather than a list, because the paths are known only once the test has made its
  // scratch folder, long after the table is built.
  std::function<std::vector<std::wstring>(const Drawings&)> files;
  // One mark for each listed file, in row order. More marks than files would index past the end of
  // the surface's rows.
  std::vector<int> marksBefore;
  // Clears the processing flag at a chosen call; may be empty.
  std::function<void(RecordingSurface&, const std::string& call)> stopAt;
  std::function<Lines(const Drawings&)> log;
  std::vector<int> marksAfter;
  // Starts with 0, gains one position for each row handled before the stop, and ends with the
  // number of files. One file gives 0, 1, 1; four files stopped during the second give 0, 1, 4, as
  // stopped rows add no position of their own.
  std::vector<int> totalPositions;  // after the range call (0, n)
  // One outcome for each listed file, including the rows the job did not open because of a stop.
  std::vector<RepairOutcome> outcomes;
};

// GoogleTest finds this overload by the argument's type and prints the title in place of the raw
// bytes of the struct.
void PrintTo(const JobCase& c, std::ostream* out) { *out << c.title; }

Lines Join(std::initializer_list<Lines> parts) {
  Lines all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// The call name is tested first, so the log is looked at only when a line was appended; back() on
// an empty log would be undefined. It relies on the surface recording the line before it runs the
// hook.
bool LastLogIs(const RecordingSurface& s, const std::string& call, const std::wstring& text) {
  return call == "AppendLogLine" && s.log.back().text == text;
}

using O = RepairOutcome;

// The marks follow one pattern: a repaired row and a row without entries end at 1, a stopped row
// ends at 0 even if it was 1 before, and a row that could not be opened keeps its mark.
const JobCase kJobCases[] = {
    {"Success", [](const Drawings& d) { return std::vector{d.good[0]}; }, {0}, {},
     [](const Drawings& d) { return Join({Repaired(d.good[0]), End()}); }, {1}, {0, 1, 1}, {O::Repaired}},
    {"MissingFileKeepsItsMark", [](const Drawings& d) { return std::vector{d.missing, d.good[0]}; }, {1, 0}, {},
     [](const Drawings& d) { return Join({NotOpened(d.missing), Repaired(d.good[0]), End()}); }, {1, 1}, {0, 1, 2, 2},
     {O::NotOpened, O::Repaired}},
    {"NothingSalvageableIsStillMarked", [](const Drawings& d) { return std::vector{d.nothing}; }, {0}, {},
     [](const Drawings& d) { return Join({NothingFound(d.nothing), End()}); }, {1}, {0, 1, 1}, {O::NothingFound}},
    {"StopInTheSecondOfFourBeforeAnyEntry", [](const Drawings& d) { return d.good; }, {1, 1, 1, 1},
     [](RecordingSurface& s, const std::string& call) {
       // The stop comes with the first line of the second file, before its scan has found
       // anything.
       if (LastLogIs(s, call, s.files[1].path + L" file is open....\r\n")) s.frame.SetProcessing(false);
     },
     [](const Drawings& d) {
       // The second file still logs that it was extracted and closed, and then counts as one
       // without entries, so its mark stays 1. Only the third and fourth rows are logged as
       // stopped.
       return Join({Repaired(d.good[0]), NothingFound(d.good[1]), Stopped(d.good[2]), Stopped(d.good[3]), End()});
     },
     {1, 1, 0, 0}, {0, 1, 2, 4}, {O::Repaired, O::NothingFound, O::Stopped, O::Stopped}},
    // Extraction stops with the job, so a file whose entries were found but not all written is not
    // repaired: it goes with the rows the stop reached.
    {"StopInTheSecondOfFourAfterItsFirstEntryLeavesItUnrepaired", [](const Drawings& d) { return d.good; }, {0, 0, 0, 0},
     [](RecordingSurface& s, const std::string& call) {
       // The call name does not say which file is being scanned, so the row is known from the last
       // log line, which begins with the path of its file.
       if (call == "AppendScanRow" && s.files[1].path == s.log.back().text.substr(0, s.files[1].path.size()))
         s.frame.SetProcessing(false);
     },
     [](const Drawings& d) {
       // The second file appears twice: its opening lines are already logged when the stop takes
       // hold, and the stopped lines then take the place of the preview and the verdict.
       return Join({Repaired(d.good[0]), Opened(d.good[1]), Stopped(d.good[1]), Stopped(d.good[2]), Stopped(d.good[3]),
                    End()});
     },
     {1, 0, 0, 0}, {0, 1, 4}, {O::Repaired, O::Stopped, O::Stopped, O::Stopped}},
    {"StopBetweenFiles", [](const Drawings& d) { return std::vector{d.good[0], d.good[1], d.good[2]}; }, {0, 1, 1},
     [](RecordingSurface& s, const std::string& call) {
       // Position 1 on the total bar marks the end of the first row, so g1 is complete and g2 is
       // not opened. The whole call is compared, since the range call and the other bar use the
       // same function name or type.
       if (call == "SetProgressPosition" && s.progress.back() == ProgressCall{ProgressBar::Total, false, 1, 0})
         s.frame.SetProcessing(false);
     },
     [](const Drawings& d) { return Join({Repaired(d.good[0]), Stopped(d.good[1]), Stopped(d.good[2]), End()}); },
     {1, 0, 0}, {0, 1, 3}, {O::Repaired, O::Stopped, O::Stopped}},
};

class RepairJobTest : public testing::TestWithParam<JobCase> {};

TEST_P(RepairJobTest, LogMarksAndProgress) {
  const JobCase& c = GetParam();
  ScratchDir scratch;
  const Drawings drawings(scratch);
  RecordingSurface surface;
  surface.AddFiles(c.files(drawings));
  // Set after AddFiles, because the rows must exist, and before the run, so that the test can tell
  // a mark the job wrote from one it left alone.
  for (std::size_t i = 0; i < c.marksBefore.size(); ++i) surface.files[i].mark = c.marksBefore[i];
  StartRunning(surface, FromUtf8(scratch / "work"));
  // Installed after StartRunning, so that calls made while the surface is being prepared cannot
  // trigger the stop.
  if (c.stopAt) surface.onCall = [&](const std::string& call) { c.stopAt(surface, call); };

  JobParams params = surface.params();
  const std::vector<RepairOutcome> outcomes = RunRepair(params);

  EXPECT_EQ(outcomes, c.outcomes);
  EXPECT_EQ(surface.log, c.log(drawings));
  EXPECT_EQ(surface.Marks(), c.marksAfter);
  std::vector<int> totals;
  // Calls that set the range of the bar are left out, so the list holds positions only.
  for (const auto& p : surface.progress)
    if (p.bar == ProgressBar::Total && !p.isRange) totals.push_back(p.a);
  EXPECT_EQ(totals, c.totalPositions);
  // The flag must be down after every case, also when nothing stopped the job.
  EXPECT_FALSE(surface.frame.IsProcessing());
  // Only the last seven calls are compared, as the number of calls before them depends on the
  // case. The window must be given back in this order.
  const std::vector<std::string> tail(surface.calls.end() - 7, surface.calls.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"SetSelectAllowed(1)", "ShowStopButton(0)", "EnableSaveCommands(1)",
                                            "EnableFileCommands(1)", "ShowInstruction", "ShowProgressRows(0)",
                                            "Relayout"}))
      << "the end sequence";
}

// The title becomes part of the test name, so GoogleTest needs it to be unique and made of letters
// and digits.
INSTANTIATE_TEST_SUITE_P(Cases, RepairJobTest, testing::ValuesIn(kJobCases),
                         [](const auto& info) { return info.param.title; });

// The folder name is the file name followed by the row index, so two files called drawing.odg go
// to drawing.odg0 and drawing.odg1. Without the index the entries of both would mix in one folder,
// which the last check would show.
TEST(RepairJobFolders, RowsNamedAlikeGetTheirOwnPerFileFolders) {
  ScratchDir scratch;
  std::filesystem::create_directories(scratch / "a");
  std::filesystem::create_directories(scratch / "b");
  ZipBuilder first, second;
  first.Stored("one.txt", kHello);
  second.Stored("two.txt", kHello);
  WriteFileBytes(scratch / "a/drawing.odg", first.bytes());
  WriteFileBytes(scratch / "b/drawing.odg", second.bytes());

  RecordingSurface surface;
  surface.AddFiles({FromUtf8(scratch / "a/drawing.odg"), FromUtf8(scratch / "b/drawing.odg")});
  StartRunning(surface, FromUtf8(scratch / "work"));
  JobParams params = surface.params();
  EXPECT_EQ(RepairJob(&params), 1);
  EXPECT_EQ(ReadFileBytes(scratch / "work/drawing.odg0/one.txt"), kHello);
  EXPECT_EQ(ReadFileBytes(scratch / "work/drawing.odg1/two.txt"), kHello);
  EXPECT_FALSE(FileExists(scratch / "work/drawing.odg0/two.txt"));
}

// A second Repair starts from nothing: the previous working folder and the log are gone before the
// worker starts, and the window is in its busy state with the flag set.
TEST(RepairCommand, ClearsTheWorkingFolderAndSwitchesToBusy) {
  ScratchDir scratch;
  // A nested folder with a file in it, so that clearing has to remove a whole tree and not just an
  // empty folder.
  std::filesystem::create_directories(scratch / "work/old.odg0/Pictures");
  WriteFileText(scratch / "work/old.odg0/Pictures/a.png", "old");
  RecordingSurface surface;
  surface.workingFolder = FromUtf8(scratch / "work");
  surface.logText = L"previous log";
  JobParams params = surface.params();
  PrepareRepair(params);
  EXPECT_FALSE(FileExists(scratch / "work"));
  EXPECT_TRUE(surface.frame.IsProcessing());
  EXPECT_TRUE(surface.logText.empty());
  // The whole sequence is compared, not a part of it: the working folder is cleared before
  // anything is shown, and the progress positions are set last.
  EXPECT_EQ(surface.calls,
            (std::vector<std::string>{"ClearWorkingFolder", "ShowPreview(,6)", "SetListReplace", "ShowPreview(,5)",
                                      "ShowInstruction", "EnableFileCommands(0)", "EnableStopButton(1)",
                                      "ShowStopButton(1)", "SetSelectAllowed(0)", "ShowPreview(,2)", "SetLogText",
                                      "SetProgressPosition", "SetProgressPosition"}));
}

// A failure of the system while one row is handled is logged, and the job goes on with the next row.
class FailingSurface : public RecordingSurface {
 public:
  // Must be set before the job runs. While it is empty it equals the still empty current, and the
  // first scan row asked for would throw.
  std::wstring failFor;
  SalvageEntry ScanRowEntry(int row) override {
    // The text of the exception matters, because the job puts it into the log line of the failed
    // row.
    if (files.size() > 0 && current == failFor) throw std::runtime_error("the disk went away");
    return RecordingSurface::ScanRowEntry(row);
  }
  // A scan row number does not tell which file it came from, so the path last asked for is
  // remembered here. This works because the job asks for the text of a row before it reads that
  // row's scan entries.
  std::wstring FileRowText(int row) override { return current = RecordingSurface::FileRowText(row); }
  std::wstring current;
};

// The failure comes after the scan, so the opening lines of the first file stay in the log and the
// error line takes the place of preview, verdict and separator. Its mark stays 0.
TEST(RepairJobFailures, AnExceptionEndsOnlyItsRow) {
  ScratchDir scratch;
  const Drawings drawings(scratch);
  FailingSurface surface;
  surface.AddFiles({drawings.good[0], drawings.good[1]});
  surface.failFor = drawings.good[0];
  StartRunning(surface, FromUtf8(scratch / "work"));
  JobParams params = surface.params();
  EXPECT_EQ(RunRepair(params), (std::vector<RepairOutcome>{O::Failed, O::Repaired}));
  const Lines expected = Join({Opened(drawings.good[0]),
                               {{drawings.good[0] + L" could not be repaired: the disk went away\r\n", kBlack}},
                               Repaired(drawings.good[1]), End()});
  EXPECT_EQ(surface.log, expected);
  EXPECT_EQ(surface.Marks(), (std::vector<int>{0, 1}));
}

}  // namespace

namespace {

// A per-file folder that cannot be made (here a file holds its name) would lose every entry unseen, so
// the row is reported as not repaired instead of as repaired; its mark stays and the job goes on.
TEST(RepairJobFailures, PerFileFolderThatCannotBeMadeIsReported) {
  ScratchDir scratch;
  const Drawings drawings(scratch);
  std::filesystem::create_directories(scratch / "work");
  // The file takes the very name the job would give the folder of row 0: g1.odg followed by 0.
  WriteFileText(scratch / "work/g1.odg0", "in the way");
  RecordingSurface surface;
  surface.AddFiles({drawings.good[0], drawings.good[1]});
  StartRunning(surface, FromUtf8(scratch / "work"));
  JobParams params = surface.params();
  EXPECT_EQ(RunRepair(params), (std::vector<RepairOutcome>{O::Failed, O::Repaired}));
  const std::wstring folder = FromUtf8(scratch / "work/g1.odg0");
  // The reason names the folder and the system's text for ENOTDIR, as the path leads through
  // something that is a file.
  const Lines expected =
      Join({Opened(drawings.good[0]),
            {{drawings.good[0] + L" could not be repaired: " + folder + L": " + SystemErrorText(ENOTDIR) + L"\r\n", kBlack}},
            Repaired(drawings.good[1]), End()});
  EXPECT_EQ(surface.log, expected);
  EXPECT_EQ(surface.Marks(), (std::vector<int>{0, 1}));
  // The job must neither replace nor delete what stands in its way.
  EXPECT_EQ(ReadFileBytes(scratch / "work/g1.odg0"), BytesOf("in the way"));
}

}  // namespace

namespace {

// A link planted as DwTmp: every row is refused with the folder named, and nothing lands where it
// points. The Repair command clears the working folder first, which removes the link itself only.
TEST(RepairJobFailures, PlantedWorkingFolderLinkIsRefusedByName) {
  ScratchDir scratch;
  const Drawings drawings(scratch);
  // The program's own working path is used here, not a folder in the scratch directory. Creating
  // the link throws if anything already exists at that path.
  const std::wstring working = GetWorkingFolderPath();
  const std::string victim = scratch / "victim";
  std::filesystem::create_directory(victim);
  std::filesystem::create_directory_symlink(victim, ToUtf8(working));

  RecordingSurface surface;
  surface.AddFiles({drawings.good[0]});
  StartRunning(surface, working);
  JobParams params = surface.params();
  EXPECT_EQ(RunRepair(params), (std::vector<RepairOutcome>{O::Failed}));
  const Lines expected = Join({Opened(drawings.good[0]),
                               {{drawings.good[0] + L" could not be repaired: " + working +
                                     L" is a symbolic link; refusing to use it as the working folder.\r\n",
                                 kBlack}},
                               End()});
  EXPECT_EQ(surface.log, expected);
  EXPECT_TRUE(std::filesystem::is_empty(victim));

  // Needed for two reasons: it removes the link, and it raises the processing flag again, which
  // the first run left down. Without the flag the second run would count as stopped.
  PrepareRepair(params);
  EXPECT_EQ(RunRepair(params), (std::vector<RepairOutcome>{O::Repaired}));
  // is_empty throws for a path that does not exist, so this also shows that clearing removed the
  // link and left the folder it pointed to.
  EXPECT_TRUE(std::filesystem::is_empty(victim));
  EXPECT_FALSE(std::filesystem::is_symlink(ToUtf8(working)));
}

// Each text in lines begins with a space, because the test puts the path of the drawing in front
// of it.
struct RescueCase {
  const char* title;
  std::string content;  // the salvaged content.xml (deflated, whole)
  std::string styles;   // the salvaged styles.xml
  std::vector<std::wstring> lines;  // the lines logged between the scanner's and the preview line
  bool defaultContent;  // content.xml ends as the built-in empty drawing
};

// Leaves three elements open, which kOfficeEnd closes in reverse order. Only the office and draw
// prefixes are declared, so any other prefix in a case is undeclared unless the case declares it.
const std::string kOfficeRoot =
    "<office:document-content xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
    "xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\"><office:body><office:drawing>";

// The number of pages decides which side of the keep rule a case falls on. Two pages are 54 bytes
// of markup and give way to the empty drawing, while sixty are 1670 bytes and are kept.
std::string Pages(int count) {
  std::string pages;
  for (int i = 0; i < count; ++i) pages += "<draw:page draw:name=\"p" + std::to_string(i) + "\"/>";
  return pages;
}

const std::string kOfficeEnd = "</office:drawing></office:body></office:document-content>";

const std::wstring kMarkupLeftOut =
    L" content.xml had faults that were mended in place, but some of its markup could not be kept and was left "
    L"out; its text was kept....\r\n";

// The paragraph goes in unescaped, so a case can plant faulty markup inside it. The text prefix is
// declared on the paragraph itself because the root does not declare it.
std::string TextBoxPage(const std::string& paragraph) {
  return "<draw:page draw:name=\"t\"><draw:frame><draw:text-box><text:p "
         "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\">" +
         paragraph + "</text:p></draw:text-box></draw:frame></draw:page>";
}

// Used to nest 200 groups and close them again: the markup is balanced, and only its depth is at
// fault.
std::string Repeated(const std::string& text, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += text;
  return out;
}

// The table is built at start-up from the strings above, so they must stay defined before it. The
// byte \x01 is not allowed in XML 1.0 and serves as the damage. A hex escape takes in every hex
// digit after it, so the character that follows \x01 in a string must not be one.
const RescueCase kRescueCases[] = {
    {"NothingDamagedNothingSaid", kOfficeRoot + Pages(60) + "</office:drawing></office:body></office:document-content>",
     "<s/>", {}, false},
    {"DamagedContentKeepsItsPages", kOfficeRoot + Pages(60) + "<draw:pa\x01", "<s/>",
     {L" content.xml was damaged; the part before the damage has been kept....\r\n"}, false},
    {"TooLittleBeforeTheDamageGivesWay", kOfficeRoot + Pages(2) + "<\x01", "<s/>",
     {L" content.xml was damaged; too little came before the damage, so an empty drawing takes its place....\r\n"},
     true},
    {"RootLostGivesWay", std::string(3000, 'x'), "<s/>",
     {L" content.xml was damaged at its very start; an empty drawing takes its place....\r\n"}, true},
    // Well-formed, but the flipped bit garbled the office namespace that every element relies on: the
    // root's declarations are set right and every page stays.
    {"RootNamespaceOneByteOffIsSetRight",
     std::regex_replace(kOfficeRoot, std::regex("opendocument:xmlns:office"), "opendocument:xmlns:offiae") +
         Pages(60) + "</office:drawing></office:body></office:document-content>",
     "<s/>", {L" content.xml had faults that were mended in place; nothing of it was lost....\r\n"}, false},
    // A root of another vocabulary altogether is no drawing: it gives way.
    {"RootOfAnotherDocumentGivesWay",
     "<other:document xmlns:other=\"urn:example:other\">" + std::string(3000, 'x') + "</other:document>", "<s/>",
     {L" content.xml was damaged at its very start; an empty drawing takes its place....\r\n"}, true},
    {"DamageSkippedAndTheRestKept", kOfficeRoot + Pages(30) + "<draw:pa\x01ge/>" + Pages(30) +
         "</office:drawing></office:body></office:document-content>", "<s/>",
     {L" content.xml was damaged; what could be read before and after the damaged places has been kept, but the "
      L"text near them may be garbled....\r\n"}, false},
    // Markup that cannot be kept goes while its text stays: the log must not call the part whole.
    {"UndeclaredPrefixElementLosesItsTags",
     kOfficeRoot + Pages(30) + TextBoxPage("Alpha <foo:b>words</foo:b> here") + Pages(30) + kOfficeEnd, "<s/>",
     {kMarkupLeftOut}, false},
    {"UndeclaredPrefixAttributeIsLeftOut",
     kOfficeRoot + Pages(30) + "<draw:page draw:name=\"q\" foo:x=\"1\"/>" + Pages(30) + kOfficeEnd, "<s/>",
     {kMarkupLeftOut}, false},
    {"NestingTooDeepLosesTheExcessTags",
     kOfficeRoot + Pages(30) + "<draw:page draw:name=\"q\">" + Repeated("<draw:g>", 200) + Repeated("</draw:g>", 200) +
         "</draw:page>" + Pages(30) + kOfficeEnd,
     "<s/>", {kMarkupLeftOut}, false},
    {"OtherPartsToo", kOfficeRoot + Pages(60) + "</office:drawing></office:body></office:document-content>",
     "<s><t>x</s>",
     {L" styles.xml was damaged; what could be read before and after the damaged places has been kept, but the "
      L"text near them may be garbled....\r\n"},
     false},
};

class RepairRescueTest : public testing::TestWithParam<RescueCase> {};

TEST_P(RepairRescueTest, MendedPartsAreLoggedAndTheKeepRuleFollows) {
  const RescueCase& c = GetParam();
  ScratchDir scratch;
  ZipBuilder zip;
  zip.Deflated("content.xml", BytesOf(c.content));
  zip.Deflated("styles.xml", BytesOf(c.styles));
  const std::wstring path = FromUtf8(scratch / "d.odg");
  WriteFileBytes(ToUtf8(path), zip.bytes());
  RecordingSurface surface;
  surface.AddFiles({path});
  StartRunning(surface, FromUtf8(scratch / "work"));
  JobParams params = surface.params();
  // The row counts as repaired in every case, even when content.xml is replaced; only the log
  // lines and the files tell the cases apart.
  ASSERT_EQ(RunRepair(params), std::vector<RepairOutcome>{O::Repaired});

  Lines expected = Opened(path);
  for (const std::wstring& line : c.lines) expected.push_back({path + line, kBlack});
  // Passing false leaves out the line for a content.xml that was not there at all. Here it was
  // found, and the lines of the case say what became of it.
  const Lines repaired = Repaired(path, false);
  // Skips the three opening lines, which are already in expected, so that the lines of the case
  // stand between them and the preview line.
  expected.insert(expected.end(), repaired.begin() + 3, repaired.end());
  const Lines end = End();
  expected.insert(expected.end(), end.begin(), end.end());
  EXPECT_EQ(surface.log, expected);

  const Bytes content = ReadFileBytes(scratch / "work/d.odg0/content.xml");
  const BuiltinResource* defaults = FindBuiltinResource(kDefaultContentResourceId);
  // Checks both directions: a case that keeps its content fails if the built-in drawing was
  // written, and the other way round.
  EXPECT_EQ(content == Bytes(defaults->data, defaults->data + defaults->size), c.defaultContent);
  EXPECT_EQ(FindXmlDamage(FromUtf8(scratch / "work/d.odg0/content.xml")).state, XmlDamage::State::WellFormed);
  EXPECT_EQ(FindXmlDamage(FromUtf8(scratch / "work/d.odg0/styles.xml")).state, XmlDamage::State::WellFormed);
}

INSTANTIATE_TEST_SUITE_P(Cases, RepairRescueTest, testing::ValuesIn(kRescueCases),
                         [](const auto& info) { return std::string(info.param.title); });

}  // namespace
