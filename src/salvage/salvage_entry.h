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
