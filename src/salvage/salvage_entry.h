#pragma once
// One entry found by the local-header scanner in a damaged file.

#include <cstdint>
#include <string>

struct SalvageEntry {
  std::uint32_t compressedSize = 0;    // bytes of entry data stored in the damaged file
  std::uint32_t uncompressedSize = 0;  // bytes the entry has once decompressed
  std::wstring name;                   // converted name, '\' separators, at most 1023 characters
  std::uint64_t dataOffset = 0;        // offset of the entry's first data byte in the damaged file
  // The CRC-32 of the entry's uncompressed data, from its data descriptor or its local header; only
  // used to prove that a damaged bit was restored exactly. Unknown when the header defers it to a
  // descriptor that was not found, or gives 0.
  std::uint32_t crc32 = 0;
  bool crcKnown = false;
  // The header's compressed size could not be right (or was lost); the data was taken to run to the next
  // record the scanner found, so only the CRC-32 can tell whether it is whole.
  bool sizeFound = false;
  // A stored entry whose uncompressed size disagreed with a compressed size that holds: the sizes above
  // were made equal, and the data's CRC-32 tells whether the field was the only damage.
  bool sizeFieldWrong = false;
};

// A name ending in a separator is a folder: its data (if any) is skipped and it is made as a folder.
inline bool IsFolderEntryName(const std::wstring& name) {
  return !name.empty() && (name.back() == L'\\' || name.back() == L'/');
}

inline constexpr std::size_t kMaxEntryNameLength = 1023;

// The most rows one scan keeps: a new archive holds at most this many entries, and the scan table and
// the files extraction makes must stay bounded whatever a damaged file packs into itself.
inline constexpr std::size_t kMaxScanRows = 65535;
