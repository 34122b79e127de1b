// The fixed message texts of the writer's result codes.

#include <array>
#include <utility>

#include "archive/writer_internal.h"

// Looks the code up by a linear search through a constant table. The result points to a string
// literal, so it stays valid for the whole run and the caller must not free it. A new row needs
// the array size raised as well: too small a size does not compile, and too large a one leaves
// rows with code 0 and a null text.
const char* ArchiveWriterMessage(std::int32_t code) {
  // Some texts belong to codes this writer never returns; the table stays whole so that any code of
  // the family can be named.
  static constexpr std::array<std::pair<std::int32_t, const char*>, 21> kTexts = {{
      {AW_OK, "Success"},
      {AW_ERR_DUPLICATE, "Culdn't duplicate handle"},
      {AW_ERR_OPEN, "Couldn't create/open file"},
      {AW_ERR_MEMORY, "Failed to allocate memory"},
      {AW_ERR_WRITE, "Error writing to file"},
      {AW_ERR_NOT_FOUND, "File not found in the zipfile"},
      {AW_ERR_MORE, "Still more data to unzip"},
      {AW_ERR_CORRUPT, "Zipfile is corrupt or not a zipfile"},
      {AW_ERR_READ, "Error reading file"},
      {AW_ERR_ARGS, "Caller: faulty arguments"},
      {AW_ERR_PARTIAL, "Caller: the file had already been partially unzipped"},
      {AW_ERR_NOT_MEMORY, "Caller: can only get memory of a memory zipfile"},
      {AW_ERR_MEMORY_FULL, "Caller: not enough space allocated for memory zipfile"},
      {AW_ERR_EARLIER, "Caller: there was a previous error"},
      {AW_ERR_ENDED, "Caller: additions to the zip have already been ended"},
      {AW_ERR_WRONG_HANDLE, "Caller: mixing creation and opening of zip"},
      {AW_ERR_NOT_INITED, "Zip-bug: internal initialisation not completed"},
      {AW_ERR_SEEK, "Zip-bug: trying to seek the unseekable"},
      {AW_ERR_MISSIZE, "Zip-bug: the anticipated size turned out wrong"},
      {AW_ERR_CHANGED, "Zip-bug: tried to change mind, but not allowed"},
      {AW_ERR_FLATE, "Zip-bug: an internal error during flation"},
  }};
  // The first matching row wins, so each code should appear once.
  for (const auto& [value, text] : kTexts)
    if (value == code) return text;
  // An unlisted code still gets a text, so the result is not null and can be printed directly.
  return "unknown zip result code";
}
