#pragma once
// Conversions between the program's wide text and the byte strings the system speaks.
//
// Wide text is std::wstring everywhere in the core. File names on disk are the UTF-8 form of the wide
// text, converted here and never through the C library's locale, so the program behaves the same under
// every LANG. Bytes of a disk name that are not valid UTF-8 become U+DC80..U+DCFF and turn back into the
// same bytes, so any name read from a folder can be opened again.
//
// Paths on disk use '/' only: a '\' in a path is part of a name (a file the user called "a\b.odg" is
// opened as it is). Entry names inside a per-file folder keep '\' as their separator; extraction maps
// it to '/' in the one place where an entry name becomes a path (PrepareEntryPath).

#include <string>
#include <string_view>

std::string ToUtf8(std::wstring_view text);
std::wstring FromUtf8(std::string_view bytes);

// The file-system form of a path: its UTF-8 bytes.
std::string ToFsPath(std::wstring_view path);

// ISO-8859-1, the narrow code page of the archive codec: each byte is the character of the same value.
std::wstring FromLatin1(std::string_view bytes);
// False when a character lies above U+00FF; `out` is then unspecified.
bool ToLatin1(std::wstring_view text, std::string& out);

// `folder` and `name` joined by one '/' (none added when the folder already ends in '/').
std::wstring JoinPath(std::wstring_view folder, std::wstring_view name);

// The last component of a path (the text after its last '/').
std::wstring FileNameOf(std::wstring_view path);
// The folder a path names its last component in: the text before its last '/' ("/" for a name in the
// root, "." for a bare name).
std::wstring FolderOf(std::wstring_view path);

// The system's own words for an errno value.
std::wstring SystemErrorText(int error);
