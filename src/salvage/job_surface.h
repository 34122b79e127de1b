#pragma once
// The job surface: everything the repair and save jobs need from the window, as an abstract interface.
// The window's implementation carries each call out on the interface thread and returns only when it has
// finished; odrevo-cli implements it on the console; the tests record every call.
//
// Paths are wide text. A full path uses the system's '/' separators; entry names inside a per-file
// folder use '\' (see archive/wide_text.h: a '\' in a full path is part of a name).

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "salvage/salvage_entry.h"

// Colours are COLORREF values: red in the low byte, blue in the high byte.
using Colour = std::uint32_t;
inline constexpr Colour kBlack = 0x000000;
inline constexpr Colour kGreen = 0x009900;
inline constexpr Colour kRed = 0x0000FF;

inline const std::wstring kSeparatorLine = std::wstring(85, L'*') + L"\r\n";
inline const std::wstring kClosingLine = std::wstring(64, L'_') + L"\r\n\r\n";

// Message-box styles and results.
inline constexpr int kMbInformation = 64;  // information icon, OK
inline constexpr int kMbQuestion = 36;     // question icon, Yes and No
inline constexpr int kMbResultYes = 6;
inline const std::wstring kCaption = L"Odrevo";

// Preview messages (what the preview pane shows when there is no picture).
inline constexpr int kPreviewRepairing = 2;
inline constexpr int kPreviewSelectFile = 3;
inline constexpr int kPreviewEmpty = 5;
inline constexpr int kPreviewRelease = 6;

enum class ProgressBar { File, Total };

// A run of characters of an instruction text shown bold: [start, start + length).
struct BoldSpan {
  int start;
  int length;
};

// The main frame's side of the surface: the processing flag, one atomic word.
class MainFrameSurface {
 public:
  virtual ~MainFrameSurface() = default;
  bool IsProcessing() const { return processing_.load() != 0; }
  void SetProcessing(bool on) { processing_.store(on ? 1 : 0); }

 private:
  std::atomic<int> processing_{0};
};

class WorkbenchSurface {
 public:
  virtual ~WorkbenchSurface() = default;

  // File list: each row's text is the full path of one listed file; its mark is 1 once repaired.
  virtual int FileRowCount() = 0;
  virtual std::wstring FileRowText(int row) = 0;
  virtual int RepairedMark(int row) = 0;
  virtual void SetRepairedMark(int row, int mark) = 0;
  virtual void SetListReplace() = 0;

  // Scan table: the entries found in the file being repaired.
  virtual void ClearScanTable() = 0;
  virtual void AppendScanRow(const SalvageEntry& entry) = 0;  // row text is entry.name
  virtual int ScanRowCount() = 0;
  virtual SalvageEntry ScanRowEntry(int row) = 0;

  // Log pane.
  virtual void SetLogText(const std::wstring& text) = 0;
  virtual void AppendLogLine(const std::wstring& text, Colour colour) = 0;

  // Progress bars (16-bit ranges).
  virtual void SetProgressRange(ProgressBar bar, int lower, int upper) = 0;
  virtual void SetProgressPosition(ProgressBar bar, int position) = 0;

  // Controls and states.
  virtual void ShowInstruction(const std::wstring& text, const std::vector<BoldSpan>& bold) = 0;
  virtual void EnableFileCommands(bool on) = 0;
  virtual void EnableSaveCommands(bool on) = 0;
  virtual void SetSelectAllowed(bool on) = 0;
  virtual void EnableStopButton(bool on) = 0;
  virtual void ShowStopButton(bool on) = 0;
  virtual void ShowProgressRows(bool on) = 0;
  virtual void ShowTotalProgressRow(bool on) = 0;
  virtual void Relayout() = 0;
  virtual void ShowPreview(const std::wstring& picturePath, int message) = 0;

  // The destination folder as typed (empty while the field shows its prompt) and the media check box.
  virtual std::wstring DestinationText() = 0;
  virtual bool MediaChecked() = 0;

  // The working folder the jobs use (no trailing separator): the window's DwTmp, or a folder that
  // odrevo-cli chose. Clearing it (see working_folder.h) is the surface's call, because a folder the
  // user named on the command line is never cleared.
  virtual std::wstring WorkingFolder() = 0;
  virtual void ClearWorkingFolder() = 0;

  // A message to the user (simple HTML mark-up allowed); returns the button that closed it.
  // `ownedByWorkbench` is true only for the save-complete message.
  virtual int MessageBox(const std::wstring& text, int style, bool ownedByWorkbench) = 0;

  // The password of the password-protected file `path`, asked of the user once for that file; false
  // when none is given (Cancel, no one to ask), and the file's encrypted parts are then kept as they
  // were found. The caller wipes the password once done with it; nobody logs or keeps it. A surface
  // that cannot ask keeps this default.
  virtual bool AskPassword(const std::wstring& path, std::string& password) {
    static_cast<void>(path);
    static_cast<void>(password);
    return false;
  }
};

// The record handed to a worker thread.
struct JobParams {
  MainFrameSurface* mainFrame = nullptr;
  WorkbenchSurface* workbench = nullptr;
  // The fuzz targets' setting: the flipped-bit search runs as always, within a budget of a few hundred
  // tries per file (SmallRestoreLimits) instead of the full one.
  bool smallRestoreBudget = false;
};
