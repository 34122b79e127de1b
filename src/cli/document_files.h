#pragma once
// Which files a folder search (-r) hands to the repair: one test, so the kinds of document odrevo-cli
// takes are listed in one place.

#include <string_view>

// True when `fileName` ends in ".odg", in any letter case.
bool IsRepairableFileName(std::wstring_view fileName);
