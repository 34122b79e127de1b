#pragma once
// Finds whole OpenDocument packages in a disk image in one streaming pass.
//
// A package starts at the local header of its `mimetype` entry (document_start.h). It ends with the
// first end-of-central-directory record after its start whose directory, read back, fits: the
// directory's offset plus its size equal the record's distance from the start, and the package is one
// piece. When the distance is larger, foreign data lies between the package's pieces: the directory,
// found back from the record, tells where (fragment_plan.h). A package whose record was overwritten ends
// where the next package starts; the last one in the image, with neither, ends after the last ZIP record
// seen since its start, never at the end of the image by default.
//
// Pieces of one file may lie between the pieces of another, so a package stays open after the next
// start, until its end record comes or the search has gone kFragmentReach past that next start.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "carve/document_start.h"

// Bytes of the image.
struct ImageRange {
  std::uint64_t offset = 0;
  std::uint64_t length = 0;
};

struct FoundDocument {
  std::uint64_t offset = 0;  // of the first byte in the image
  std::uint64_t length = 0;  // bytes from `offset` to its end (foreign data between pieces included)
  std::vector<ImageRange> pieces;  // the document's own bytes, in order; one range when it is whole
  DocumentStart start;
  enum class EndedBy { Directory, NextStart, LastRecord };
  EndedBy endedBy = EndedBy::Directory;
  int entriesLost = 0;      // of a fragmented document: entries whose header was not found
  int entriesUnproven = 0;  // and entries cut by foreign data where no cut proved
};

struct FinderOutcome {
  bool stopped = false;                // `keepGoing` said no before the end of the image
  std::uint64_t bytesRead = 0;         // how far the image was read
  std::uint64_t unreadableBytes = 0;   // sectors that could not be read (searched as zeros)
};

// A package whose last entry is still open when the image ends (its data descriptor not seen) gets at
// most this many bytes after that entry's header: enough for the content of a large document, bounded
// so that a card's tail of other files does not come along.
inline constexpr std::uint64_t kOpenEntryAllowance = 16u << 20;
// How far past the next package's start the end record of a package is still looked for.
inline constexpr std::uint64_t kFragmentReach = 256u << 20;
// Packages open at once; past this the oldest is ended at its next start.
inline constexpr std::size_t kMostOpen = 64;

class DocumentFinder {
 public:
  DocumentFinder(int fd, std::uint64_t length, std::size_t pieceSize = 0);

  // Streams the image and calls `found` for each package as soon as its end is known. `keepGoing` is
  // asked before every piece with the position reached; when it says no the search ends and packages
  // not yet ended are not reported.
  FinderOutcome Run(const std::function<void(const FoundDocument&)>& found,
                    const std::function<bool(std::uint64_t position)>& keepGoing);

 private:
  struct Open {
    FoundDocument document;
    std::uint64_t nextStart = 0;       // the first start after it; 0 while none was seen
    std::uint64_t lastRecordEnd = 0;   // the end of the last ZIP record seen while it was the newest
    bool entryOpen = false;            // that record is a header whose data runs to a descriptor not seen yet
  };

  void Record(std::uint64_t position, const std::uint8_t* p, std::size_t available);
  void ExtendNewest(std::uint64_t position, const std::uint8_t* p, std::size_t available);
  bool EndWith(Open& open, std::uint64_t position, const std::uint8_t* p);
  void EndExpired(std::uint64_t position);
  void Close(std::size_t index, std::uint64_t end, FoundDocument::EndedBy endedBy);

  int fd_;
  std::uint64_t length_;
  std::size_t pieceSize_;
  const std::function<void(const FoundDocument&)>* found_ = nullptr;
  std::vector<Open> open_;                 // oldest first
  std::uint64_t lastMimetypeCentral_ = 0;  // the last central header of a `mimetype` entry at offset 0
  bool sawMimetypeCentral_ = false;
};
