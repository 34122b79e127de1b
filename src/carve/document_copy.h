#pragma once
// Writes a found document's bytes, its pieces one after the other, into a file of its own, so the
// salvage engine can take it as it takes any damaged file.

#include "carve/document_finder.h"

struct CopyOutcome {
  bool ok = false;                   // every byte was written (unreadable sectors as zeros)
  std::uint64_t unreadableBytes = 0;
  int error = 0;                     // errno of the failed write, when not ok
};

CopyOutcome CopyDocument(int imageFd, const FoundDocument& document, int to);
