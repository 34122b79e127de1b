/*
 * Copies a document's pieces in their listed order through one fixed buffer, and stops at the
 * first failed write with its errno in the outcome.
 */
#include "carve/document_copy.h"

#include <algorithm>
#include <cerrno>

#include "carve/image_pieces.h"
#include "package/file_io.h"

namespace {
constexpr std::size_t kCopyPiece = 1u << 20;
}

CopyOutcome CopyDocument(int imageFd, const FoundDocument& document, int to) {
  CopyOutcome outcome;
  RawBuffer buffer(kCopyPiece);
  for (const ImageRange& piece : document.pieces) {
    for (std::uint64_t done = 0; done < piece.length;) {
      const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(piece.length - done, kCopyPiece));
      outcome.unreadableBytes += ReadFillingBadSectors(imageFd, buffer.data(), count, piece.offset + done);
      if (!WriteAll(to, buffer.data(), count)) {
        outcome.error = errno;
        return outcome;
      }
      // Unreadable sectors count as copied too, so later bytes keep their offsets.
      done += count;
    }
  }
  outcome.ok = true;
  return outcome;
}
