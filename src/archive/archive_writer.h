#pragma once
// Archive writer: builds a new ZIP archive one entry at a time and finishes it with the central
// directory at close. Plain functions over an opaque handle; results are AW_* codes (0 is success),
// each with a fixed message text; nothing throws. When a call fails because a system call failed,
// errno holds that call's error on return, so a caller can name the reason in the system's words.
//
//   ArchiveWriter writer = ArchiveWriterCreate(L"/out/new.odg", 0, AW_TO_FILE, &rc);
//   ArchiveWriterAdd(writer, L"Pictures\\a.png", L"/work/Pictures/a.png", 0, AW_FROM_FILE);
//   rc = ArchiveWriterClose(writer);

#include <cstdint>

inline constexpr std::int32_t AW_OK = 0;
inline constexpr std::int32_t AW_ERR_DUPLICATE = 0x00000100;
inline constexpr std::int32_t AW_ERR_OPEN = 0x00000200;
inline constexpr std::int32_t AW_ERR_MEMORY = 0x00000300;
inline constexpr std::int32_t AW_ERR_WRITE = 0x00000400;
inline constexpr std::int32_t AW_ERR_READ = 0x00000800;  // add: the source could not be read to its end
inline constexpr std::int32_t AW_ERR_ARGS = 0x00010000;
inline constexpr std::int32_t AW_ERR_MEMORY_FULL = 0x00030000;
inline constexpr std::int32_t AW_ERR_EARLIER = 0x00040000;
inline constexpr std::int32_t AW_ERR_WRONG_HANDLE = 0x00080000;
inline constexpr std::int32_t AW_ERR_SEEK = 0x02000000;
inline constexpr std::int32_t AW_ERR_CHANGED = 0x04000000;

// Create kinds.
inline constexpr std::int32_t AW_TO_HANDLE = 1;  // target is ArchiveFdArg(fd) (see archive_reader.h)
inline constexpr std::int32_t AW_TO_FILE = 2;    // target is a const wchar_t* path
inline constexpr std::int32_t AW_TO_MEMORY = 3;  // target is a block of `length` bytes, or null

// Add kinds.
inline constexpr std::int32_t AW_FROM_HANDLE = 1;
inline constexpr std::int32_t AW_FROM_FILE = 2;
inline constexpr std::int32_t AW_FROM_MEMORY = 3;
inline constexpr std::int32_t AW_FOLDER = 4;

struct ArchiveWriterState;
using ArchiveWriter = ArchiveWriterState*;

// Null on failure; `result`, when given, receives the code either way.
ArchiveWriter ArchiveWriterCreate(const void* target, std::uint32_t length, std::int32_t kind,
                                  std::int32_t* result = nullptr);
// `name` uses '\' or '/' as separator and must convert to ISO-8859-1 in at most 65,535 bytes (a folder's
// trailing '/' included): the most a ZIP header's name-length field holds.
// Each character becomes one byte of the stored name. When those bytes are UTF-8 and not plain ASCII
// the entry carries the UTF-8 flag (general-purpose bit 11), as LibreOffice writes such names, so strict
// readers show them as the manifest spells them.
std::int32_t ArchiveWriterAdd(ArchiveWriter writer, const wchar_t* name, const void* source,
                              std::uint32_t length, std::int32_t kind);
// Writes the central directory and the end record, then destroys the handle (except a null or foreign
// one).
std::int32_t ArchiveWriterClose(ArchiveWriter writer);

// For an AW_TO_MEMORY writer: finishes the archive (central directory and end record; later additions
// answer "Caller: additions to the zip have already been ended") and gives its bytes, valid until the
// next call on the handle.
std::int32_t ArchiveWriterGetMemory(ArchiveWriter writer, const void** data, std::uint32_t* length);

// The fixed message text of a result code ("unknown zip result code" for any other value).
const char* ArchiveWriterMessage(std::int32_t code);
