#pragma once
// Entry extraction: turns the scan table of one damaged file into files below its per-file folder,
// copying stored entries and inflating the others. Making the folder a package again (rescuing its XML,
// the default content, manifest and the rest) is the package layer's work, which the repair job calls next.

#include <functional>
#include <string>
#include <vector>

#include "salvage/job_surface.h"

class BitRestoration;

// What extraction has to tell its caller about one file's entries, each by its name in the scan table.
struct DamagedEntry {
  std::wstring name;
  bool told = false;  // extraction already logged why it was kept (a size that had to be found)
};
struct ExtractionNotes {
  std::vector<std::wstring> restored;  // entries whose one damaged bit was restored exactly
  // Entries left out: whatever the caller put here first (the scan's), then extraction's.
  std::vector<std::wstring> leftOut;
  // Entries the system refused to write (a full disk, a name it refuses); also in leftOut. A file saved
  // from the folder lacks them through no fault of the damaged file.
  std::vector<std::wstring> refused;
  // Entries kept although their data disagrees with their CRC-32 (after any restoration); the caller
  // tells them, once it knows whether the package step mended or replaced the part. A later row of the
  // same name that is whole takes its earlier namesake out of the list again.
  std::vector<DamagedEntry> damaged;
};

// Writes every row of the scan table below `folder`. False, with nothing done, when the scan table is
// empty; true otherwise however many entries could be written. An entry that the system refuses to
// write is logged in black with the system's words, and extraction goes on with the next row. A cleared
// processing flag ends extraction within one buffer of the entry being written (that entry is left out),
// so Stop takes effect at once even inside one huge entry. An entry whose one damaged bit was restored
// (see restore/bit_restoration.h) is logged in black. A row named like a folder (ending in a separator) is made
// as a folder. A row whose size the scanner had to find is logged when its CRC-32 says the data found is
// not whole, and when nothing could be made of it (it is then left out). An entry the system refuses to
// write, or whose subfolder it refuses to make, is left out too; the first subfolder refused in a file
// is also shown in a message box, once, so a file full of such names cannot bury the user in boxes.
// What the caller must know goes to `notes` when given.
bool ExtractAllEntries(const std::wstring& folder, const std::wstring& damagedPath, JobParams& params,
                       ExtractionNotes* notes = nullptr);

// Removes every ':' from `name`, creates the subfolders it implies below `folder` (which ends in a
// separator) and turns `name` into the full target path. False, with nothing created and `problem`
// empty, for a name that resolves to a place outside the folder (or to the folder itself); false with
// the system's words in `problem` when a subfolder cannot be created (a name too long for the file
// system, a full disk).
bool PrepareEntryPath(const std::wstring& folder, std::wstring& name, std::wstring& problem);

// What an entry's CRC-32 says of the file extraction wrote for it.
enum class CrcVerdict {
  NotJudged,    // nothing was written, or the entry knows no CRC-32
  Matches,      // the file holds exactly the data the CRC-32 was made of (after any restoration)
  MatchesAtAnotherSize,  // so it does, and its size is not the one the header gave: that field was wrong
  Contradicts,  // the file was kept as found (or as far as its stream went) and disagrees with its CRC-32
};

// Writes the entry's file at `targetPath`, or nothing: the file appears only once it is complete (an
// XML part whose data is damaged keeps what inflated before the damage), so a failed write never leaves
// a partial file. Empty when the file was written or the entry's data is damaged or cut short;
// otherwise the system's words for the failure (a full disk, a file size limit, a name the file system
// refuses, the damaged file no longer readable). `keepGoing`, when given, is asked before every buffer
// that is read, copied or inflated; once it says no the entry is abandoned and nothing is written. With
// `restoration`, an entry whose data no longer matches its CRC-32 by one flipped bit is restored, within
// the restoration's budget. `verdict`, when given, receives what the entry's CRC-32 says of the file
// written.
std::wstring ExtractEntry(const SalvageEntry& entry, const std::wstring& damagedPath, const std::wstring& targetPath,
                          const std::function<bool()>& keepGoing = {}, BitRestoration* restoration = nullptr,
                          CrcVerdict* verdict = nullptr);
