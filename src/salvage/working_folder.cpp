#include "salvage/working_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include "archive/wide_text.h"
#include "salvage/job_surface.h"

std::wstring GetWorkingFolderPath() {
  std::wstring folder, error;
  if (!PrivateTempFolder(folder, error)) return {};
  return folder + L"/DwTmp";
}

std::wstring PerFileFolderPath(const std::wstring& workingFolder, const std::wstring& rowText, int row) {
  return JoinPath(workingFolder, FileNameOf(rowText) + std::to_wstring(row));
}

void ClearWorkingFolder(WorkbenchSurface& workbench, const std::wstring& folder) {
  if (folder.empty()) return;
  const std::string fsFolder = ToFsPath(folder);
  struct stat info {};
  if (::lstat(fsFolder.c_str(), &info) != 0) return;
  workbench.ShowPreview(L"", kPreviewRelease);
  if (S_ISDIR(info.st_mode)) {
    DeleteFolderTree(folder);
    ::rmdir(fsFolder.c_str());
  } else {
    // Anything else under the working folder's name (a link, a file) would redirect the next
    // repair's writes; it goes as itself.
    ::unlink(fsFolder.c_str());
  }
}
