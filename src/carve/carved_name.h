#pragma once
// The name a carved document is saved under: its title when meta.xml has one, else its byte offset in
// the image, and the extension of its type. A title is outside text: it is cleaned so that it names
// one file in one folder and nothing else.

#include <cstdint>
#include <string>

// The dc:title of the meta.xml at `metaPath`, as written; "" when there is none, the file is missing,
// too large for a meta.xml or not well-formed.
std::wstring TitleOfMeta(const std::wstring& metaPath);

// `title` made fit to be a file name: no separators, control characters or leading dots, white space
// collapsed, and short enough that a number and an extension still fit the system's name limit. ""
// when nothing is left.
std::wstring CleanedTitle(const std::wstring& title);

// "<cleaned title>.<ext>", or "<offset>.<ext>" when the title is empty after cleaning.
std::wstring CarvedFileName(const std::wstring& title, std::uint64_t offset, const std::string& extension);
