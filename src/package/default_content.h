#pragma once
// The built-in empty document that stands in for a missing or cut-short content.xml: the empty drawing
// of the program's resources, with the body of the document's own kind.

#include <cstddef>
#include <string>

#include "package/document_type.h"

// A salvaged content.xml at least this long is kept as it is.
inline constexpr std::size_t kDefaultContentKeepSize = 1881;

// True when `folder` holds a content.xml that the keep rule keeps: a regular file of 1881 bytes or more.
bool HasKeptContent(const std::wstring& folder);

// The empty document of `kind`: for a drawing the built-in resource byte for byte, for the other kinds
// the same document with an empty paragraph, one empty sheet or one empty slide as its body. Empty when
// the resource is missing.
std::string DefaultContent(DocumentKind kind);

// Keeps `folder`'s content.xml when it is a file of 1881 bytes or more; otherwise writes the empty
// document of `kind` in its place. True when content.xml was kept or written.
bool WriteDefaultContent(const std::wstring& folder, DocumentKind kind = DocumentKind::Drawing);
