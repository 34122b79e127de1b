// Where an entry lands: nothing a damaged file names may place a write outside its per-file folder.
#include <sys/stat.h>

#include <cerrno>
#include <vector>

#include "archive/wide_text.h"
#include "salvage/entry_extraction.h"

namespace {

// The name's components with "." and empty ones dropped and ".." applied; false when a ".." would climb
// above the folder.
bool ResolveComponents(const std::wstring& name, std::vector<std::wstring>& components) {
  std::size_t start = 0;
  while (start <= name.size()) {
    std::size_t end = name.find_first_of(L"\\/", start);
    if (end == std::wstring::npos) end = name.size();
    const std::wstring part = name.substr(start, end - start);
    if (part == L"..") {
      if (components.empty()) return false;
      components.pop_back();
    } else if (!part.empty() && part != L".") {
      components.push_back(part);
    }
    start = end + 1;
  }
  return true;
}

}  // namespace

bool PrepareEntryPath(const std::wstring& folder, std::wstring& name, std::wstring& problem) {
  problem.clear();
  std::wstring cleaned;
  cleaned.reserve(name.size());
  for (wchar_t c : name)
    if (c != L':') cleaned += c;

  std::vector<std::wstring> components;
  if (!ResolveComponents(cleaned, components) || components.empty()) return false;

  std::wstring path = folder;
  for (std::size_t i = 0; i + 1 < components.size(); ++i) {
    path += components[i];
    if (::mkdir(ToFsPath(path).c_str(), 0777) != 0 && errno != EEXIST) {
      problem = SystemErrorText(errno);
      return false;
    }
    path += L'/';
  }
  name = path + components.back();
  return true;
}
