#pragma once
// odrevo-cli --json: one JSON object per input file on stdout, so that scripts and admins see what each
// file yielded and what was lost without parsing the log's prose.

#include <map>
#include <string>
#include <vector>

struct FileReport {
  std::wstring file;     // as given on the command line
  std::string outcome;   // "repaired", "saved", "nothing-found", "not-opened", "stopped", "failed", "not-saved",
                         // "keys-lost"
  int entriesFound = 0;
  int entriesWritten = 0;
  std::vector<std::string> placeholders;  // part names ('/' separators) that got the "picture lost" picture
  std::vector<std::string> mendedParts;   // damaged XML parts that were mended or removed
  std::map<std::string, std::size_t> resyncs;  // per mended part: the places after damage where it went on
  std::vector<std::string> bitsRestored;       // entries whose one damaged bit was restored exactly
  std::vector<std::string> damagedParts;  // entries kept as found although they disagree with their CRC-32
  std::vector<std::string> lostParts;     // entries left out, and content.xml when the empty document took its place
  bool encrypted = false;                 // password-protected
  std::wstring outputArchive;             // the ODREP_ file written; empty when none
  std::wstring reason;                    // why the file was not repaired or saved; empty when it was
  struct LeftOut {
    std::wstring entry;
    std::wstring reason;
  };
  std::vector<LeftOut> leftOut;  // files of the salvage that the saved archive lacks, and why
};

// The report as one line of JSON (no line break). Text is escaped as JSON requires; a byte of a file
// name that is not UTF-8 appears as the lone surrogate \udcXX (Python's surrogateescape), so a script
// can get the exact name back.
std::string FileReportJson(const FileReport& report);

// `text` as a quoted JSON string.
std::string JsonString(const std::wstring& text);
