#pragma once
// What a damaged deflate stream gave before its damage. An XML part can be mended from any prefix of
// its text (the package layer's XML rescue), so for XML entries those bytes are worth keeping where
// every other kind of entry is dropped whole.

#include <string>

#include "salvage/salvage_entry.h"

// True for an entry name that ends in ".xml" (any case).
bool IsXmlEntryName(const std::wstring& name);

// Inflates the entry's raw DEFLATE data from the damaged file `damaged` as far as it goes (the end of
// the stream, the first fault, the end of the data, or the uncompressed size when the entry knows it)
// and writes those bytes at `targetPath`, unless a file already stands there (a complete earlier copy
// of the same name is worth more) or nothing came out. Bounded memory. True when it wrote the file.
bool KeepInflatedPrefix(const SalvageEntry& entry, int damaged, const std::wstring& targetPath);
