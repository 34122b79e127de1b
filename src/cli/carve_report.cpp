/*
 * Turns carved documents and the totals of a run into log text or JSON. CarvedReportJson extends
 * the ordinary file report with where the document lay, and CarvedDocumentLine says the same in
 * words. CarveSummary sorts outcomes through Count, while its image, byte and stop fields are
 * filled in from outside; Line and Json then print the same totals.
 */
#include "carve_report.h"

#include "archive/wide_text.h"
#include "carve_progress.h"

namespace {

// These names are part of the JSON output, so scripts may depend on them; the wording in
// EndedByText can change freely. The switch has no default label, which lets a compiler warn when
// an enumerator is added.
const char* EndedByName(FoundDocument::EndedBy endedBy) {
  switch (endedBy) {
    case FoundDocument::EndedBy::Directory: return "directory";
    case FoundDocument::EndedBy::NextStart: return "next-start";
    case FoundDocument::EndedBy::LastRecord: return "last-record";
  }
  return "directory";
}

std::wstring EndedByText(FoundDocument::EndedBy endedBy) {
  switch (endedBy) {
    case FoundDocument::EndedBy::Directory: return L"ends with its central directory";
    case FoundDocument::EndedBy::NextStart: return L"no directory found; ends where the next document starts";
    case FoundDocument::EndedBy::LastRecord: return L"no directory found; ends after its last entry found";
  }
  return L"";
}

}  // namespace

std::string CarvedReportJson(const CarvedReport& carved) {
  const FoundDocument& found = carved.found;
  const std::string report = FileReportJson(carved.report);
  return "{\"image\":" + JsonString(carved.image) + ",\"offset\":" + std::to_string(found.offset) +
         ",\"length\":" + std::to_string(found.length) + ",\"pieces\":" + std::to_string(found.pieces.size()) +
         ",\"type\":" + JsonString(FromUtf8(found.start.mediaType)) + ",\"ended_by\":\"" +
         EndedByName(found.endedBy) + "\",\"entries_unproven\":" + std::to_string(found.entriesUnproven) + "," +
         report.substr(1);
}

std::wstring CarvedDocumentLine(const CarvedReport& carved) {
  const FoundDocument& found = carved.found;
  return carved.image + L" at byte " + std::to_wstring(found.offset) + L": " + FromUtf8(found.start.extension) +
         L" document, " + std::to_wstring(found.length) + L" bytes in " + std::to_wstring(found.pieces.size()) +
         (found.pieces.size() == 1 ? L" piece, " : L" pieces, ") + EndedByText(found.endedBy) +
         (found.entriesUnproven > 0
              ? L"; " + std::to_wstring(found.entriesUnproven) + L" entries cut by foreign data could not be put together"
              : L"");
}

// Puts a report under exactly one outcome, so saved, notSaved, failed and stopped add up to
// documents. An outcome string not named here counts as failed, so a new one needs its own branch.
void CarveSummary::Count(const FileReport& report) {
  ++documents;
  if (report.outcome == "saved") ++saved;
  else if (report.outcome == "not-saved") ++notSaved;
  else if (report.outcome == "stopped") ++stopped;
  else ++failed;
}

std::string CarveSummary::Line() const {
  std::string line = "Carved " + std::to_string(images) + (images == 1 ? " image, " : " images, ") +
                     ByteCount(bytesRead) + " read";
  // The unreadable and failed parts appear when they are not zero, whereas the five document
  // counts are printed even at zero.
  if (unreadableBytes > 0) line += " (" + ByteCount(unreadableBytes) + " unreadable)";
  if (imagesFailed > 0) line += ", " + std::to_string(imagesFailed) + " could not be read";
  line += ": " + std::to_string(documents) + " documents, " + std::to_string(saved) + " saved, " +
          std::to_string(notSaved) + " not saved, " + std::to_string(failed) + " failed, " +
          std::to_string(stopped) + " stopped";
  if (searchStopped) line += "; the search was stopped";
  return line + "\n";
}

// The outer "summary" key lets a reader tell this object from the document objects. Unlike Line,
// it adds no line break.
std::string CarveSummary::Json() const {
  return "{\"summary\":{\"images\":" + std::to_string(images) + ",\"images_failed\":" + std::to_string(imagesFailed) +
         ",\"bytes_read\":" + std::to_string(bytesRead) + ",\"unreadable_bytes\":" + std::to_string(unreadableBytes) +
         ",\"documents\":" + std::to_string(documents) + ",\"saved\":" + std::to_string(saved) +
         ",\"not_saved\":" + std::to_string(notSaved) + ",\"failed\":" + std::to_string(failed) +
         ",\"stopped\":" + std::to_string(stopped) + ",\"search_stopped\":" + (searchStopped ? "true" : "false") +
         "}}";
}
