#pragma once
// An independent ZIP parser for the tests: it keeps every header field of the central and the local
// form, so tests can check what the writer wrote and what the salvage must find. It throws and asserts
// nothing: a fault is reported in `error`.

#include <cstdint>
#include <string>
#include <vector>

#include "support/test_support.h"

// Named apart: the layers' own test helpers (ZIP builders) use the same short names.
namespace test_zip {

std::uint16_t Le16(const Bytes& b, std::size_t at);
std::uint32_t Le32(const Bytes& b, std::size_t at);

// The header fields shared by the local and the central form.
struct HeaderFields {
  std::uint16_t versionNeeded = 0, flags = 0, method = 0, dosTime = 0, dosDate = 0;
  std::uint32_t crc = 0, compressedSize = 0, uncompressedSize = 0;
  std::string name;
  Bytes extra;
};

struct ParsedEntry {
  HeaderFields central, local;
  std::uint16_t versionMadeBy = 0, commentLength = 0, disk = 0, internalAttributes = 0;
  std::uint32_t externalAttributes = 0, localHeaderOffset = 0;
  std::size_t dataOffset = 0;
  Bytes data;  // the stored bytes between local header and descriptor
  bool hasDescriptor = false;
  std::uint32_t descriptorCrc = 0, descriptorCompressed = 0, descriptorUncompressed = 0;
  std::size_t endOffset = 0;  // just after the data (and the descriptor)
};

struct ParsedArchive {
  bool valid = false;
  std::string error;  // the first fault, when not valid
  std::vector<ParsedEntry> entries;
  std::size_t endRecordOffset = 0;
  std::uint16_t diskNumber = 0, directoryDisk = 0, entriesOnDisk = 0, totalEntries = 0, commentLength = 0;
  std::uint32_t directorySize = 0, directoryOffset = 0;
};

// Parses `zip` from the end record nearest its end, following the central directory to every local
// header. Offsets are positions in `zip`.
ParsedArchive ParseZip(const Bytes& zip);

// The unpacked content of an entry (stored data, or inflated); false when the data does not inflate to
// exactly the central uncompressed size.
bool UnpackEntry(const ParsedEntry& entry, Bytes& content);

std::uint32_t Crc32(const Bytes& data);

}  // namespace test_zip
