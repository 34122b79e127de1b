#include "repack/save_names.h"

#include "archive/wide_text.h"

std::wstring NumberedName(const std::wstring& fileName, int number) {
  const std::wstring tag = L" (" + std::to_wstring(number) + L")";
  const std::size_t dot = fileName.rfind(L'.');
  if (dot == std::wstring::npos || dot == 0) return fileName + tag;
  return fileName.substr(0, dot) + tag + fileName.substr(dot);
}

std::wstring SaveNames::Claim(const std::wstring& folder, const std::wstring& fileName) {
  const std::wstring prefix = JoinPath(folder, L"");
  if (claimed_.insert(prefix + fileName).second) return fileName;
  // Numbers already handed out for this name are not tried again, so many drawings of one name cost
  // one look-up each.
  int& number = nextNumber_.try_emplace(prefix + fileName, 2).first->second;
  std::wstring name;
  do name = NumberedName(fileName, number++);
  while (!claimed_.insert(prefix + name).second);
  return name;
}
