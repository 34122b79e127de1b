// The caller's file names, wide or ISO-8859-1, as file-system paths.

#include <cwchar>
#include <new>

#include "archive/reader_internal.h"
#include "archive/wide_text.h"

namespace reader {

std::int32_t FsPathOfName(const void* name, bool wide, std::string& path) {
  if (!name) return AR_ERR_OPEN;
  // The codec answers with codes only, so an allocation failure of the conversion becomes one.
  try {
    path = wide ? ToFsPath(static_cast<const wchar_t*>(name)) : ToFsPath(FromLatin1(static_cast<const char*>(name)));
  } catch (const std::bad_alloc&) {
    return AR_ERR_MEMORY;
  }
  return AR_OK;
}

std::int32_t FsPathOfTarget(const void* name, bool wide, std::string& path) {
  const std::int32_t rc = FsPathOfName(name, wide, path);
  for (char& c : path)
    if (c == '\\') c = '/';
  return rc;
}

}  // namespace reader
