/*
 * Decides whether a salvaged content.xml stays and, if not, replaces it with an empty document cut
 * from a built-in one. HasKeptContent and WriteDefaultContent share one test, so they agree on
 * what is kept.
 */
#include "package/default_content.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "archive/builtin_resources.h"
#include "archive/wide_text.h"
#include "package/content_body.h"
#include "package/file_io.h"

namespace {

bool IsKeptContent(const std::string& path) {
  // O_NOFOLLOW makes a link fail to open, and O_NONBLOCK keeps the open from hanging on a named
  // pipe. The size and type are then read from the opened file itself.
  UniqueFd existing(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
  struct stat info {};
  return existing.valid() && ::fstat(existing.get(), &info) == 0 && S_ISREG(info.st_mode) &&
         static_cast<std::size_t>(info.st_size) >= kDefaultContentKeepSize;
}

}  // namespace

bool HasKeptContent(const std::wstring& folder) { return IsKeptContent(ToFsPath(JoinPath(folder, L"content.xml"))); }

std::string DefaultContent(DocumentKind kind) {
  const BuiltinResource* resource = FindBuiltinResource(kDefaultContentResourceId);
  if (!resource) return {};
  std::string content(reinterpret_cast<const char*>(resource->data), resource->size);
  if (kind == DocumentKind::Drawing) return content;
  constexpr std::string_view kBodyEnd = "</office:body>";
  const std::size_t begin = content.find("<office:body>");
  const std::size_t end = content.find(kBodyEnd);
  // Without a plain body element to replace, the result is empty and WriteDefaultContent reports
  // failure.
  if (begin == std::string::npos || end == std::string::npos) return {};
  // The length includes the 14-character end tag: with begin 100 and end 150, 64 characters are
  // replaced.
  return content.replace(begin, end + kBodyEnd.size() - begin, EmptyContentBody(kind));
}

bool WriteDefaultContent(const std::wstring& folder, DocumentKind kind) {
  const std::wstring target = JoinPath(folder, L"content.xml");
  if (IsKeptContent(ToFsPath(target))) return true;
  const std::string content = DefaultContent(kind);
  if (content.empty()) return false;
  // Written beside and renamed over whatever stands there, so a link under that name is replaced, not
  // followed.
  PendingFile file(target);
  // Commit comes last, so a failed write does not replace what was there.
  return file.valid() && WriteAll(file.fd(), content.data(), content.size()) && file.Commit();
}
