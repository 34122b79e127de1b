/*
 * Reads a ZIP archive from its end record through the central directory to the local headers, and
 * unpacks single entries. ParseZip finds the end record, then has ReadCentral and ReadLocal fill
 * one entry per central header while the directory position moves along. Both check ranges with
 * Fits before reading, because Le16 and Le32 throw past the end. The first fault sets `error` and
 * stops the walk; entries completed before it stay in the result, with `valid` false.
 */
#include "support/zip_parse.h"

#include <zlib.h>

namespace test_zip {

namespace {

// Values as Le32 reads them: the bytes 50 4B 03 04 give 0x04034B50.
constexpr std::uint32_t kLocalSignature = 0x04034B50;
constexpr std::uint32_t kCentralSignature = 0x02014B50;
constexpr std::uint32_t kDescriptorSignature = 0x08074B50;
constexpr std::uint32_t kEndSignature = 0x06054B50;

// Subtracting keeps a huge size from wrapping round: in 100 bytes, at 96 and size 8 test 8 <= 4
// and fail. The check of `at` must come first, or the subtraction itself could wrap.
bool Fits(const Bytes& b, std::size_t at, std::size_t size) { return at <= b.size() && size <= b.size() - at; }

// Checks nothing itself; the range must have passed Fits.
Bytes Slice(const Bytes& b, std::size_t at, std::size_t size) {
  return Bytes(b.begin() + static_cast<std::ptrdiff_t>(at), b.begin() + static_cast<std::ptrdiff_t>(at + size));
}

// Reads the fields from `versionNeeded` on; `at` points at them, the name and extra field follow after
// `fixedSize` more bytes of the header.
void ReadSharedFields(const Bytes& b, std::size_t at, HeaderFields& h) {
  // Takes 22 bytes from `at`. The local form passes offset 4 and the central form 6, so the name
  // length follows at 26 in one and at 28 in the other.
  h.versionNeeded = Le16(b, at);
  h.flags = Le16(b, at + 2);
  h.method = Le16(b, at + 4);
  h.dosTime = Le16(b, at + 6);
  h.dosDate = Le16(b, at + 8);
  h.crc = Le32(b, at + 10);
  h.compressedSize = Le32(b, at + 14);
  h.uncompressedSize = Le32(b, at + 18);
}

bool ReadLocal(const Bytes& zip, ParsedEntry& e, std::string& error) {
  const std::size_t local = e.localHeaderOffset;
  if (!Fits(zip, local, 30) || Le32(zip, local) != kLocalSignature) {
    error = "no local header for " + e.central.name;
    return false;
  }
  ReadSharedFields(zip, local + 4, e.local);
  const std::size_t nameLength = Le16(zip, local + 26), extraLength = Le16(zip, local + 28);
  // Uses the local header's own lengths, since its extra field may differ from the central one. A
  // name of 8 bytes and an extra field of 4 put the data at local + 42.
  e.dataOffset = local + 30 + nameLength + extraLength;
  // The data size comes from the central header, because the local one may hold 0 when a
  // descriptor follows the data.
  if (!Fits(zip, local + 30, nameLength + extraLength) || !Fits(zip, e.dataOffset, e.central.compressedSize)) {
    error = "local header or data of " + e.central.name + " runs past the end";
    return false;
  }
  e.local.name.assign(zip.begin() + static_cast<std::ptrdiff_t>(local + 30),
                      zip.begin() + static_cast<std::ptrdiff_t>(local + 30 + nameLength));
  e.local.extra = Slice(zip, local + 30 + nameLength, extraLength);
  e.data = Slice(zip, e.dataOffset, e.central.compressedSize);
  e.endOffset = e.dataOffset + e.central.compressedSize;
  // Recognised by its signature, whatever the flags say; otherwise the entry ends with its data,
  // which is no error.
  if (Fits(zip, e.endOffset, 16) && Le32(zip, e.endOffset) == kDescriptorSignature) {
    e.hasDescriptor = true;
    e.descriptorCrc = Le32(zip, e.endOffset + 4);
    e.descriptorCompressed = Le32(zip, e.endOffset + 8);
    e.descriptorUncompressed = Le32(zip, e.endOffset + 12);
    e.endOffset += 16;
  }
  return true;
}

bool ReadCentral(const Bytes& zip, std::size_t& at, ParsedEntry& e, std::string& error) {
  if (!Fits(zip, at, 46) || Le32(zip, at) != kCentralSignature) {
    error = "no central header at " + std::to_string(at);
    return false;
  }
  e.versionMadeBy = Le16(zip, at + 4);
  ReadSharedFields(zip, at + 6, e.central);
  const std::size_t nameLength = Le16(zip, at + 28), extraLength = Le16(zip, at + 30);
  e.commentLength = Le16(zip, at + 32);
  e.disk = Le16(zip, at + 34);
  e.internalAttributes = Le16(zip, at + 36);
  e.externalAttributes = Le32(zip, at + 38);
  e.localHeaderOffset = Le32(zip, at + 42);
  if (!Fits(zip, at + 46, nameLength + extraLength + e.commentLength)) {
    error = "central header at " + std::to_string(at) + " runs past the end";
    return false;
  }
  e.central.name.assign(zip.begin() + static_cast<std::ptrdiff_t>(at + 46),
                        zip.begin() + static_cast<std::ptrdiff_t>(at + 46 + nameLength));
  e.central.extra = Slice(zip, at + 46 + nameLength, extraLength);
  // Moves on only once the whole header has been read; a name of 8 bytes without extra field or
  // comment advances 54.
  at += 46 + nameLength + extraLength + e.commentLength;
  return true;
}

}  // namespace

std::uint16_t Le16(const Bytes& b, std::size_t at) {
  return static_cast<std::uint16_t>(b.at(at) | b.at(at + 1) << 8);
}

std::uint32_t Le32(const Bytes& b, std::size_t at) {
  return static_cast<std::uint32_t>(Le16(b, at)) | static_cast<std::uint32_t>(Le16(b, at + 2)) << 16;
}

ParsedArchive ParseZip(const Bytes& zip) {
  ParsedArchive archive;
  if (zip.size() < 22) {
    archive.error = "shorter than an end record";
    return archive;
  }
  // An end record without a comment takes 22 bytes, so this is the last place one can start. In a
  // 122-byte file with a 10-byte comment the search starts at 100 and stops at 90.
  std::size_t end = zip.size() - 22;
  while (end > 0 && Le32(zip, end) != kEndSignature) --end;
  if (Le32(zip, end) != kEndSignature) {
    archive.error = "no end record";
    return archive;
  }
  archive.endRecordOffset = end;
  archive.diskNumber = Le16(zip, end + 4);
  archive.directoryDisk = Le16(zip, end + 6);
  archive.entriesOnDisk = Le16(zip, end + 8);
  archive.totalEntries = Le16(zip, end + 10);
  archive.directorySize = Le32(zip, end + 12);
  archive.directoryOffset = Le32(zip, end + 16);
  archive.commentLength = Le16(zip, end + 20);
  std::size_t at = archive.directoryOffset;
  for (int i = 0; i < archive.totalEntries; ++i) {
    ParsedEntry e;
    // ReadCentral must run first: ReadLocal needs the offset, size and name it fills in.
    if (!ReadCentral(zip, at, e, archive.error) || !ReadLocal(zip, e, archive.error)) return archive;
    archive.entries.push_back(std::move(e));
  }
  // The headers must fill the recorded size exactly: two of 54 bytes need a directory size of 108.
  if (at != archive.directoryOffset + archive.directorySize) {
    archive.error = "central directory size does not match its headers";
    return archive;
  }
  archive.valid = true;
  return archive;
}

bool UnpackEntry(const ParsedEntry& entry, Bytes& content) {
  if (entry.central.method == 0) {
    content = entry.data;
    return true;
  }
  // The spare byte makes over-long data show: when 100 bytes are expected the buffer holds 101,
  // and a longer result fails the final size test. Adding as size_t avoids a wrap at 32 bits where
  // size_t is wider.
  content.assign(entry.central.uncompressedSize + std::size_t{1}, 0);
  z_stream z{};
  if (inflateInit2(&z, -15) != Z_OK) return false;
  z.next_in = const_cast<Bytef*>(entry.data.data());
  z.avail_in = static_cast<uInt>(entry.data.size());
  z.next_out = content.data();
  z.avail_out = static_cast<uInt>(content.size());
  const int rc = inflate(&z, Z_FINISH);
  content.resize(z.total_out);
  inflateEnd(&z);
  return rc == Z_STREAM_END && content.size() == entry.central.uncompressedSize;
}

std::uint32_t Crc32(const Bytes& data) {
  return static_cast<std::uint32_t>(crc32(0, data.data(), static_cast<uInt>(data.size())));
}

}  // namespace test_zip
