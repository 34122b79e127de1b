#pragma once
// One entry found by the local-header scanner in a damaged file.

#include <cstdint>
#include <string>

struct SalvageEntry {
  std::uint32_t compressedSize = 0;    // bytes of entry data stored in the damaged file
  std::uint32_t uncompressedSize = 0;  // bytes the entry has once decompressed
  std::wstring name;                   // converted name, '\' separators, at most 1023 characters
  std::uint64_t dataOffset = 0;        // offset of the entry's first data byte in the damaged file
  std::uint32_t crc = 0;               // CRC-32 of the entry's content, when crcKnown
  bool crcKnown = false;               // the header or its data descriptor gave the CRC-32
  // The header's compressed size could not be right (or was lost); the data was taken to run to the next
  // record the scanner found, so only the CRC-32 can tell whether it is whole.
  bool sizeFound = false;
};

// A name ending in a separator is a folder: its data (if any) is skipped and it is made as a folder.
inline bool IsFolderEntryName(const std::wstring& name) {
  return !name.empty() && (name.back() == L'\\' || name.back() == L'/');
}

inline constexpr std::size_t kMaxEntryNameLength = 1023;

// The most rows one scan keeps: a new archive holds at most this many entries, and the scan table and
// the files extraction makes must stay bounded whatever a damaged file packs into itself.
inline constexpr std::size_t kMaxScanRows = 65535;
