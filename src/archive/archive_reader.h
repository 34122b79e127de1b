#pragma once
// Archive reader: unpacks raw DEFLATE streams (raw mode) and recognises ZIP archives by their end record
// or gzip files by their signature (container mode). Plain functions over an opaque handle; every
// function returns an AR_* code (0 is success) and nothing throws.
//
// Typical use, one raw stream in a file:
//   ArchiveReader reader;
//   if (ArchiveReaderOpenRaw(&reader, L"/tmp/x", nullptr) == AR_OK) {
//     ArchiveEntry entry{}; entry.compressedSize = packed; entry.uncompressedSize = size;
//     int32_t rc;
//     do rc = ArchiveReaderUnpackToBuffer(reader, buffer, sizeof buffer, &entry);  // entry.compressedSize
//     while (rc == AR_MORE_DATA && entry.compressedSize != 0);                    // = bytes produced
//     ArchiveReaderClose(reader);
//   }
//
// All sizes and positions are 32-bit; a source of 4 GiB or more (counted from the start position) is
// refused at open with AR_ERR_FORMAT. On failure of a system call, errno holds that call's error.

#include <cstdint>

inline constexpr std::int32_t AR_OK = 0;
inline constexpr std::int32_t AR_ERR_OPEN = 1;
inline constexpr std::int32_t AR_ERR_MEMORY = 2;
inline constexpr std::int32_t AR_ERR_WRITE = 3;
inline constexpr std::int32_t AR_ERR_RESOURCE = 4;
inline constexpr std::int32_t AR_MORE_DATA = 5;
inline constexpr std::int32_t AR_ERR_FORMAT = 6;
inline constexpr std::int32_t AR_ERR_READ = 7;
inline constexpr std::int32_t AR_ERR_MULTI_DISK = 8;
inline constexpr std::int32_t AR_ERR_HANDLE = 9;
inline constexpr std::int32_t AR_ERR_SEEK = 16;
inline constexpr std::int32_t AR_ERR_DATA = 18;
inline constexpr std::int32_t AR_ERR_PASSWORD = 19;

// Open flags. The source kind (flags without AR_OPEN_RAW, AR_WIDE_NAMES and 0x40000000) must be exactly
// one of MEMORY, FILE, HANDLE.
inline constexpr std::uint32_t AR_OPEN_MEMORY = 0x1;  // null pointer: built-in resource number = low 16 bits of length
inline constexpr std::uint32_t AR_OPEN_FILE = 0x2;
inline constexpr std::uint32_t AR_OPEN_HANDLE = 0x4;  // source is ArchiveFdArg(fd); the caller keeps the fd
inline constexpr std::uint32_t AR_OPEN_RAW = 0x8;
inline constexpr std::uint32_t AR_WIDE_NAMES = 0x80000000u;  // names are const wchar_t*, else ISO-8859-1 const char*

// Unpack flags.
inline constexpr std::uint32_t AR_TO_BUFFER = 0x1;
inline constexpr std::uint32_t AR_MAKE_FOLDERS = 0x2;
inline constexpr std::uint32_t AR_TO_HANDLE = 4;  // the whole flags value; target is ArchiveFdArg(fd)

struct ArchiveReaderState;
using ArchiveReader = ArchiveReaderState*;

// The caller's description of the item to unpack. Times are Windows file times (100 ns since 1601).
struct ArchiveEntry {
  std::uint32_t attributes;  // 0x10 marks a folder item
  std::uint64_t lastAccessTime;
  std::uint64_t creationTime;
  std::uint64_t lastWriteTime;
  std::uint32_t compressedSize;    // raw mode: stream length; after an unpack to buffer: bytes produced
  std::uint32_t uncompressedSize;  // raw mode: bytes the stream unpacks to
};

// Passes an open file descriptor where a source or target pointer is expected.
inline const void* ArchiveFdArg(int fd) {
  return reinterpret_cast<const void*>(static_cast<std::intptr_t>(fd));
}

std::int32_t ArchiveReaderOpen(ArchiveReader* out, const void* source, std::uint32_t length,
                               std::uint32_t flags, const char* password);
std::int32_t ArchiveReaderOpenRaw(ArchiveReader* out, const wchar_t* fileName, const char* password);

// `length` is the buffer's size for AR_TO_BUFFER and unused otherwise.
std::int32_t ArchiveReaderUnpack(ArchiveReader reader, const void* target, std::uint32_t length,
                                 ArchiveEntry* entry, std::uint32_t flags);
std::int32_t ArchiveReaderUnpackToBuffer(ArchiveReader reader, void* buffer, std::uint32_t length,
                                         ArchiveEntry* entry);
std::int32_t ArchiveReaderClose(ArchiveReader reader);
