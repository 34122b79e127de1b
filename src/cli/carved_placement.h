#pragma once
// Puts a finished archive into the folder the user chose under a name of its own, never replacing
// anything there: when the name is taken (by an earlier run, another document of the same title or
// anything else), "name (2).ext", "name (3).ext", ... is tried.

#include <string>

// Moves (or, across file systems, copies and removes) `archive` into `folder` as `name` or the first
// free numbered form of it. The path it got in `placed`; false with the reason in `problem`, and then
// nothing is left in `folder`.
bool PlaceWithoutReplacing(const std::wstring& archive, const std::wstring& folder, const std::wstring& name,
                           std::wstring& placed, std::wstring& problem);
