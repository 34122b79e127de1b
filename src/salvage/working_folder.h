#pragma once
// The working folder, where salvaged files wait between Repair and Save, and its per-file folders.

#include <string>
#include <vector>

class WorkbenchSurface;

// The private per-user temporary folder: $TMPDIR (else /tmp) + "/odrevo-<uid>", created with mode 0700.
// Returns false and the reason in `error` when the path exists but is a symbolic link, is not a folder,
// or is not owned by the user.
bool PrivateTempFolder(std::wstring& path, std::wstring& error);

// The private temporary folder's path, neither made nor checked.
std::wstring PrivateTempFolderPath();

// True when the existing folder `folder` is the working folder `workingFolder` or the private temporary
// folder, or lies below one of them (links and "..", resolved): whatever is put there is deleted when the
// next files are selected or the window closes, so nothing meant to be kept may go there.
bool IsInsideTransientFolders(const std::wstring& folder, const std::wstring& workingFolder);

// The window's working folder: the private temporary folder + "/DwTmp", without a trailing separator.
// Empty when the private temporary folder is refused.
std::wstring GetWorkingFolderPath();

// The per-file folder of list row `row` whose text is `rowText`: the working folder, a separator, the
// file name of the row (after its last separator) and the row index in decimal.
std::wstring PerFileFolderPath(const std::wstring& workingFolder, const std::wstring& rowText, int row);

// After row `removed` left the list and the rows below it moved up by one, moves the per-file folder
// of each of those rows from its old index to its new one, in list order, so every row keeps finding its
// results by the naming rule. `rowTexts` are the texts of the rows that are left. A row without a folder
// is passed over, and a folder is never moved onto one that exists.
void RenumberPerFileFolders(const std::wstring& workingFolder, const std::vector<std::wstring>& rowTexts, int removed);

// Deletes everything below `folder` (with or without a trailing separator); the folder itself stays.
// Symbolic links are removed as links, never followed. Failures are ignored.
void DeleteFolderTree(const std::wstring& folder);

// When `folder` exists: ShowPreview with an empty path and message 6 (so the preview lets go of its
// picture), DeleteFolderTree, then remove the folder itself. Nothing at all when it does not exist.
void ClearWorkingFolder(WorkbenchSurface& workbench, const std::wstring& folder);

// Makes the working folder `folder` (mode 0700) when it is missing and checks it before anything is
// written into it. Inside the private temporary folder everything must be the user's own: a symbolic
// link, a file, another user's folder or a folder others may write in under that name was planted
// there, and is refused. A folder elsewhere (one the user named on the command line) only has to be a
// folder. False with a sentence naming the folder in `problem`; an empty `folder` (the private
// temporary folder was refused) gives that refusal.
bool MakeWorkingFolder(const std::wstring& folder, std::wstring& problem);
