#pragma once
// An entry stored as it is, with no extra field. The OpenDocument package format wants its first entry,
// `mimetype`, in exactly that form (so that tools which read the first bytes of a file recognise the
// type); every other entry keeps the writer's own rules (see archive_writer.h).

#include <cstdint>

#include "archive/archive_writer.h"

// As ArchiveWriterAdd (same arguments, kinds and result codes), except that the entry is always stored
// (method 0) and both its local and central headers carry an empty extra field.
std::int32_t ArchiveWriterAddPlainStored(ArchiveWriter writer, const wchar_t* name, const void* source,
                                         std::uint32_t length, std::int32_t kind);
