#pragma once
// Builds damaged ZIP files byte by byte: local headers with any field values, raw bytes, descriptors.
// Header-only, because the layer's test program is made of its *_test.cpp files.

#include <zlib.h>

#include <cstdint>
#include <string_view>

#include "support/test_support.h"

struct HeaderFields {
  std::uint16_t method = 0;
  std::uint16_t flags = 0;
  std::uint32_t compressedSize = 0;
  std::uint32_t uncompressedSize = 0;
  Bytes extra;
  std::uint32_t crc32 = 0;
};

inline std::uint32_t Crc32Of(const Bytes& data) {
  return static_cast<std::uint32_t>(crc32(0, data.data(), static_cast<uInt>(data.size())));
}

class ZipBuilder {
 public:
  // A local header with `fields` and the name's bytes as they are, followed by `data`. Returns the
  // offset of the entry's data (after the name and the extra field).
  std::uint64_t Header(std::string_view name, const HeaderFields& fields, const Bytes& data = {}) {
    Raw("PK\x03\x04");
    Le16(20);
    Le16(fields.flags);
    Le16(fields.method);
    Le32(0);  // time and date
    Le32(fields.crc32);
    Le32(fields.compressedSize);
    Le32(fields.uncompressedSize);
    Le16(static_cast<std::uint16_t>(name.size()));
    Le16(static_cast<std::uint16_t>(fields.extra.size()));
    Raw(BytesOf(name)).Raw(fields.extra);
    const std::uint64_t dataOffset = bytes_.size();
    Raw(data);
    return dataOffset;
  }

  std::uint64_t Stored(std::string_view name, const Bytes& data) {
    const auto size = static_cast<std::uint32_t>(data.size());
    return Header(name, {0, 0, size, size, {}, Crc32Of(data)}, data);
  }

  std::uint64_t Deflated(std::string_view name, const Bytes& plain) {
    const Bytes packed = RawDeflate(plain);
    return Header(name,
                  {8, 0, static_cast<std::uint32_t>(packed.size()), static_cast<std::uint32_t>(plain.size()), {},
                   Crc32Of(plain)},
                  packed);
  }

  ZipBuilder& Descriptor(std::uint32_t compressed, std::uint32_t uncompressed, std::uint32_t crc = 0) {
    Raw("PK\x07\x08");
    Le32(crc);
    Le32(compressed);
    Le32(uncompressed);
    return *this;
  }

  ZipBuilder& Raw(const Bytes& bytes) {
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    return *this;
  }
  ZipBuilder& Raw(std::string_view text) { return Raw(BytesOf(text)); }

  std::uint64_t size() const { return bytes_.size(); }
  const Bytes& bytes() const { return bytes_; }

 private:
  void Le16(std::uint16_t v) { Raw(Bytes{static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)}); }
  void Le32(std::uint32_t v) {
    Le16(static_cast<std::uint16_t>(v));
    Le16(static_cast<std::uint16_t>(v >> 16));
  }

  Bytes bytes_;
};
