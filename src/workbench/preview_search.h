#pragma once
// Finding the picture a row's preview shows: the salvaged thumbnail, else the first picture anywhere in
// the row's per-file folder.

#include <string>

// The first file below `folder` whose extension is jpg, jpeg, bmp, png, gif or emf (any letter case),
// depth first: a subfolder is searched as soon as the listing reaches it, in the file system's order.
// Links are not followed. Empty when there is none or the folder cannot be listed.
std::wstring FindFirstPicture(const std::wstring& folder);
