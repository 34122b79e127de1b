#pragma once
// The check a rescued XML part passes before it takes the damaged one's place: read back in one
// streaming pass, it must be well-formed with every prefix declared, every element must bear a known
// name and stand where it may (see xml_placement.h; only what the intact part showed counts as the
// document's own), and nothing may nest deeper than kDeepestWrittenNesting.

#include "package/xml/xml_placement.h"

// Checks the file open as `fd` (read from its start, whatever its offset) against the names and pairs
// of the document's intact part.
bool PassesRescueCheck(int fd, const DocumentVocabulary& intact);
