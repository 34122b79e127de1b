#pragma once
// The local-header scanner: walks a damaged archive byte by byte for ZIP local file headers and appends
// one scan-table row per entry it can read. The archive's central directory is never consulted.

#include <string>
#include <vector>

#include "salvage/job_surface.h"
#include "salvage/scan_reader.h"

// Logs the open, extracted and closed lines of `path`, appends the rows it finds to the (emptied) scan
// table, and ends early when the processing flag is cleared. False only when the file cannot be opened;
// the system's words for the reason are then shown in a message box and nothing is logged. `readSize`
// is the size of the pieces the file is read in (the benchmark varies it). An entry whose bytes cannot
// become its content (encrypted, or packed with a method other than storing and deflating) gets no
// row but a black log line naming it, and its name in `leftOut` when given.
bool ScanLocalHeaders(const std::wstring& path, JobParams& params,
                      std::size_t readSize = ScanReader::kDefaultBufferSize,
                      std::vector<std::wstring>* leftOut = nullptr);
