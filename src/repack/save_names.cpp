/*
 * Makes names distinct within one save: Claim tries the plain name, then numbered ones, until Take
 * accepts one.
 */
#include "repack/save_names.h"

#include "archive/wide_text.h"

std::wstring NumberedName(const std::wstring& fileName, int number) {
  const std::wstring tag = L" (" + std::to_wstring(number) + L")";
  const std::size_t dot = fileName.rfind(L'.');
  // A leading dot starts no extension: L".odg" becomes L".odg (2)".
  if (dot == std::wstring::npos || dot == 0) return fileName + tag;
  return fileName.substr(0, dot) + tag + fileName.substr(dot);
}

bool SaveNames::Take(const std::wstring& prefix, const std::wstring& name, bool& passedOverInput) {
  if (isInput_ && isInput_(prefix + L"ODREP_" + name)) {
    passedOverInput = true;
    return false;
  }
  // For a name already claimed insert reports false, so testing and claiming are one step.
  return claimed_.insert(prefix + name).second;
}

std::wstring SaveNames::Claim(const std::wstring& folder, const std::wstring& fileName, bool* passedOverInput) {
  bool passedOver = false;
  if (!passedOverInput) passedOverInput = &passedOver;
  *passedOverInput = false;
  const std::wstring prefix = JoinPath(folder, L"");
  if (Take(prefix, fileName, *passedOverInput)) return fileName;
  // Numbers already handed out for this name are not tried again, so many drawings of one name cost
  // one look-up each.
  int& number = nextNumber_.try_emplace(prefix + fileName, 2).first->second;
  std::wstring name;
  // `number` refers into the map, so the increment outlasts the call: after "a (2).odg" the next
  // "a.odg" starts at 3.
  do name = NumberedName(fileName, number++);
  while (!Take(prefix, name, *passedOverInput));
  return name;
}
