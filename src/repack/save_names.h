#pragma once
// The names one save gives its archives and media folders. Two drawings of one name saved into one
// folder must not overwrite each other: the first keeps its name, each later one gets the next free
// "name (2).ext", "name (3).ext", ... (its archive "ODREP_name (2).ext", its media folder
// "name (2).ext_MediaContent"). A file already in the folder from an earlier save is replaced as
// before; only names written in this save are taken.

#include <map>
#include <set>
#include <string>

class SaveNames {
 public:
  // The name to save the drawing `fileName` under in `folder`, claimed for the rest of the save.
  std::wstring Claim(const std::wstring& folder, const std::wstring& fileName);

 private:
  std::set<std::wstring> claimed_;              // folder, '/', name
  std::map<std::wstring, int> nextNumber_;  // folder, '/', name: the next number to try for it
};

// `fileName` with " (n)" before its extension (the text from its last '.', when that is not the first
// character): NumberedName(L"draw.odg", 2) is L"draw (2).odg".
std::wstring NumberedName(const std::wstring& fileName, int number);
