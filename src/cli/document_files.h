#pragma once
// Which files a folder search (-r) hands to the repair: one test, so the kinds of document odrevo-cli
// takes are listed in one place (the package layer's list of OpenDocument extensions).

#include <string_view>

// True when `fileName` ends in the extension of an OpenDocument document or template (.odg, .odt,
// .ods, .odp, .otg, ...), in any letter case.
bool IsRepairableFileName(std::wstring_view fileName);
