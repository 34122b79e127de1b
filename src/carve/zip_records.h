#pragma once
// The few ZIP records carving looks for, read straight from the image's bytes (little-endian).

#include <cstddef>
#include <cstdint>

#include "archive/little_endian.h"

// The third and fourth bytes after "PK" of each record.
enum class ZipRecord { None, LocalHeader, CentralHeader, EndOfDirectory, DataDescriptor };

// Which record `p` (at least 4 bytes) begins, if any.
inline ZipRecord ZipRecordAt(const std::uint8_t* p) {
  if (p[0] != 'P' || p[1] != 'K') return ZipRecord::None;
  if (p[2] == 3 && p[3] == 4) return ZipRecord::LocalHeader;
  if (p[2] == 1 && p[3] == 2) return ZipRecord::CentralHeader;
  if (p[2] == 5 && p[3] == 6) return ZipRecord::EndOfDirectory;
  if (p[2] == 7 && p[3] == 8) return ZipRecord::DataDescriptor;
  return ZipRecord::None;
}

inline constexpr std::size_t kLocalHeaderSize = 30;
inline constexpr std::size_t kCentralHeaderSize = 46;
inline constexpr std::size_t kEndRecordSize = 22;
inline constexpr std::size_t kDataDescriptorSize = 16;  // with its signature, 32-bit sizes
// Bit 3 of the flags: the sizes and CRC-32 follow the data in a data descriptor.
inline constexpr std::uint16_t kSizesInDescriptor = 0x0008;
