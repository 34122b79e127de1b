#pragma once
// An entry whose compressed size the scanner had to find (the header's could not be right) may have
// been given too little or too much data; its CRC-32, where the header or descriptor holds one, tells
// whether the file extraction wrote from it is whole.

#include <string>

#include "salvage/salvage_entry.h"

enum class FoundSizeOutcome {
  Whole,         // written, and its CRC-32 agrees (or none is known)
  NotWholeKept,  // an XML part whose CRC-32 disagrees: kept as found, for the XML rescue to mend
  LeftOut,       // nothing could be made of it, or a file whose CRC-32 disagrees (removed again)
};

// Judges what extraction made at `targetPath` of an entry with `sizeFound`. A file that is not whole
// is removed unless it is an XML part: a picture that is not whole is worth less than the stand-in the
// package step puts in its place.
FoundSizeOutcome CheckFoundSize(const SalvageEntry& entry, const std::wstring& targetPath);

// The log phrase (after the file's path) for an outcome other than Whole.
std::wstring FoundSizeLine(const SalvageEntry& entry, FoundSizeOutcome outcome);

// The CRC-32 of the file at `path`; false when it cannot be read.
bool FileCrc(const std::wstring& path, std::uint32_t& crc);
// The same for the whole of the open file `fd`.
bool FdCrc(int fd, std::uint32_t& crc);
