/*
 * Scans an image once for zip records and reports each package it can delimit. Run walks the
 * pieces and hands every signature to Record, which opens a package at a document start, tries end
 * records against the open ones, and otherwise lets ExtendNewest push the known end forward.
 * EndWith decides whether an end record belongs to a package and works out its pieces. Packages
 * with no matching end record are closed by EndExpired, by the limit on open packages or at the
 * end of the scan. The list open_ stays in order of position, oldest first.
 */
#include "carve/document_finder.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "carve/central_directory.h"
#include "carve/fragment_plan.h"
#include "carve/image_pieces.h"
#include "carve/zip_records.h"
#include "package/file_io.h"

DocumentFinder::DocumentFinder(int fd, std::uint64_t length, std::size_t pieceSize)
    : fd_(fd), length_(length), pieceSize_(pieceSize == 0 ? ImagePieces::kDefaultPieceSize : pieceSize) {}

FinderOutcome DocumentFinder::Run(const std::function<void(const FoundDocument&)>& found,
                                  const std::function<bool(std::uint64_t)>& keepGoing) {
  // Only a pointer to the callback is kept, for Close to use; it is reset before returning, so
  // Close must not run outside Run.
  found_ = &found;
  open_.clear();
  sawMimetypeCentral_ = false;
  FinderOutcome outcome;
  ImagePieces pieces(fd_, length_, pieceSize_);
  while (true) {
    // Asked once per piece, before reading. A stopped run discards the packages still open without
    // reporting them.
    if (keepGoing && !keepGoing(outcome.bytesRead)) {
      outcome.stopped = true;
      break;
    }
    if (!pieces.Next()) break;
    const std::uint8_t* data = pieces.data();
    const std::size_t end = pieces.scanEnd(), available = pieces.available();
    for (std::size_t i = 0; i < end; ++i) {
      const void* hit = std::memchr(data + i, 'P', end - i);
      if (!hit) break;
      i = static_cast<std::size_t>(static_cast<const std::uint8_t*>(hit) - data);
      // A signature must begin before scanEnd, but its bytes may reach beyond, up to available;
      // this lets a record across a piece border be read whole.
      if (i + 4 <= available && data[i + 1] == 'K') Record(pieces.base() + i, data + i, available - i);
    }
    outcome.bytesRead = pieces.base() + end;
    EndExpired(outcome.bytesRead);
  }
  if (!outcome.stopped) {
    // Close removes the front package each time, which is what ends this loop.
    while (!open_.empty()) {
      const Open& oldest = open_.front();
      if (oldest.nextStart != 0) {
        Close(0, oldest.nextStart, FoundDocument::EndedBy::NextStart);
      } else {
        // An open entry has data of unknown length after its header, so extra room is added, up to
        // the end of the image.
        const std::uint64_t allowance = oldest.entryOpen ? kOpenEntryAllowance : 0;
        Close(0, std::min(length_, oldest.lastRecordEnd + allowance), FoundDocument::EndedBy::LastRecord);
      }
    }
  }
  open_.clear();
  outcome.unreadableBytes = pieces.unreadableBytes();
  found_ = nullptr;
  return outcome;
}

void DocumentFinder::Record(std::uint64_t position, const std::uint8_t* p, std::size_t available) {
  const ZipRecord record = ZipRecordAt(p);
  if (record == ZipRecord::None) return;
  DocumentStart start;
  if (record == ZipRecord::LocalHeader && ReadDocumentStart(p, available, start)) {
    // Only the first later start is kept, as the nearest possible end. The new package joins the
    // list afterwards, so it does not receive its own position.
    for (Open& open : open_)
      if (open.nextStart == 0) open.nextStart = position;
    // The loop above has given every open package a next start, so the oldest can be closed there
    // to make room.
    if (open_.size() == kMostOpen) Close(0, open_.front().nextStart, FoundDocument::EndedBy::NextStart);
    Open open;
    open.document.offset = position;
    open.document.start = std::move(start);
    // The media type is the mimetype entry's data, right behind its header. With an 8-byte name,
    // no extra field and a 39-byte type, the known end is 30 + 8 + 39 = 77 bytes after the start.
    open.lastRecordEnd =
        position + kLocalHeaderSize + Le16(p + 26) + Le16(p + 28) + open.document.start.mediaType.size();
    open_.push_back(std::move(open));
    return;
  }
  // Other records mean nothing before a package has been opened, and ExtendNewest relies on the
  // list not being empty.
  if (open_.empty()) return;
  if (record == ZipRecord::CentralHeader && IsMimetypeCentralHeader(p, available)) {
    lastMimetypeCentral_ = position;
    sawMimetypeCentral_ = true;
  }
  if (record == ZipRecord::EndOfDirectory && available >= kEndRecordSize) {
    // The newest package first: one that began inside another's foreign run ends before it.
    for (std::size_t i = open_.size(); i-- > 0;)
      if (EndWith(open_[i], position, p)) {
        Close(i, std::min(length_, position + kEndRecordSize + Le16(p + 20)), FoundDocument::EndedBy::Directory);
        return;
      }
  }
  ExtendNewest(position, p, available);
}

// Every record seen while a package is the newest moves its known end; the last package of the image
// ends there.
void DocumentFinder::ExtendNewest(std::uint64_t position, const std::uint8_t* p, std::size_t available) {
  Open& open = open_.back();
  std::uint64_t end = 0;
  switch (ZipRecordAt(p)) {
    case ZipRecord::LocalHeader: {
      if (available < kLocalHeaderSize) return;
      const std::uint32_t packedSize = Le32(p + 18);
      end = position + kLocalHeaderSize + Le16(p + 26) + Le16(p + 28) + packedSize;
      // Zero packed size with the descriptor flag means the real size follows the data, so the end
      // computed here covers just the header.
      open.entryOpen = (Le16(p + 6) & kSizesInDescriptor) != 0 && packedSize == 0;
      break;
    }
    case ZipRecord::DataDescriptor:
      end = position + kDataDescriptorSize;
      open.entryOpen = false;
      break;
    case ZipRecord::CentralHeader:
      if (available < kCentralHeaderSize) return;
      end = position + kCentralHeaderSize + Le16(p + 28) + Le16(p + 30) + Le16(p + 32);
      open.entryOpen = false;
      break;
    default:
      return;
  }
  // The larger value is kept, so a record with a smaller claim cannot pull the known end back.
  open.lastRecordEnd = std::max(open.lastRecordEnd, end);
}

// Whether the end record at `position` ends `open`: its directory fits right behind the package's data,
// or it is the package's own directory with foreign data between the pieces, which the plan then leaves out.
bool DocumentFinder::EndWith(Open& open, std::uint64_t position, const std::uint8_t* p) {
  // The document is changed only on success; after a false result the package stays open for a
  // later end record.
  FoundDocument& document = open.document;
  EndRecord end;
  end.position = position;
  end.directorySize = Le32(p + 12);
  end.directoryOffset = Le32(p + 16);
  end.entries = Le16(p + 10);
  end.commentLength = Le16(p + 20);
  const std::uint64_t distance = position - document.offset;
  const std::uint64_t claimed = std::uint64_t{end.directoryOffset} + end.directorySize;
  const std::uint64_t recordEnd = std::min(length_, position + kEndRecordSize + end.commentLength);
  // In an unbroken package the directory ends where the end record begins: offset 5000 plus size
  // 300 matches an end record 5300 bytes after the start.
  if (claimed == distance) {
    std::uint8_t signature[4];
    // Matching sums could be chance, so a central header must stand at the claimed offset. An
    // empty directory has none to check.
    if (end.directorySize != 0 && (ReadAt(fd_, signature, sizeof signature, document.offset + end.directoryOffset) != 4 ||
                                   ZipRecordAt(signature) != ZipRecord::CentralHeader))
      return false;
    document.pieces = {{document.offset, recordEnd - document.offset}};
    return true;
  }
  // A claim larger than the distance needs a start before this package, so the record cannot be
  // its own. A smaller one suggests foreign data in between, and needs a mimetype central header
  // found after the package's start.
  if (claimed > distance || !sawMimetypeCentral_ || lastMimetypeCentral_ <= document.offset) return false;
  std::vector<CentralEntry> entries;
  std::vector<ImageRange> directoryPieces;
  if (!ReadCentralDirectory(fd_, document.offset, lastMimetypeCentral_, end, entries, directoryPieces)) return false;
  // The directory's mimetype entry must be this package's: same media type.
  const std::string& mediaType = document.start.mediaType;
  // The entry's CRC covers the uncompressed data, which is the media type text, so it can be
  // computed from the start already read.
  if (entries[0].crc != crc32(0, reinterpret_cast<const Bytef*>(mediaType.data()), static_cast<uInt>(mediaType.size())))
    return false;
  FragmentPlan plan;
  // The entries are handed over here, so checks on them must come before this call.
  if (!PlanDocumentPieces(fd_, document.offset, end, std::move(entries), directoryPieces, plan)) return false;
  document.pieces = std::move(plan.pieces);
  document.entriesLost = plan.entriesLost;
  document.entriesUnproven = plan.entriesUnproven;
  return true;
}

// A package without an end record of its own is ended at its next start once the search is far enough
// past that start that no piece of it is to be expected any more.
void DocumentFinder::EndExpired(std::uint64_t position) {
  for (std::size_t i = 0; i < open_.size();) {
    const Open& open = open_[i];
    // Close erases the element, which moves the next one to index i; the index therefore advances
    // only when nothing was closed. A next start of 0 means none was seen.
    if (open.nextStart != 0 && position - open.nextStart > kFragmentReach) Close(i, open.nextStart, FoundDocument::EndedBy::NextStart);
    else ++i;
  }
}

void DocumentFinder::Close(std::size_t index, std::uint64_t end, FoundDocument::EndedBy endedBy) {
  // The document is moved out and its package erased before the callback runs, so the list is
  // already consistent by then.
  FoundDocument document = std::move(open_[index].document);
  open_.erase(open_.begin() + static_cast<std::ptrdiff_t>(index));
  // This is the span from first to last byte. When foreign data was left out, it is larger than
  // the sum of the pieces.
  document.length = end > document.offset ? end - document.offset : 0;
  document.endedBy = endedBy;
  // Only a directory match has worked out pieces; the other endings take the whole span as one
  // range.
  if (endedBy != FoundDocument::EndedBy::Directory) document.pieces = {{document.offset, document.length}};
  (*found_)(document);
}
