#include "salvage/local_header_scanner.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <optional>

#include "archive/wide_text.h"
#include "package/file_io.h"
#include "salvage/html_text.h"
#include "salvage/entry_sizes.h"
#include "salvage/scan_reader.h"
#include "salvage/scan_signatures.h"

namespace {

constexpr std::size_t kHeaderFieldsSize = 26;        // version needed .. extra field length
constexpr std::uint16_t kMethodStored = 0;
constexpr std::uint16_t kMethodDeflated = 8;
constexpr std::uint16_t kFlagEncrypted = 0x0001;
constexpr std::uint16_t kFlagDataDescriptor = 0x0008;

struct LocalHeader {
  std::uint16_t flags;
  std::uint16_t method;
  std::uint32_t crc;
  EntrySizes sizes;
  std::uint16_t nameLength;
  std::uint16_t extraLength;
  bool zip64 = false;      // the sizes came from a Zip64 extra field
  bool crcKnown = false;   // `crc` is the entry's (from the header, or from its data descriptor)
  bool sizeFound = false;  // the header's compressed size could not be right; the search found the data's end
  // A stored entry that keeps its sizes only in a data descriptor, and none that fits it was found before
  // the next record (or the end of the file) although data lies there: where its data ends is lost.
  bool descriptorLost = false;
};

LocalHeader ParseHeaderFields(const std::uint8_t* f) {
  // f points at "version needed to extract", 4 bytes after the signature.
  // A CRC-32 of 0 is taken as not given: streaming writers leave the field 0 (with or without the
  // descriptor flag), and real data has that CRC once in four billion.
  LocalHeader h{Le16(f + 2), Le16(f + 4), Le32(f + 10), {Le32(f + 14), Le32(f + 18)}, Le16(f + 22), Le16(f + 24)};
  h.crcKnown = h.crc != 0;
  return h;
}

// Which data-descriptor search a header calls for. The literal rule (deflated, both sizes 0) is widened
// to the streaming writers met in practice: a deflated entry whose compressed size alone is 0, and a
// stored entry with both sizes 0 and the descriptor flag, for which only a descriptor whose two sizes
// equal its distance from the data is believable.
enum class DescriptorSearch { None, TakeFirst, TakeMatchingStored };

DescriptorSearch SearchFor(const LocalHeader& h) {
  if (h.method == kMethodDeflated && h.sizes.compressed == 0) return DescriptorSearch::TakeFirst;
  if (h.method == kMethodStored && h.sizes.compressed == 0 && h.sizes.uncompressed == 0 && (h.flags & kFlagDataDescriptor))
    return DescriptorSearch::TakeMatchingStored;
  return DescriptorSearch::None;
}

// A deflated entry whose descriptor is lost (the damage cut the file, or the next header follows) has
// its data up to `end`; its uncompressed size stays unknown (0) unless the header gave it. Extraction
// keeps what such a stream inflates to when the stream ends whole, or when the entry is an XML part,
// which the XML rescue can mend.
void TakeDataUpTo(std::uint64_t end, std::uint64_t dataOffset, LocalHeader& h) {
  if (end > dataOffset) h.sizes.compressed = end - dataOffset;
}

// Searches from the window that ends at byte `r` (just after the name) for the entry's data descriptor
// and takes its sizes into `h`. Ends at the next local header, the end of the file or a stop, leaving
// the header's sizes, except for a deflated entry (see TakeDataUpTo); a stop leaves them as they are.
// An entry in the Zip64 form has a descriptor with 64-bit sizes.
void ApplyDataDescriptor(ScanReader& reader, std::uint64_t r, std::uint64_t dataOffset, DescriptorSearch kind,
                         const MainFrameSurface& frame, LocalHeader& h) {
  const std::size_t sizeWidth = h.zip64 ? 8 : 4;
  for (std::uint64_t from = r - 3;;) {
    const FoundRecord window = NextRecord(reader, from, kLocalHeader | kDataDescriptor, frame);
    const bool searchEnded = window.kind == kLocalHeader || (window.kind == kNoRecord && frame.IsProcessing());
    const std::uint64_t end = window.kind == kLocalHeader ? window.start : reader.length();
    if (searchEnded && kind == DescriptorSearch::TakeFirst) TakeDataUpTo(end, dataOffset, h);
    if (searchEnded && kind == DescriptorSearch::TakeMatchingStored) h.descriptorLost = end > dataOffset;
    if (window.kind != kDataDescriptor) return;
    const std::uint8_t* fields = reader.Bytes(window.start + 4, 4 + 2 * sizeWidth);
    if (!fields) return;
    const std::uint64_t compressed = sizeWidth == 8 ? Le64(fields + 4) : Le32(fields + 4);
    const std::uint64_t uncompressed = sizeWidth == 8 ? Le64(fields + 12) : Le32(fields + 8);
    const bool believable = kind == DescriptorSearch::TakeFirst ||
                            (window.start >= dataOffset && compressed == uncompressed &&
                             compressed == window.start - dataOffset);
    if (believable) {
      h.sizes = {compressed, uncompressed};
      h.crc = Le32(fields);
      h.crcKnown = h.crc != 0;
      return;
    }
    from = window.start + 1;
  }
}

// A size in the Zip64 form is read from the extra field's Zip64 block (whose presence also makes the
// data descriptor's sizes 64-bit); a size still marked after that is lost (compressed) or unknown
// (uncompressed, 0).
void ApplyZip64Form(const std::uint8_t* extra, LocalHeader& h) {
  if (extra) h.zip64 = ReadZip64Sizes(extra, h.extraLength, h.sizes);
  if (h.sizes.compressed == kZip64Marker) h.sizeFound = true;
  if (h.sizes.uncompressed == kZip64Marker) h.sizes.uncompressed = 0;
}

// A stored entry's data ends before the next record.
bool StoredDataFits(std::uint64_t dataOffset, std::uint64_t nextRecord, const LocalHeader& h) {
  return h.method == kMethodStored && h.sizes.compressed <= nextRecord - dataOffset;
}

// A stored entry's data that ends before the next record is whole, even when what follows it is
// damaged, when its CRC-32 says so; without a CRC-32, when its two size fields agree (damage rarely
// changes both alike). Only data up to the next record is ever summed, so the check costs no more than
// the walk itself whatever the headers claim.
bool StoredDataIsWhole(ScanReader& reader, std::uint64_t dataOffset, std::uint64_t nextRecord,
                       const MainFrameSurface& frame, const LocalHeader& h) {
  if (!StoredDataFits(dataOffset, nextRecord, h)) return false;
  if (!h.crcKnown) return h.sizes.compressed == h.sizes.uncompressed;
  return RangeHasCrc(reader, dataOffset, h.sizes.compressed, h.crc, frame);
}

// A stored entry whose data was overwritten together with what followed it: its two size fields agree
// and its data fits before the next record, but neither that data nor the data up to the next record
// (`wholeToNext` false) is what its CRC-32 was made of. Its size is then taken as right (damage rarely
// changes both fields alike) and its data as what is damaged: it is kept as found and said not to match
// its checksum, rather than given the bytes that follow it and dropped as "not whole".
bool StoredDataIsDamagedAtItsSize(std::uint64_t dataOffset, std::uint64_t nextRecord, bool wholeToNext,
                                  const LocalHeader& h) {
  return StoredDataFits(dataOffset, nextRecord, h) && h.crcKnown && h.sizes.compressed == h.sizes.uncompressed &&
         !wholeToNext;
}

// A compressed size that runs past the end of the file, or whose data is not followed by a record,
// cannot be right (unless a stored entry's data is whole, see above, and only what follows is damaged).
// The data then runs to the next record the search finds. A stored entry whose data up to there is what
// its CRC-32 was made of is that data whatever its size fields said: its size counts as settled, so a
// field that said otherwise is told as wrong (see KeepEntry). Otherwise a stored entry whose
// uncompressed size is unknown takes that length for it too; one whose header states another is not
// whole, and extraction leaves it out. False when a stop or a read error ends the search.
bool SettleCompressedSize(ScanReader& reader, std::uint64_t dataOffset, const MainFrameSurface& frame, LocalHeader& h) {
  const bool descriptorFlag = (h.flags & kFlagDataDescriptor) != 0;
  const bool claimed = !h.sizeFound && h.sizes.compressed != 0;
  if (!h.sizeFound && h.sizes.compressed == 0) return true;
  const std::uint64_t end = dataOffset + h.sizes.compressed;
  if (claimed && end >= dataOffset && DataEndLandsOnRecord(reader, dataOffset, end, descriptorFlag)) return true;
  const std::optional<std::uint64_t> next = FindDataEnd(reader, dataOffset, descriptorFlag, frame);
  if (!next) return false;
  if (claimed && StoredDataIsWhole(reader, dataOffset, *next, frame, h)) return true;
  const bool wholeToNext =
      h.method == kMethodStored && h.crcKnown && RangeHasCrc(reader, dataOffset, *next - dataOffset, h.crc, frame);
  if (!frame.IsProcessing()) return false;
  if (claimed && StoredDataIsDamagedAtItsSize(dataOffset, *next, wholeToNext, h)) return true;
  h.sizeFound = !(claimed && wholeToNext);
  h.sizes.compressed = *next - dataOffset;
  if (h.method == kMethodStored && h.sizes.uncompressed == 0) h.sizes.uncompressed = h.sizes.compressed;
  return true;
}

// The name's characters, cut at the first zero byte, '/' turned into '\'. LibreOffice writes names in
// UTF-8, with the UTF-8 flag or without it, so UTF-8 is read whatever the flag says; a byte that is no
// part of UTF-8 (a name from an old code page) stays that very byte (archive/wide_text.h), so the file
// on disk, and the new archive after it, carry exactly the bytes the damaged file had.
std::wstring ConvertName(const std::uint8_t* bytes, std::size_t length) {
  const void* zero = std::memchr(bytes, 0, length);
  if (zero) length = static_cast<std::size_t>(static_cast<const std::uint8_t*>(zero) - bytes);
  std::wstring name = FromUtf8(std::string_view(reinterpret_cast<const char*>(bytes), length));
  std::replace(name.begin(), name.end(), L'/', L'\\');
  return name;
}

// Why an entry's bytes cannot become its content, or empty when they can: they are encrypted, or packed
// with a method other than storing and deflating.
std::wstring UnreadableBecause(const LocalHeader& h, const std::wstring& name) {
  if (name.size() > kMaxEntryNameLength)
    return L"has a name longer than " + std::to_wstring(kMaxEntryNameLength) + L" characters, which cannot be kept";
  // The scan record and the archive codec are 32-bit: such an entry is walked past, not kept.
  if (h.sizes.compressed > 0xFFFFFFFFu || h.sizes.uncompressed > 0xFFFFFFFFu)
    return L"is larger than 4 GiB, which cannot be kept";
  if (h.flags & kFlagEncrypted) return L"is encrypted";
  if (h.method != kMethodStored && h.method != kMethodDeflated)
    return L"is packed with compression method " + std::to_wstring(h.method) + L", which cannot be read";
  // Stored data carries no end of its own, and without the descriptor's size and CRC-32 nothing tells
  // where the entry stops and the damage (or the next entry's data) begins.
  if (h.descriptorLost)
    return L"had its size only in a data descriptor that is lost, so where its data ends cannot be told";
  return {};
}

// The package step adds mimetype, the manifest and content.xml when the salvaged folder lacks them, so
// the table leaves room for those not found yet: the new archive must still hold every row.
class RowBudget {
 public:
  // True when a row named `name` still fits; counts it.
  bool Take(const std::wstring& name) {
    bool missingPart = false;
    for (std::size_t i = 0; i < std::size(kParts); ++i)
      if (!found_[i] && name == kParts[i]) missingPart = true;
    const std::size_t reserved = Missing() - (missingPart ? 1 : 0);
    if (rows_ + 1 + reserved > kMaxScanRows) return false;
    for (std::size_t i = 0; i < std::size(kParts); ++i)
      if (name == kParts[i]) found_[i] = true;
    ++rows_;
    return true;
  }
  std::size_t rows() const { return rows_; }

 private:
  static constexpr const wchar_t* kParts[] = {L"mimetype", L"META-INF\\manifest.xml", L"content.xml"};
  std::size_t Missing() const {
    std::size_t missing = 0;
    for (bool found : found_) missing += found ? 0 : 1;
    return missing;
  }
  bool found_[std::size(kParts)] = {};
  std::size_t rows_ = 0;
};

// What one walk has kept so far.
struct WalkState {
  JobParams& params;
  const std::wstring& path;
  std::vector<std::wstring>* leftOut;
  RowBudget budget;
  bool full = false;  // a row that no longer fits was found: the walk ends there
};

// Appends the row of a header that qualifies; false when the table is full.
bool KeepEntry(const LocalHeader& h, const std::wstring& name, std::uint64_t dataOffset, WalkState& state) {
  const bool hasData = h.sizes.compressed != 0 || h.sizes.uncompressed != 0;
  const bool isFolder = !name.empty() && name.back() == L'\\';  // a folder has no data to lose
  if ((!hasData && (!h.descriptorLost || isFolder)) || name.empty()) return true;
  const std::wstring unreadable = UnreadableBecause(h, name);
  if (!unreadable.empty()) {
    state.params.workbench->AppendLogLine(
        state.path + L" " + name + L" " + unreadable + L"; it has been left out....\r\n", kBlack);
    if (state.leftOut) state.leftOut->push_back(name);
    return true;
  }
  // Nothing after the last row that fits can be kept, so the rest of the file need not be walked.
  if (!state.budget.Take(name)) {
    state.full = true;
    return false;
  }
  SalvageEntry entry{static_cast<std::uint32_t>(h.sizes.compressed), static_cast<std::uint32_t>(h.sizes.uncompressed),
                     name, dataOffset};
  entry.crc32 = h.crc;
  entry.crcKnown = h.crcKnown;
  entry.sizeFound = h.sizeFound;
  // A stored entry's data is its content: when its compressed size holds (its data ends on a record)
  // and the uncompressed size says otherwise, that field is the damaged one. Its CRC-32 judges the data.
  if (h.method == kMethodStored && !h.sizeFound && entry.compressedSize != 0 &&
      entry.uncompressedSize != entry.compressedSize) {
    entry.uncompressedSize = entry.compressedSize;
    entry.sizeFieldWrong = true;
  }
  state.params.workbench->AppendScanRow(entry);
  return true;
}

// Reads the header whose signature starts at `start`, appends its row when it qualifies and returns
// the position the walk resumes from; nothing when the header is cut off by the end of the file, the
// scan table is full, or a stop or read error ended the search for its data's end.
std::optional<std::uint64_t> ProcessHeader(ScanReader& reader, std::uint64_t start, WalkState& state) {
  const MainFrameSurface& frame = *state.params.mainFrame;
  const std::uint8_t* fields = reader.Bytes(start + 4, kHeaderFieldsSize);
  if (!fields) return std::nullopt;
  LocalHeader h = ParseHeaderFields(fields);
  const std::uint64_t r = start + 4 + kHeaderFieldsSize + h.nameLength;
  const std::uint8_t* nameBytes = reader.Bytes(start + 4 + kHeaderFieldsSize, h.nameLength);
  if (!nameBytes) return std::nullopt;
  const std::wstring name = ConvertName(nameBytes, h.nameLength);  // before the search moves the buffer
  const std::uint64_t dataOffset = r + h.extraLength;
  const std::uint8_t* extra = h.extraLength == 0 ? nullptr : reader.Bytes(r, h.extraLength);
  if (h.extraLength != 0 && !extra) return std::nullopt;
  ApplyZip64Form(extra, h);

  const DescriptorSearch search = SearchFor(h);
  if (search != DescriptorSearch::None) ApplyDataDescriptor(reader, r, dataOffset, search, frame, h);
  if (!SettleCompressedSize(reader, dataOffset, frame, h)) return std::nullopt;

  if (!KeepEntry(h, name, dataOffset, state)) return std::nullopt;
  return dataOffset + h.sizes.compressed;
}

void Walk(ScanReader& reader, const std::wstring& path, JobParams& params, std::vector<std::wstring>* leftOut) {
  WalkState state{params, path, leftOut, {}};
  for (std::uint64_t start = 0;;) {
    const FoundRecord window = NextRecord(reader, start, kLocalHeader, *params.mainFrame);
    if (window.kind != kLocalHeader) break;
    const std::optional<std::uint64_t> resume = ProcessHeader(reader, window.start, state);
    if (!resume) break;
    // The next window is the four bytes that end at the resume position's byte.
    start = *resume - 3;
  }
  if (state.full)
    params.workbench->AppendLogLine(path + L" holds more entries than a drawing can hold; only the first " +
                                        std::to_wstring(state.budget.rows()) + L" were kept....\r\n",
                                    kBlack);
}

}  // namespace

bool ScanLocalHeaders(const std::wstring& path, JobParams& params, std::size_t readSize,
                      std::vector<std::wstring>* leftOut) {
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
  Walk(reader, path, params, leftOut);

  workbench.AppendLogLine(path + L" file is extracted....\r\n", kBlack);
  file.Close();
  workbench.AppendLogLine(path + L" file is closed....\r\n", kBlack);
  return true;
}
