#pragma once
// Entry extraction: turns the scan table of one damaged file into files below its per-file folder,
// copying stored entries and inflating the others. Making the folder a package again (rescuing its XML,
// the default content, manifest and the rest) is the package layer's work, which the repair job calls next.

#include <string>

#include "salvage/job_surface.h"

// Writes every row of the scan table below `folder`. False, with nothing done,
// when the scan table is empty; true otherwise however many entries could be written.
bool ExtractAllEntries(const std::wstring& folder, const std::wstring& damagedPath, JobParams& params);

// Removes every ':' from `name`, creates the subfolders it implies below `folder` (which ends in a
// separator) and turns `name` into the full target path. False, with nothing created, for a name that
// resolves to a place outside the folder (or to the folder itself), and false when a subfolder cannot be
// created (after the system's words have been shown in a message box).
bool PrepareEntryPath(const std::wstring& folder, std::wstring& name, WorkbenchSurface& workbench);

// Writes the entry's file at `targetPath`, or nothing: the file appears only once it is complete.
void ExtractEntry(const SalvageEntry& entry, const std::wstring& damagedPath, const std::wstring& targetPath);
