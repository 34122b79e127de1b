#include "carve/document_finder.h"

#include <algorithm>
#include <cstring>

#include "carve/image_pieces.h"
#include "carve/zip_records.h"
#include "package/file_io.h"

DocumentFinder::DocumentFinder(int fd, std::uint64_t length, std::size_t pieceSize)
    : fd_(fd), length_(length), pieceSize_(pieceSize == 0 ? ImagePieces::kDefaultPieceSize : pieceSize) {}

FinderOutcome DocumentFinder::Run(const std::function<void(const FoundDocument&)>& found,
                                  const std::function<bool(std::uint64_t)>& keepGoing) {
  found_ = &found;
  open_ = false;
  FinderOutcome outcome;
  ImagePieces pieces(fd_, length_, pieceSize_);
  while (true) {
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
      if (i + 4 <= available && data[i + 1] == 'K') Record(pieces.base() + i, data + i, available - i);
    }
    outcome.bytesRead = pieces.base() + end;
  }
  if (!outcome.stopped && open_) {
    const std::uint64_t allowance = entryOpen_ ? kOpenEntryAllowance : 0;
    Close(std::min(length_, lastRecordEnd_ + allowance), FoundDocument::EndedBy::LastRecord);
  }
  outcome.unreadableBytes = pieces.unreadableBytes();
  found_ = nullptr;
  return outcome;
}

void DocumentFinder::Record(std::uint64_t position, const std::uint8_t* p, std::size_t available) {
  const ZipRecord record = RecordAt(p);
  if (record == ZipRecord::None) return;
  DocumentStart start;
  if (record == ZipRecord::LocalHeader && ReadDocumentStart(p, available, start)) {
    if (open_) Close(position, FoundDocument::EndedBy::NextStart);
    open_ = true;
    current_ = FoundDocument{};
    current_.offset = position;
    current_.start = std::move(start);
    lastRecordEnd_ = position + kLocalHeaderSize + Le16(p + 26) + Le16(p + 28) + current_.start.mediaType.size();
    entryOpen_ = false;
    return;
  }
  if (!open_) return;
  if (record == ZipRecord::EndOfDirectory && available >= kEndRecordSize && DirectoryFits(position, p)) {
    Close(std::min(length_, position + kEndRecordSize + Le16(p + 20)), FoundDocument::EndedBy::Directory);
    return;
  }
  ExtendOpen(position, p, available, static_cast<int>(record));
}

// Every record of the package seen so far moves its known end; the last package of the image ends there.
void DocumentFinder::ExtendOpen(std::uint64_t position, const std::uint8_t* p, std::size_t available, int record) {
  std::uint64_t end = 0;
  switch (static_cast<ZipRecord>(record)) {
    case ZipRecord::LocalHeader: {
      if (available < kLocalHeaderSize) return;
      const std::uint32_t packedSize = Le32(p + 18);
      const bool toDescriptor = (Le16(p + 6) & kSizesInDescriptor) != 0 && packedSize == 0;
      end = position + kLocalHeaderSize + Le16(p + 26) + Le16(p + 28) + packedSize;
      entryOpen_ = toDescriptor;
      break;
    }
    case ZipRecord::DataDescriptor:
      end = position + kDataDescriptorSize;
      entryOpen_ = false;
      break;
    case ZipRecord::CentralHeader:
      if (available < kCentralHeaderSize) return;
      end = position + kCentralHeaderSize + Le16(p + 28) + Le16(p + 30) + Le16(p + 32);
      entryOpen_ = false;
      break;
    default:
      return;
  }
  lastRecordEnd_ = std::max(lastRecordEnd_, end);
}

// The record's directory fits the open package when it lies exactly between the package's data and the
// record, and begins with a central header.
bool DocumentFinder::DirectoryFits(std::uint64_t position, const std::uint8_t* p) const {
  const std::uint64_t directorySize = Le32(p + 12), directoryOffset = Le32(p + 16);
  if (directoryOffset + directorySize != position - current_.offset) return false;
  if (directorySize == 0) return true;
  std::uint8_t signature[4];
  return ReadAt(fd_, signature, sizeof signature, current_.offset + directoryOffset) == 4 &&
         RecordAt(signature) == ZipRecord::CentralHeader;
}

void DocumentFinder::Close(std::uint64_t end, FoundDocument::EndedBy endedBy) {
  open_ = false;
  current_.length = end > current_.offset ? end - current_.offset : 0;
  current_.endedBy = endedBy;
  current_.pieces = {{current_.offset, current_.length}};
  (*found_)(current_);
}
