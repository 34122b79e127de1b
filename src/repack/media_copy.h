#pragma once
// Media extraction: the pictures of a salvaged folder tree copied side by side into one flat folder.

#include <string>
#include <string_view>

// True when the text after the last '.' of `fileName` is "jpg", "bmp", "png", "gif", "emf" or "jpeg",
// compared without regard to case.
bool IsMediaFile(std::wstring_view fileName);

// Copies every media file below `sourceFolder` (but an encrypted one, which no viewer can show), whatever
// subfolder it lies in, into the folder open as `mediaFolderFd` under its own file name, replacing a file
// of that name (of several pictures with one name, the last copied wins). The "picture lost" placeholders that stand in for lost pictures are not
// the user's pictures and are left out. A copy appears only once complete. A failed copy is passed
// over; the result is false when any copy failed, with the first failure in the system's words in
// `failure`.
bool CopyMediaFiles(const std::wstring& sourceFolder, int mediaFolderFd, std::wstring& failure);
