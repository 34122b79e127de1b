#pragma once
// Where an OpenDocument package begins: the local header of its `mimetype` entry, whose data is an
// OpenDocument media type. Conforming writers put that entry first, stored, so it marks the package's
// first byte; other ZIP archives do not carry it.

#include <cstddef>
#include <cstdint>
#include <string>

struct DocumentStart {
  std::string mediaType;  // e.g. "application/vnd.oasis.opendocument.text"
  std::string extension;  // e.g. "odt"
};

// Bytes after a local header's first byte that ReadDocumentStart may need: the header, the name, an
// extra field of modest size and the longest media type.
inline constexpr std::size_t kDocumentStartBytes = 512;

// True when the `available` bytes at `p` begin a document's `mimetype` entry; fills `start`. The entry's
// sizes may be in a data descriptor (a streaming writer), so the media type is read up to the first
// byte that cannot belong to it.
bool ReadDocumentStart(const std::uint8_t* p, std::size_t available, DocumentStart& start);

// The extension of a package of media type `mediaType` ("" for a type that is no OpenDocument type).
std::string ExtensionOfMediaType(const std::string& mediaType);
