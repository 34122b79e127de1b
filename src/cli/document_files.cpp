/*
 * Judges a file by its name alone, never opening it.
 */
#include "document_files.h"

#include "archive/wide_text.h"
#include "package/document_type.h"

bool IsRepairableFileName(std::wstring_view fileName) { return HasOpenDocumentExtension(ToUtf8(fileName)); }
