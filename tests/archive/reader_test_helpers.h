#pragma once
// Helpers for the archive reader's tests: end records written byte by byte, sample data, and a handle
// that closes itself.

#include <cstdint>
#include <string>

#include "archive/archive_reader.h"
#include "support/test_support.h"

// Closes the handle it holds when the test leaves the scope, whatever the outcome.
struct ReaderHandle {
  ReaderHandle() = default;
  ReaderHandle(const ReaderHandle&) = delete;
  ReaderHandle& operator=(const ReaderHandle&) = delete;
  ~ReaderHandle() {
    if (handle) ArchiveReaderClose(handle);
  }
  operator ArchiveReader() const { return handle; }
  ArchiveReader handle = nullptr;
};

struct EndRecordFields {
  std::uint16_t thisDisk = 0;
  std::uint16_t centralDisk = 0;
  std::uint16_t entriesHere = 0;
  std::uint16_t entriesTotal = 0;
  std::uint32_t centralSize = 0;
  std::uint32_t centralOffset = 0;
  std::uint16_t commentLength = 0;
};

inline void AppendLe(Bytes& out, std::uint32_t value, int width) {
  for (int i = 0; i < width; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

inline Bytes EndRecord(const EndRecordFields& f = {}) {
  Bytes out = {0x50, 0x4B, 0x05, 0x06};
  AppendLe(out, f.thisDisk, 2);
  AppendLe(out, f.centralDisk, 2);
  AppendLe(out, f.entriesHere, 2);
  AppendLe(out, f.entriesTotal, 2);
  AppendLe(out, f.centralSize, 4);
  AppendLe(out, f.centralOffset, 4);
  AppendLe(out, f.commentLength, 2);
  return out;
}

inline Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

// Text that deflates the way document XML does: repetitive words with changing numbers.
inline Bytes TextLikeBytes(std::size_t size) {
  static const char* const kWords[] = {"<draw:frame ", "svg:x=\"", "cm\" ", "<text:p>", "</text:p>\n",
                                       "style:name=\"P", "\"/>", "fo:font-size=\"", "pt\" "};
  std::string text;
  text.reserve(size + 32);
  for (std::uint32_t i = 0; text.size() < size; ++i) {
    text += kWords[(i * 7 + i / 5) % 9];
    text += std::to_string((i * 2654435761u) % 1000);
  }
  text.resize(size);
  return BytesOf(text);
}

// Text-like stretches interleaved with noise, so the inflater meets both kinds of block.
inline Bytes MixedBytes(std::size_t size) {
  Bytes out;
  out.reserve(size);
  for (std::uint32_t part = 0; out.size() < size; ++part) {
    const Bytes piece = part % 4 == 3 ? NoiseBytes(64 * 1024, part + 1) : TextLikeBytes(192 * 1024);
    out.insert(out.end(), piece.begin(), piece.end());
  }
  out.resize(size);
  return out;
}

// An empty block still gets a pointer: a null one would ask for a built-in resource.
inline std::int32_t OpenMemory(ArchiveReader* out, const Bytes& bytes, std::uint32_t extraFlags = 0) {
  static const std::uint8_t kNothing = 0;
  return ArchiveReaderOpen(out, bytes.empty() ? &kNothing : bytes.data(), static_cast<std::uint32_t>(bytes.size()),
                           AR_OPEN_MEMORY | extraFlags, nullptr);
}

// The extractor's entry: only the two sizes matter in raw mode.
inline ArchiveEntry RawEntry(std::size_t packed, std::size_t size) {
  return {.attributes = 0, .lastAccessTime = 0, .creationTime = 0, .lastWriteTime = 0,
          .compressedSize = static_cast<std::uint32_t>(packed), .uncompressedSize = static_cast<std::uint32_t>(size)};
}
