#include "package/default_content.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "archive/builtin_resources.h"
#include "archive/wide_text.h"
#include "package/file_io.h"

namespace {

bool IsKeptContent(const std::string& path) {
  UniqueFd existing(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
  struct stat info {};
  return existing.valid() && ::fstat(existing.get(), &info) == 0 && S_ISREG(info.st_mode) &&
         static_cast<std::size_t>(info.st_size) >= kDefaultContentKeepSize;
}

}  // namespace

bool HasKeptContent(const std::wstring& folder) { return IsKeptContent(ToFsPath(JoinPath(folder, L"content.xml"))); }

bool WriteDefaultContent(const std::wstring& folder) {
  const BuiltinResource* content = FindBuiltinResource(kDefaultContentResourceId);
  if (!content) return false;
  const std::wstring target = JoinPath(folder, L"content.xml");
  if (IsKeptContent(ToFsPath(target))) return true;

  // Written beside and renamed over whatever stands there, so a link under that name is replaced, not
  // followed.
  PendingFile file(target);
  return file.valid() && WriteAll(file.fd(), content->data, content->size) && file.Commit();
}
