#include "carve/fragment_plan.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "carve/entry_splice.h"
#include "carve/zip_records.h"
#include "package/file_io.h"

namespace {

constexpr std::uint64_t kSmallestCluster = 512;
constexpr std::uint64_t kLargestCluster = 64u << 10;
constexpr std::size_t kSearchPiece = 1u << 20;

// The length of the local header at `position` when it is `name`'s, else 0.
std::size_t LocalHeaderLength(int fd, std::uint64_t position, const std::string& name) {
  std::vector<std::uint8_t> header(kLocalHeaderSize + name.size());
  if (ReadAt(fd, header.data(), header.size(), position) != static_cast<long long>(header.size())) return 0;
  if (RecordAt(header.data()) != ZipRecord::LocalHeader || Le16(header.data() + 26) != name.size() ||
      std::memcmp(header.data() + kLocalHeaderSize, name.data(), name.size()) != 0)
    return 0;
  return kLocalHeaderSize + name.size() + Le16(header.data() + 28);
}

// The first local header of `name` in [from, limit).
std::optional<std::uint64_t> SearchLocalHeader(int fd, std::uint64_t from, std::uint64_t limit,
                                               const std::string& name) {
  RawBuffer buffer(kSearchPiece);
  for (std::uint64_t base = from; base < limit; base += kSearchPiece - 3) {
    const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(kSearchPiece, limit - base));
    const long long got = ReadAt(fd, buffer.data(), want, base);
    if (got < 4) return std::nullopt;
    const std::uint8_t* data = buffer.data();
    for (std::size_t i = 0; i + 4 <= static_cast<std::size_t>(got);) {
      const void* hit = std::memchr(data + i, 'P', static_cast<std::size_t>(got) - i - 3);
      if (!hit) break;
      i = static_cast<std::size_t>(static_cast<const std::uint8_t*>(hit) - data);
      if (RecordAt(data + i) == ZipRecord::LocalHeader && LocalHeaderLength(fd, base + i, name) != 0) return base + i;
      ++i;
    }
    if (static_cast<std::size_t>(got) < want) return std::nullopt;
  }
  return std::nullopt;
}

std::uint64_t LowestBit(std::uint64_t value) { return value & (~value + 1); }

class Planner {
 public:
  Planner(int fd, std::uint64_t start, FragmentPlan& plan) : fd_(fd), start_(start), plan_(plan), pieceStart_(start) {}

  // The next thing the directory places at `fileOffset`, found at `found` in the image (at or after where
  // it would lie without foreign runs, `expected`).
  // False when the run cannot be foreign clusters: its length is no whole number of sectors.
  bool Meet(std::uint64_t expected, std::uint64_t found) {
    const std::uint64_t gap = found - expected;
    shift_ += gap;
    if (gap == 0) return true;
    if (gap % kSmallestCluster != 0) return false;
    const std::optional<std::uint64_t> cut = CutBefore(expected, gap);
    if (cut) {
      plan_.pieces.push_back({pieceStart_, *cut - pieceStart_});
      pieceStart_ = *cut + gap;
      cluster_ = std::min(cluster_, LowestBit(gap));
    } else if (const std::optional<TwoCuts> cuts = TwoCutsBefore(gap)) {
      // Two runs in one stored entry (a picture longer than the holes it was written into).
      plan_.pieces.push_back({pieceStart_, previousData_ + cuts->firstCut - pieceStart_});
      plan_.pieces.push_back({previousData_ + cuts->firstCut + cuts->firstGap, cuts->secondCut - cuts->firstCut});
      pieceStart_ = previousData_ + cuts->secondCut + gap;
    } else {
      ++plan_.entriesUnproven;
    }
    return true;
  }

  void Entered(const CentralEntry* entry, std::uint64_t dataStart) {
    previous_ = entry;
    previousData_ = dataStart;
  }

  std::uint64_t Expected(std::uint64_t fileOffset) const { return start_ + fileOffset + shift_; }

  void Finish(const std::vector<ImageRange>& directoryPieces, std::uint64_t end) {
    if (directoryPieces.size() == 2) {
      plan_.pieces.push_back({pieceStart_, directoryPieces[0].offset + directoryPieces[0].length - pieceStart_});
      pieceStart_ = directoryPieces[1].offset;
    }
    plan_.pieces.push_back({pieceStart_, end - pieceStart_});
  }

 private:
  // Where the foreign run of `gap` bytes begins that lies between the previous entry's data and the
  // place `expected` where the next thing would have been.
  std::optional<std::uint64_t> CutBefore(std::uint64_t expected, std::uint64_t gap) const {
    if (!previous_) return std::nullopt;
    if (EntryWholeAt(fd_, *previous_, previousData_)) {
      // The run begins at a cluster boundary after the entry's data (and before the next header).
      const std::uint64_t boundary = expected - (expected - start_) % kSmallestCluster;
      if (boundary >= previousData_ + previous_->packedSize) return boundary;
      return std::nullopt;
    }
    std::uint64_t step = std::min({cluster_, LowestBit(gap), kLargestCluster});
    for (; step >= kSmallestCluster; step /= 2) {
      if (const auto cut = FindEntryCut(fd_, *previous_, previousData_, gap, start_, step)) return previousData_ + *cut;
    }
    return std::nullopt;
  }

  std::optional<TwoCuts> TwoCutsBefore(std::uint64_t gap) const {
    if (!previous_ || previous_->method != 0) return std::nullopt;
    // Halving stops where the search grows too large (it grows with the cube of the places tried).
    for (std::uint64_t step = std::min({cluster_, LowestBit(gap), kLargestCluster}); step >= kSmallestCluster; step /= 2)
      if (const auto cuts = FindTwoEntryCuts(fd_, *previous_, previousData_, gap, start_, step)) return cuts;
    return std::nullopt;
  }

  int fd_;
  std::uint64_t start_;
  FragmentPlan& plan_;
  std::uint64_t pieceStart_;
  std::uint64_t shift_ = 0;
  std::uint64_t cluster_ = kLargestCluster;
  const CentralEntry* previous_ = nullptr;
  std::uint64_t previousData_ = 0;
};

}  // namespace

bool PlanDocumentPieces(int fd, std::uint64_t start, const EndRecord& end, std::vector<CentralEntry> entries,
                        const std::vector<ImageRange>& directoryPieces, FragmentPlan& plan) {
  plan = FragmentPlan{};
  std::stable_sort(entries.begin(), entries.end(),
                   [](const CentralEntry& a, const CentralEntry& b) { return a.localOffset < b.localOffset; });
  const std::uint64_t directoryStart = directoryPieces.front().offset;
  Planner planner(fd, start, plan);
  for (const CentralEntry& entry : entries) {
    const std::uint64_t expected = planner.Expected(entry.localOffset);
    if (expected >= directoryStart) return false;
    std::uint64_t found = expected;
    std::size_t headerLength = LocalHeaderLength(fd, expected, entry.name);
    if (headerLength == 0) {
      const auto searched = SearchLocalHeader(fd, expected + 1, directoryStart, entry.name);
      if (!searched) {
        ++plan.entriesLost;
        continue;
      }
      found = *searched;
      headerLength = LocalHeaderLength(fd, found, entry.name);
    }
    if (!planner.Meet(expected, found)) return false;
    planner.Entered(&entry, found + headerLength);
  }
  const std::uint64_t expected = planner.Expected(end.directoryOffset);
  if (expected > directoryStart) return false;
  if (!planner.Meet(expected, directoryStart)) return false;
  planner.Finish(directoryPieces, end.position + kEndRecordSize + end.commentLength);
  return true;
}
