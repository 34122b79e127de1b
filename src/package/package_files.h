#pragma once
// The files of a per-file folder seen as the parts of a package.
//
// A part name is the entry name the new archive will carry, as bytes with '/' separators. A file on
// disk is named by exactly those bytes (extraction reads a salvaged name as UTF-8 and keeps any byte
// that is not as itself, archive/wide_text.h), so a name below the folder and its part name are one
// byte string: ToUtf8 of the one is the other. Those bytes are what a manifest's full-path or an
// xlink:href spells (UTF-8 in a LibreOffice package), so part names compare with XML attribute values
// directly.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// What a walk reports: every regular file, and every folder that could not be listed.
struct FolderVisitor {
  std::function<void(const std::wstring& path)> file;
  std::function<void(const std::wstring& folder, int error)> unlistable;  // may be empty
};

// Walks `folder` depth first in the order the file system lists its entries: a subfolder's files come
// where the subfolder is met. Paths are `folder` + '/' + the names below it. Symbolic links and special
// files are passed over (a link could lead out of the folder, a pipe would block a reader).
void WalkFolderFiles(const std::wstring& folder, const FolderVisitor& visitor);

// Every regular file below `folder` as a part name, in walk order.
std::vector<std::string> ListPackageParts(const std::wstring& folder);

// The part name of the file at `path`, a path below `folder` as the walk gives it.
std::string PartNameOfPath(const std::wstring& folder, std::wstring_view path);

// The wide path of part `part` inside `folder`.
std::wstring PartPath(const std::wstring& folder, std::string_view part);

// True when anything (file, folder, link) exists at the path; links are not followed.
bool PathExists(const std::wstring& path);

// Creates the folders above `part` inside `folder`. False when one of them cannot be made or is a link
// or a file, so nothing is ever written through a link.
bool MakePartFolders(const std::wstring& folder, std::string_view part);

// Creates a new file holding `bytes`; never replaces or follows anything already at the path.
bool WriteNewFile(const std::wstring& path, std::string_view bytes);

// Replaces the file at `path` with `bytes` through a temporary file beside it, so a failure leaves the
// old file whole.
bool ReplaceFileContents(const std::wstring& path, std::string_view bytes);

// Reads at most `limit` bytes; false when the file cannot be read or holds more.
bool ReadSmallFile(const std::wstring& path, std::size_t limit, std::string& bytes);
