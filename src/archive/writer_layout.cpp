// The byte layout of local headers, extra fields, data descriptors, central headers and the end record.

#include <cstring>

#include "archive/writer_internal.h"

namespace {

// Appends values at out_ + size_, low byte first, and returns itself so that a record reads as one
// chain in field order. It checks no bounds: the caller's buffer must hold the whole record, name
// and extra field included.
class LittleEndian {
 public:
  explicit LittleEndian(std::uint8_t* out) : out_(out) {}
  LittleEndian& u8(std::uint8_t v) { out_[size_++] = v; return *this; }
  // The low byte goes first, so 0x5455 is stored as 55 54; u32 builds on this and puts its low
  // half first.
  LittleEndian& u16(std::uint16_t v) { return u8(static_cast<std::uint8_t>(v)).u8(static_cast<std::uint8_t>(v >> 8)); }
  LittleEndian& u32(std::uint32_t v) { return u16(static_cast<std::uint16_t>(v)).u16(static_cast<std::uint16_t>(v >> 16)); }
  LittleEndian& bytes(std::string_view text) {
    std::memcpy(out_ + size_, text.data(), text.size());
    size_ += text.size();
    return *this;
  }
  std::size_t size() const { return size_; }

 private:
  std::uint8_t* out_;
  std::size_t size_ = 0;
};

constexpr std::uint16_t kExtendedTimestampTag = 0x5455;
constexpr std::uint8_t kAllThreeTimes = 0x07;

// The fields the local and central headers share, from "version needed" to the name length.
void PutCommonFields(LittleEndian& out, const WriterRecord& record, std::uint16_t flags) {
  // The name length is cut to 16 bits while bytes() later copies the whole name, so a name must
  // not exceed 65535 bytes or the header would disagree with what follows it.
  out.u16(kVersionNeeded).u16(flags).u16(record.method)
      .u16(record.times.dosTime).u16(record.times.dosDate)
      .u32(record.crc).u32(record.compressedSize).u32(record.uncompressedSize)
      .u16(static_cast<std::uint16_t>(record.name.size()));
}

}  // namespace

std::size_t PutLocalHeader(const WriterRecord& record, std::uint8_t* buffer) {
  LittleEndian out(buffer);
  out.u32(0x04034B50);
  PutCommonFields(out, record, record.localFlags);
  // Both lengths come before the name and the extra field. The announced extra size must match the
  // bytes written below: tag 2, length 2, flags 1 and three times of 4 make 17.
  out.u16(record.timestampFields ? kLocalExtraSize : 0).bytes(record.name);
  if (!record.timestampFields) return out.size();
  out.u16(kExtendedTimestampTag).u16(kLocalExtraSize - 4).u8(kAllThreeTimes)
      .u32(record.times.lastWrite).u32(record.times.lastAccess).u32(record.times.creation);
  return out.size();
}

std::size_t PutCentralHeader(const WriterRecord& record, std::uint8_t* buffer) {
  LittleEndian out(buffer);
  out.u32(0x02014B50).u16(kVersionMadeBy);
  PutCommonFields(out, record, record.centralFlags);
  // The three zeros are the comment length, the disk number and the internal attributes. The extra
  // field here takes 2 + 2 + 1 + 4 = 9 bytes.
  out.u16(record.timestampFields ? kCentralExtraSize : 0).u16(0).u16(0).u16(0)
      .u32(record.externalAttributes).u32(record.localHeaderOffset).bytes(record.name);
  if (!record.timestampFields) return out.size();
  // The flags still announce all three times although the central form carries only the first.
  out.u16(kExtendedTimestampTag).u16(kCentralExtraSize - 4).u8(kAllThreeTimes).u32(record.times.lastWrite);
  return out.size();
}

std::size_t PutDescriptor(const WriterRecord& record, std::uint8_t* buffer) {
  LittleEndian out(buffer);
  out.u32(0x08074B50).u32(record.crc).u32(record.compressedSize).u32(record.uncompressedSize);
  return out.size();
}

std::size_t PutEndRecord(std::uint16_t entries, std::uint32_t directorySize, std::uint32_t directoryOffset,
                         std::uint8_t* buffer) {
  LittleEndian out(buffer);
  // The entry count appears twice, for this disk and for the whole archive, which are the same in
  // a single-volume file; the last zero is the comment length.
  out.u32(0x06054B50).u16(0).u16(0).u16(entries).u16(entries)
      .u32(directorySize).u32(directoryOffset).u16(0);
  return out.size();
}
