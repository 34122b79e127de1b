#include "salvage/local_header_scanner.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

#include "archive/wide_text.h"
#include "package/file_io.h"
#include "salvage/html_text.h"
#include "salvage/pk_search.h"
#include "salvage/scan_reader.h"

namespace {

constexpr std::uint8_t kHeaderTag[2] = {3, 4};      // "PK" 3 4: local file header
constexpr std::uint8_t kDescriptorTag[2] = {7, 8};  // "PK" 7 8: data descriptor
constexpr std::size_t kHeaderFieldsSize = 26;        // version needed .. extra field length
constexpr std::size_t kDescriptorFieldsSize = 12;    // CRC-32, compressed size, uncompressed size
constexpr std::uint16_t kMethodStored = 0;
constexpr std::uint16_t kMethodDeflated = 8;
constexpr std::uint16_t kFlagDataDescriptor = 0x0008;

std::uint16_t Le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
std::uint32_t Le32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

enum class WindowKind { LocalHeader, Descriptor, None };

struct Window {
  WindowKind kind = WindowKind::None;
  std::uint64_t start = 0;
};

// Tests the four-byte windows starting at `from`, `from`+1, ... in order and returns the first local
// header signature (or data-descriptor signature when `descriptors`). FindPk skips to the windows that
// can match; the processing flag is consulted before each of those and once per buffer, so a stop
// lands at once. None at the end of the file, on a read error, or on a stop.
Window NextSignature(ScanReader& reader, std::uint64_t from, bool descriptors, const MainFrameSurface& frame) {
  std::uint64_t start = from;
  while (start <= reader.length() && reader.length() - start >= 4) {
    if (!frame.IsProcessing()) return {};
    std::size_t available = 0;
    const std::uint8_t* chunk = reader.Span(start, 4, available);
    if (!chunk || available < 4) return {};
    const std::uint8_t* const end = chunk + (available - 3);  // the windows wholly inside the chunk
    for (const std::uint8_t* p = chunk; (p = FindPk(p, end)) < end; ++p) {
      if (!frame.IsProcessing()) return {};
      const std::uint64_t at = start + static_cast<std::uint64_t>(p - chunk);
      if (p[2] == kHeaderTag[0] && p[3] == kHeaderTag[1]) return {WindowKind::LocalHeader, at};
      if (descriptors && p[2] == kDescriptorTag[0] && p[3] == kDescriptorTag[1]) return {WindowKind::Descriptor, at};
    }
    start += static_cast<std::uint64_t>(end - chunk);
  }
  return {};
}

struct LocalHeader {
  std::uint16_t flags;
  std::uint16_t method;
  std::uint32_t crc32;
  bool crcKnown;
  std::uint32_t compressedSize;
  std::uint32_t uncompressedSize;
  std::uint16_t nameLength;
  std::uint16_t extraLength;
};

LocalHeader ParseHeaderFields(const std::uint8_t* f) {
  // f points at "version needed to extract", 4 bytes after the signature.
  // A CRC-32 of 0 is taken as not given: streaming writers leave the field 0 (with or without the
  // descriptor flag), and real data has that CRC once in four billion.
  const std::uint32_t crc = Le32(f + 10);
  return {Le16(f + 2), Le16(f + 4), crc, crc != 0, Le32(f + 14), Le32(f + 18), Le16(f + 22), Le16(f + 24)};
}

// Which data-descriptor search a header calls for. The literal rule (deflated, both sizes 0) is widened
// to the streaming writers met in practice: a deflated entry whose compressed size alone is 0, and a
// stored entry with both sizes 0 and the descriptor flag, for which only a descriptor whose two sizes
// equal its distance from the data is believable.
enum class DescriptorSearch { None, TakeFirst, TakeMatchingStored };

DescriptorSearch SearchFor(const LocalHeader& h) {
  if (h.method == kMethodDeflated && h.compressedSize == 0) return DescriptorSearch::TakeFirst;
  if (h.method == kMethodStored && h.compressedSize == 0 && h.uncompressedSize == 0 && (h.flags & kFlagDataDescriptor))
    return DescriptorSearch::TakeMatchingStored;
  return DescriptorSearch::None;
}

// A deflated entry whose descriptor is lost (the damage cut the file, or the next header follows) has
// its data up to `end`; its uncompressed size stays unknown (0) unless the header gave it. Extraction
// keeps what such a stream inflates to when the entry is an XML part, which the XML rescue can mend.
void TakeDataUpTo(std::uint64_t end, std::uint64_t dataOffset, LocalHeader& h) {
  if (end <= dataOffset) return;
  h.compressedSize = static_cast<std::uint32_t>(std::min<std::uint64_t>(end - dataOffset, 0xFFFFFFFFu));
}

// Searches from the window that ends at byte `r` (just after the name) for the entry's data descriptor
// and takes its sizes into `h`. Ends at the next local header, the end of the file or a stop, leaving
// the header's sizes, except for a deflated entry (see TakeDataUpTo); a stop leaves them as they are.
void ApplyDataDescriptor(ScanReader& reader, std::uint64_t r, std::uint64_t dataOffset, DescriptorSearch kind,
                         const MainFrameSurface& frame, LocalHeader& h) {
  for (std::uint64_t from = r - 3;;) {
    const Window window = NextSignature(reader, from, true, frame);
    if (kind == DescriptorSearch::TakeFirst && window.kind == WindowKind::LocalHeader)
      TakeDataUpTo(window.start, dataOffset, h);
    else if (kind == DescriptorSearch::TakeFirst && window.kind == WindowKind::None && frame.IsProcessing())
      TakeDataUpTo(reader.length(), dataOffset, h);
    if (window.kind != WindowKind::Descriptor) return;
    const std::uint8_t* fields = reader.Bytes(window.start + 4, kDescriptorFieldsSize);
    if (!fields) return;
    const std::uint32_t compressed = Le32(fields + 4);
    const std::uint32_t uncompressed = Le32(fields + 8);
    const bool believable = kind == DescriptorSearch::TakeFirst ||
                            (window.start >= dataOffset && compressed == uncompressed &&
                             compressed == window.start - dataOffset);
    if (believable) {
      h.crc32 = Le32(fields);
      h.crcKnown = h.crc32 != 0;
      h.compressedSize = compressed;
      h.uncompressedSize = uncompressed;
      return;
    }
    from = window.start + 1;
  }
}

// Each byte one character of the same value, cut at the first zero byte, '/' turned into '\'.
std::wstring ConvertName(const std::uint8_t* bytes, std::size_t length) {
  const void* zero = std::memchr(bytes, 0, length);
  if (zero) length = static_cast<std::size_t>(static_cast<const std::uint8_t*>(zero) - bytes);
  std::wstring name(length, L'\0');
  for (std::size_t i = 0; i < length; ++i) name[i] = bytes[i] == '/' ? L'\\' : static_cast<wchar_t>(bytes[i]);
  return name;
}

// What one walk has kept so far.
struct WalkState {
  JobParams& params;
  std::size_t rows = 0;
  bool full = false;  // a row beyond kMaxScanRows was found: the walk ends there
};

// Reads the header whose signature starts at `start`, appends its row when it qualifies and returns
// the position the walk resumes from; nothing when the header is cut off by the end of the file or the
// scan table is full.
std::optional<std::uint64_t> ProcessHeader(ScanReader& reader, std::uint64_t start, WalkState& state) {
  const std::uint8_t* fields = reader.Bytes(start + 4, kHeaderFieldsSize);
  if (!fields) return std::nullopt;
  LocalHeader h = ParseHeaderFields(fields);
  const std::uint64_t r = start + 4 + kHeaderFieldsSize + h.nameLength;
  const std::uint8_t* nameBytes = reader.Bytes(start + 4 + kHeaderFieldsSize, h.nameLength);
  if (!nameBytes) return std::nullopt;
  const std::wstring name = ConvertName(nameBytes, h.nameLength);  // before the search moves the buffer
  const std::uint64_t dataOffset = r + h.extraLength;

  const DescriptorSearch search = SearchFor(h);
  if (search != DescriptorSearch::None) ApplyDataDescriptor(reader, r, dataOffset, search, *state.params.mainFrame, h);

  const bool hasData = h.compressedSize != 0 || h.uncompressedSize != 0;
  if (hasData && !name.empty() && name.size() <= kMaxEntryNameLength) {
    // Nothing after the last row that fits can be kept, so the rest of the file need not be walked.
    if (state.rows == kMaxScanRows) {
      state.full = true;
      return std::nullopt;
    }
    state.params.workbench->AppendScanRow(
        SalvageEntry{h.compressedSize, h.uncompressedSize, name, dataOffset, h.crc32, h.crcKnown});
    ++state.rows;
  }
  return dataOffset + h.compressedSize;
}

void Walk(ScanReader& reader, const std::wstring& path, JobParams& params) {
  WalkState state{params};
  for (std::uint64_t start = 0;;) {
    const Window window = NextSignature(reader, start, false, *params.mainFrame);
    if (window.kind != WindowKind::LocalHeader) break;
    const std::optional<std::uint64_t> resume = ProcessHeader(reader, window.start, state);
    if (!resume) break;
    // The next window is the four bytes that end at the resume position's byte.
    start = *resume - 3;
  }
  if (state.full)
    params.workbench->AppendLogLine(path + L" holds more entries than a drawing can hold; only the first " +
                                        std::to_wstring(kMaxScanRows) + L" were kept....\r\n",
                                    kBlack);
}

}  // namespace

bool ScanLocalHeaders(const std::wstring& path, JobParams& params, std::size_t readSize) {
  WorkbenchSurface& workbench = *params.workbench;
  UniqueFd file = OpenForReading(path);
  struct stat info {};
  if (file.valid() && ::fstat(file.get(), &info) == 0 && S_ISDIR(info.st_mode)) {
    file.Close();
    errno = EISDIR;
  }
  if (!file.valid()) {
    workbench.MessageBox(EscapeHtml(SystemErrorText(errno)), kMbInformation, false);
    return false;
  }
  workbench.AppendLogLine(path + L" file is open....\r\n", kBlack);

  const off_t length = ::lseek(file.get(), 0, SEEK_END);
  ScanReader reader(file.get(), length > 0 ? static_cast<std::uint64_t>(length) : 0, readSize);
  Walk(reader, path, params);

  workbench.AppendLogLine(path + L" file is extracted....\r\n", kBlack);
  file.Close();
  workbench.AppendLogLine(path + L" file is closed....\r\n", kBlack);
  return true;
}
