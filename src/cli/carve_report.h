#pragma once
// What --carve says about each document it found, and the count it ends with.

#include <cstdint>
#include <string>

#include "carve/document_finder.h"
#include "json_report.h"

// One document of an image: where it lay, and the report of its repair and save.
struct CarvedReport {
  std::wstring image;  // as the command line gave it
  FoundDocument found;
  FileReport report;
};

// One line of JSON: "image", "offset", "length", "pieces", "type", "ended_by", "entries_unproven" (entries
// of a fragmented document cut by foreign data where no cut proved by CRC-32), then the fields of the
// file report (outcome, parts_lost, output_archive, ...).
std::string CarvedReportJson(const CarvedReport& carved);

// The line that opens a document's part of the log: where it lay and what it is.
std::wstring CarvedDocumentLine(const CarvedReport& carved);

struct CarveSummary {
  long images = 0;
  long imagesFailed = 0;  // could not be opened or read
  std::uint64_t bytesRead = 0;
  std::uint64_t unreadableBytes = 0;
  long documents = 0;
  long saved = 0;     // saved whole
  long notSaved = 0;  // repaired, but saved with parts left out or not at all
  long failed = 0;    // nothing found in it, or a failure of the system
  long stopped = 0;   // found, but a stop signal came before it was handled
  bool searchStopped = false;  // a stop signal ended the search before the end of an image

  void Count(const FileReport& report);
  // "Carved 2 images, 1.0 GiB read: 12 documents, 11 saved, 1 not saved, 0 failed, 0 stopped" and a line
  // break ("; the search was stopped" after it when a stop signal ended the search early).
  std::string Line() const;
  std::string Json() const;
};
