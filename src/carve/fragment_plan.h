#pragma once
// The pieces of a fragmented document. Its central directory says where each entry's local header lies
// in the whole document; where the real header lies further on in the image, the difference is foreign
// data (another file's clusters) put in somewhere after the previous header. When the previous entry's
// data is whole where its header is, the foreign run begins right after it; otherwise the run cut that
// entry, and the cut is sought cluster by cluster (entry_splice.h) and taken only when the CRC-32 proves
// it. The cluster size is not known: it is taken from the spacing of the runs found (the largest power
// of two they share, from 64 KiB down to 512 bytes), and halved while no cut proves.

#include <cstdint>
#include <vector>

#include "carve/central_directory.h"

struct FragmentPlan {
  std::vector<ImageRange> pieces;  // the document's own bytes in order, foreign runs left out
  int entriesLost = 0;      // entries whose local header was not found
  int entriesUnproven = 0;  // entries cut by a foreign run where no cut proved: kept with the foreign bytes
};

// Plans the document that starts at `start` and ends with `end`, whose directory `entries` lies in the
// image as `directoryPieces`. False when the directory cannot belong to it (it would begin before the
// place its entries leave for it).
bool PlanDocumentPieces(int fd, std::uint64_t start, const EndRecord& end, std::vector<CentralEntry> entries,
                        const std::vector<ImageRange>& directoryPieces, FragmentPlan& plan);
