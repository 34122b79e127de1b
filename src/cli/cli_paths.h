#pragma once
// Paths as odrevo-cli reports them: absolute, so a script can use them from any folder.

#include <string>

// `path` itself when it begins with '/', else joined to the current folder.
std::wstring AbsolutePath(const std::wstring& path);

// Makes a new folder of the command's own, with a unique name, inside the private temporary folder
// (see salvage/working_folder.h). False with the reason in `problem`.
bool MakeOwnWorkingFolder(std::wstring& path, std::wstring& problem);

// Removes a folder made by MakeOwnWorkingFolder with everything in it.
void RemoveOwnWorkingFolder(const std::wstring& path);

// True when `path` names a folder (links followed).
bool IsFolder(const std::wstring& path);

// Whether `destination`, -d's or --extract-to's folder, may take what a run keeps: "" (nothing kept) or
// a folder outside the temporary working place, whose contents are deleted. A missing folder is made
// (with the folders above it), as `unzip -d` does, and standard error says so. Otherwise says why on
// standard error and returns false.
bool AcceptOutputFolder(const std::wstring& destination);
