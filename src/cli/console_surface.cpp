#include "console_surface.h"

#include <unistd.h>

#include <cstdio>

#include "archive/wide_text.h"
#include "console_password.h"
#include "console_text.h"
#include "salvage/shown_text.h"
#include "salvage/working_folder.h"

namespace {

constexpr int kMbResultNo = 7;

// Black lines keep the terminal's own colour.
const char* ColourSequence(Colour colour) {
  if (colour == kGreen) return "\x1b[32m";
  if (colour == kRed) return "\x1b[31m";
  return nullptr;
}

// The window's "\r\n" endings as the console's "\n".
std::string ConsoleLine(const std::wstring& text) {
  std::string out = ToUtf8(text);
  for (std::size_t at; (at = out.find("\r\n")) != std::string::npos;) out.erase(at, 1);
  return out;
}

}  // namespace

ConsoleSurface::ConsoleSurface(std::vector<std::wstring> files, std::wstring workingFolder, bool ownsFolder)
    : workingFolder_(std::move(workingFolder)),
      ownsFolder_(ownsFolder),
      colourLog_(::isatty(STDOUT_FILENO) == 1),
      progress_(stderr, ::isatty(STDERR_FILENO) == 1) {
  for (auto& file : files) rows_.push_back({file, file, {}, 0});
}

void ConsoleSurface::SetShownNames(std::vector<std::wstring> names) {
  for (std::size_t i = 0; i < rows_.size() && i < names.size(); ++i) rows_[i].shown = std::move(names[i]);
}

std::wstring ConsoleSurface::RowTrouble(int row) const { return rows_.at(static_cast<std::size_t>(row)).trouble; }

ConsoleSurface::Row* ConsoleSurface::CurrentRow() {
  if (currentRow_ < 0 || currentRow_ >= static_cast<int>(rows_.size())) return nullptr;
  return &rows_[static_cast<std::size_t>(currentRow_)];
}

// Keeps the reason of a "<path> could not be ...: reason" line for the row's report.
void ConsoleSurface::NoteTrouble(const std::wstring& text) {
  Row* row = CurrentRow();
  const std::wstring lead = row ? row->path + L" could not be " : std::wstring();
  if (!row || text.rfind(lead, 0) != 0) return;
  const std::size_t colon = text.find(L": ", lead.size());
  std::wstring reason = colon == std::wstring::npos ? text.substr(lead.size()) : text.substr(colon + 2);
  while (!reason.empty() && (reason.back() == L'\n' || reason.back() == L'\r')) reason.pop_back();
  row->trouble = reason;
}

int ConsoleSurface::FileRowCount() { return static_cast<int>(rows_.size()); }
std::wstring ConsoleSurface::FileRowText(int row) {
  const std::wstring& path = rows_.at(static_cast<std::size_t>(row)).path;
  currentRow_ = row;  // the jobs ask for a row's path before they handle it
  return path;
}
int ConsoleSurface::RepairedMark(int row) { return rows_.at(static_cast<std::size_t>(row)).mark; }
void ConsoleSurface::SetRepairedMark(int row, int mark) { rows_.at(static_cast<std::size_t>(row)).mark = mark; }

void ConsoleSurface::AppendLogLine(const std::wstring& text, Colour colour) {
  NoteTrouble(text);
  if (quietLog_) return;
  std::string line = ConsoleLine(ShownLogLine(text));
  if (colourLog_ && ColourSequence(colour)) {
    // The colour ends before the line break, so a stopped program leaves the terminal as it was.
    const std::size_t body = line.find_last_not_of('\n') + 1;
    line = std::string(ColourSequence(colour)) + line.substr(0, body) + "\x1b[0m" + line.substr(body);
  }
  WriteLog(line, text == kClosingLine);
}

void ConsoleSurface::WriteLog(const std::string& line, bool closingRule) {
  if (!batchFile_) {
    progress_.Erase();
    std::fputs(line.c_str(), stdout);
    std::fflush(stdout);
    progress_.Redraw();
  } else if (closingRule) {
    held_.out.resize(lastHeldLine_);  // the job's completion line goes with its closing rule
  } else {
    lastHeldLine_ = held_.out.size();
    held_.out += line;
  }
}

void ConsoleSurface::WriteMessage(const std::string& line) {
  if (batchFile_) {
    held_.err += line;
    return;
  }
  progress_.Erase();
  std::fputs(line.c_str(), stderr);
  std::fflush(stderr);
  progress_.Redraw();
}

void ConsoleSurface::SetProgressRange(ProgressBar bar, int, int upper) {
  if (!batchFile_) progress_.SetRange(bar, upper);
}
void ConsoleSurface::SetProgressPosition(ProgressBar bar, int position) {
  if (!batchFile_) progress_.SetPosition(bar, position);
}
void ConsoleSurface::ShowProgressRows(bool on) {
  if (!batchFile_) progress_.Show(on);
}

void ConsoleSurface::SetSaveOptions(std::wstring destination, bool media) {
  destination_ = std::move(destination);
  media_ = media;
}

void ConsoleSurface::ClearWorkingFolder() {
  // A folder the user named is never cleared; the command's own folder is emptied but kept, so its
  // unique name stays reserved until the command ends.
  if (ownsFolder_) DeleteFolderTree(workingFolder_);
}

bool ConsoleSurface::AskPassword(const std::wstring& path, std::string& password) {
  const Row* row = CurrentRow();
  return ConsolePassword(row ? row->shown : path, password);
}

int ConsoleSurface::MessageBox(const std::wstring& text, int style, bool ownedByWorkbench) {
  // A message raised while a file is handled names the file, as command-line tools do.
  const std::wstring plain = PlainText(EscapeControlCharacters(text));
  Row* row = messagesNameTheFile_ ? CurrentRow() : nullptr;
  if (row) row->trouble = plain;
  // The save's closing message points at the destination; a batch names its folders once, at its end.
  if (!(batchFile_ && ownedByWorkbench)) {
    const std::wstring about = row ? EscapeControlCharacters(row->shown) + L": " : std::wstring();
    WriteMessage("odrevo-cli: " + ToUtf8(about) + ToUtf8(plain) + "\n");
  }
  // Nobody is there to answer a question, so the cautious answer is given.
  return style == kMbQuestion ? kMbResultNo : kMbResultYes;
}
