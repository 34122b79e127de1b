#pragma once
// One entry found by the local-header scanner in a damaged file.

#include <cstdint>
#include <string>

struct SalvageEntry {
  std::uint32_t compressedSize = 0;    // bytes of entry data stored in the damaged file
  std::uint32_t uncompressedSize = 0;  // bytes the entry has once decompressed
  std::wstring name;                   // converted name, '\' separators, at most 1023 characters
  std::uint64_t dataOffset = 0;        // offset of the entry's first data byte in the damaged file
};

inline constexpr std::size_t kMaxEntryNameLength = 1023;

// The most rows one scan keeps: a new archive holds at most this many entries, and the scan table and
// the files extraction makes must stay bounded whatever a damaged file packs into itself.
inline constexpr std::size_t kMaxScanRows = 65535;
