#pragma once
// Entry extraction: turns the scan table of one damaged file into files below its per-file folder,
// copying stored entries and inflating the others. Making the folder a package again (rescuing its XML,
// the default content, manifest and the rest) is the package layer's work, which the repair job calls next.

#include <functional>
#include <string>

#include "salvage/job_surface.h"

// Writes every row of the scan table below `folder`. False, with nothing done, when the scan table is
// empty; true otherwise however many entries could be written. An entry that the system refuses to
// write is logged in black with the system's words, and extraction goes on with the next row. A cleared
// processing flag ends extraction within one buffer of the entry being written (that entry is left out),
// so Stop takes effect at once even inside one huge entry.
bool ExtractAllEntries(const std::wstring& folder, const std::wstring& damagedPath, JobParams& params);

// Removes every ':' from `name`, creates the subfolders it implies below `folder` (which ends in a
// separator) and turns `name` into the full target path. False, with nothing created, for a name that
// resolves to a place outside the folder (or to the folder itself), and false when a subfolder cannot be
// created (after the system's words have been shown in a message box).
bool PrepareEntryPath(const std::wstring& folder, std::wstring& name, WorkbenchSurface& workbench);

// Writes the entry's file at `targetPath`, or nothing: the file appears only once it is complete (an
// XML part whose data is damaged keeps what inflated before the damage), so a failed write never leaves
// a partial file. Empty when the file was written or the entry's data is damaged or cut short;
// otherwise the system's words for the failure (a full disk, a file size limit, a name the file system
// refuses, the damaged file no longer readable). `keepGoing`, when given, is asked before every buffer
// that is read, copied or inflated; once it says no the entry is abandoned and nothing is written.
std::wstring ExtractEntry(const SalvageEntry& entry, const std::wstring& damagedPath, const std::wstring& targetPath,
                          const std::function<bool()>& keepGoing = {});
