#pragma once
// The built-in empty drawing that stands in for a missing or cut-short content.xml.

#include <cstddef>
#include <string>

// A salvaged content.xml at least this long is kept as it is.
inline constexpr std::size_t kDefaultContentKeepSize = 1881;

// True when `folder` holds a content.xml that the keep rule keeps: a regular file of 1881 bytes or more.
bool HasKeptContent(const std::wstring& folder);

// Keeps `folder`'s content.xml when it is a file of 1881 bytes or more; otherwise writes the built-in
// document in its place. True when content.xml was kept or written.
bool WriteDefaultContent(const std::wstring& folder);
