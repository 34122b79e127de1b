#pragma once
// Folders the program writes into that someone else could have planted under the expected name: the
// private temporary folder, the working folder inside it, a media folder in the destination. Each is
// used only when it is a real folder of the user's own, opened without following a link, so nothing
// planted can redirect a write or a deletion.

#include <sys/stat.h>

#include <string>

#include "package/file_io.h"

// Empty when `info` (from lstat, or fstat of a descriptor opened with O_NOFOLLOW) describes a folder
// of the user's own; otherwise a sentence naming `path` and saying why it is refused as `use` (for
// example "the working folder").
std::wstring ForeignFolderReason(const std::wstring& path, const struct stat& info, const std::wstring& use);

// Makes `path` with `mode` when it is missing and opens it (O_NOFOLLOW) when it is a folder of the
// user's own. Invalid, with the reason in `problem`, when it cannot be made or is refused.
UniqueFd OpenOwnFolder(const std::wstring& path, unsigned mode, const std::wstring& use, std::wstring& problem);
