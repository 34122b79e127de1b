/*
 * Plays the window's part for a job under test: it answers the job's questions from plain public
 * members and writes down what the job does. Each override goes through Record, which appends to
 * `calls` and then runs `onCall`. The row, log and progress setters store before they record, so
 * the hook sees the new state; the getters record first, so the hook can still change the value
 * about to be returned. No lock guards the members, so calls must come one at a time.
 */
#pragma once
// A job surface that records every call, so a test can assert a job's whole log, marks, progress and
// state changes without a window. `onCall` runs after each recorded call; tests use it to clear the
// processing flag at a chosen moment (for example when a given log line appears).

#include <functional>
#include <string>
#include <vector>

#include "salvage/job_surface.h"
#include "salvage/working_folder.h"

struct LogLine {
  std::wstring text;
  Colour colour;
  bool operator==(const LogLine&) const = default;
};

// One list holds both kinds of call, which keeps their order: a range of 0 to 10 and then position
// 4 give {bar, true, 0, 10} and {bar, false, 4, 0}.
struct ProgressCall {
  ProgressBar bar;
  bool isRange;
  int a;
  int b;  // upper bound for a range call, 0 for a position call
  bool operator==(const ProgressCall&) const = default;
};

struct ShownMessage {
  std::wstring text;
  int style;
  bool ownedByWorkbench;
};

class RecordingSurface : public WorkbenchSurface {
 public:
  struct FileRow {
    std::wstring path;
    int mark = 0;
  };

  MainFrameSurface frame;
  std::vector<FileRow> files;
  std::vector<SalvageEntry> scanRows;
  std::wstring logText;
  std::vector<LogLine> log;
  std::vector<ProgressCall> progress;
  std::vector<std::string> calls;  // every call in order, by name, e.g. "ShowPreview(,5)"
  std::vector<ShownMessage> messages;
  std::wstring workingFolder;
  std::wstring destination;
  bool media = false;
  int messageAnswer = kMbResultYes;
  std::function<void(const std::string& call)> onCall;

  JobParams params() { return JobParams{&frame, this}; }
  void AddFiles(const std::vector<std::wstring>& paths) {
    for (const auto& p : paths) files.push_back({p, 0});
  }
  // Reads `files` directly, so checking the marks adds nothing to `calls` and does not run the
  // hook.
  std::vector<int> Marks() const {
    std::vector<int> out;
    for (const auto& f : files) out.push_back(f.mark);
    return out;
  }

  int FileRowCount() override { return Record("FileRowCount"), static_cast<int>(files.size()); }
  std::wstring FileRowText(int row) override { return Record("FileRowText"), files.at(row).path; }
  int RepairedMark(int row) override { return Record("RepairedMark"), files.at(row).mark; }
  void SetRepairedMark(int row, int mark) override {
    // A bad row throws here before anything is recorded; in the row getters the call is already in
    // `calls` when at() throws.
    files.at(row).mark = mark;
    Record("SetRepairedMark(" + std::to_string(row) + "," + std::to_string(mark) + ")");
  }
  void SetListReplace() override { Record("SetListReplace"); }

  void ClearScanTable() override { scanRows.clear(), Record("ClearScanTable"); }
  void AppendScanRow(const SalvageEntry& entry) override { scanRows.push_back(entry), Record("AppendScanRow"); }
  int ScanRowCount() override { return Record("ScanRowCount"), static_cast<int>(scanRows.size()); }
  SalvageEntry ScanRowEntry(int row) override { return Record("ScanRowEntry"), scanRows.at(row); }

  void SetLogText(const std::wstring& text) override {
    logText = text;
    // Only an empty text empties `log`; other text replaces `logText` and leaves the recorded
    // lines alone.
    if (text.empty()) log.clear();
    Record("SetLogText");
  }
  void AppendLogLine(const std::wstring& text, Colour colour) override {
    log.push_back({text, colour});
    logText += text;
    Record("AppendLogLine");
  }

  void SetProgressRange(ProgressBar bar, int lower, int upper) override {
    progress.push_back({bar, true, lower, upper});
    Record("SetProgressRange");
  }
  void SetProgressPosition(ProgressBar bar, int position) override {
    progress.push_back({bar, false, position, 0});
    Record("SetProgressPosition");
  }

  void ShowInstruction(const std::wstring&, const std::vector<BoldSpan>&) override { Record("ShowInstruction"); }
  void EnableFileCommands(bool on) override { Record(Flag("EnableFileCommands", on)); }
  void EnableSaveCommands(bool on) override { Record(Flag("EnableSaveCommands", on)); }
  void SetSelectAllowed(bool on) override { Record(Flag("SetSelectAllowed", on)); }
  void EnableStopButton(bool on) override { Record(Flag("EnableStopButton", on)); }
  void ShowStopButton(bool on) override { Record(Flag("ShowStopButton", on)); }
  void ShowProgressRows(bool on) override { Record(Flag("ShowProgressRows", on)); }
  void ShowTotalProgressRow(bool on) override { Record(Flag("ShowTotalProgressRow", on)); }
  void Relayout() override { Record("Relayout"); }
  void ShowPreview(const std::wstring& picturePath, int message) override {
    // The path is reduced to the word "path", so expected strings do not depend on where a test's
    // folder lies: message 5 with a picture gives "ShowPreview(path,5)".
    Record("ShowPreview(" + std::string(picturePath.empty() ? "" : "path") + "," + std::to_string(message) + ")");
  }

  std::wstring DestinationText() override { return Record("DestinationText"), destination; }
  bool MediaChecked() override { return Record("MediaChecked"), media; }

  std::wstring WorkingFolder() override { return Record("WorkingFolder"), workingFolder; }
  void ClearWorkingFolder() override {
    // Recorded before the free function is called, so the hook runs ahead of it. The leading :: is
    // needed because this method hides that function's name.
    Record("ClearWorkingFolder");
    ::ClearWorkingFolder(*this, workingFolder);
  }

  int MessageBox(const std::wstring& text, int style, bool ownedByWorkbench) override {
    messages.push_back({text, style, ownedByWorkbench});
    Record("MessageBox");
    // Read after the hook has run, so a hook can look at messages.back() and choose the answer to
    // this very box.
    return messageAnswer;
  }

 private:
  static std::string Flag(const char* name, bool on) { return std::string(name) + (on ? "(1)" : "(0)"); }
  void Record(const std::string& call) {
    // Stored first, so the hook finds the current call last in `calls`. A hook that calls a
    // recording method comes back in here and has to end that recursion itself.
    calls.push_back(call);
    if (onCall) onCall(call);
  }
};
