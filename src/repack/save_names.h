#pragma once
// The names one save gives its archives and media folders. Two drawings of one name saved into one
// folder must not overwrite each other: the first keeps its name, each later one gets the next free
// "name (2).ext", "name (3).ext", ... (its archive "ODREP_name (2).ext", its media folder
// "name (2).ext_MediaContent"). A file already in the folder from an earlier save is replaced as
// before; only names written in this save are taken, and names whose archive would replace a file
// this run reads (see input_files.h), which are passed over the same way.

#include <functional>
#include <map>
#include <set>
#include <string>

class SaveNames {
 public:
  // `isInput`: whether the archive at a path would replace a file the run reads; none, when empty.
  explicit SaveNames(std::function<bool(const std::wstring& archivePath)> isInput = {})
      : isInput_(std::move(isInput)) {}

  // The name to save the drawing `fileName` under in `folder`, claimed for the rest of the save.
  // `passedOverInput`, when given, tells whether a name was passed over because its archive would
  // have replaced a file the run reads.
  std::wstring Claim(const std::wstring& folder, const std::wstring& fileName, bool* passedOverInput = nullptr);

 private:
  bool Take(const std::wstring& prefix, const std::wstring& name, bool& passedOverInput);

  std::function<bool(const std::wstring&)> isInput_;
  std::set<std::wstring> claimed_;              // folder, '/', name
  std::map<std::wstring, int> nextNumber_;  // folder, '/', name: the next number to try for it
};

// `fileName` with " (n)" before its extension (the text from its last '.', when that is not the first
// character): NumberedName(L"draw.odg", 2) is L"draw (2).odg".
std::wstring NumberedName(const std::wstring& fileName, int number);
