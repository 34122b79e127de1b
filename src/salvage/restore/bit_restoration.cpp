#include "salvage/restore/bit_restoration.h"

#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <vector>

#include "archive/wide_text.h"
#include "package/file_io.h"
#include "salvage/inflated_prefix.h"
#include "salvage/restore/crc_single_bit.h"
#include "salvage/restore/flipped_bit_search.h"
#include "salvage/restore/independent_proof.h"
#include "salvage/restore/recompression_check.h"
#include "salvage/restore/whole_inflate.h"

namespace {

constexpr std::size_t kPieceSize = 1 << 20;

// The CRC-32 of the first `length` bytes of `fd`; nothing on a read error or a short file.
std::optional<std::uint32_t> CrcOfFile(int fd, std::uint64_t length) {
  std::vector<std::uint8_t> piece(static_cast<std::size_t>(std::min<std::uint64_t>(length, kPieceSize)));
  std::uint32_t crc = 0;
  for (std::uint64_t at = 0; at < length;) {
    const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(piece.size(), length - at));
    if (ReadAt(fd, piece.data(), want, at) != static_cast<long long>(want)) return std::nullopt;
    crc = static_cast<std::uint32_t>(crc32(crc, piece.data(), static_cast<uInt>(want)));
    at += want;
  }
  return crc;
}

bool FlipBitInFile(int fd, std::uint64_t bit) {
  std::uint8_t byte = 0;
  if (ReadAt(fd, &byte, 1, bit / 8) != 1) return false;
  byte ^= static_cast<std::uint8_t>(1u << (bit % 8));
  return ::pwrite(fd, &byte, 1, static_cast<off_t>(bit / 8)) == 1;
}

// Inflates `compressed` into `out`; true when it ended after exactly `expected`'s size with its CRC-32.
bool InflateExactly(std::span<const std::uint8_t> compressed, const ExpectedOutput& expected, int out,
                    std::wstring& failure) {
  const auto piece = static_cast<std::size_t>(std::min<std::uint64_t>(expected.size, kPieceSize));
  const WholeInflate inflated =
      InflateWhole(compressed, expected.size, piece, [&](const std::uint8_t* data, std::size_t size) {
        if (WriteAll(out, data, size)) return true;
        failure = SystemErrorText(errno);
        return false;
      });
  return inflated.EndedAt(expected.size) && inflated.crc == expected.crc32;
}

// The check of what the damaged stream gave as it stands, at `targetPath` when it inflated whole; no
// whole output fails every check.
SecondCheck CheckOfFoundOutput(const std::wstring& targetPath, bool xmlText) {
  const UniqueFd found = OpenForReading(targetPath);
  return found.valid() ? RunSecondCheck(found.get(), xmlText) : SecondCheck::Fails;
}

// The same for the compressor: whether the damaged stream is what it writes for the bytes it gave
// (there were none whole: then it fails).
SecondCheck RecompressionOfFoundOutput(std::span<const std::uint8_t> damaged, const std::wstring& targetPath) {
  const UniqueFd found = OpenForReading(targetPath);
  return found.valid() ? RunRecompressionCheck(damaged, found.get()) : SecondCheck::Fails;
}

}  // namespace

bool BitRestoration::RestoreStored(const SalvageEntry& entry, int fd) {
  if (!entry.crcKnown || entry.compressedSize == 0 || !budget_.running()) return false;
  const std::optional<std::uint32_t> crc = CrcOfFile(fd, entry.compressedSize);
  if (!crc) return false;
  const std::optional<std::uint64_t> bit = LocateFlippedBit(*crc, entry.crc32, entry.compressedSize);
  if (!bit) return false;
  // Beyond the length where the syndrome proves one bit, several damaged bits may fit it as well: the
  // flip stands only when the bytes' own check, failing as found, passes once it is made.
  const bool needsProof = entry.compressedSize > kSyndromeAloneLongest;
  const bool xmlPart = IsXmlEntryName(entry.name);
  if (needsProof && RunSecondCheck(fd, xmlPart) != SecondCheck::Fails) return false;
  if (!FlipBitInFile(fd, *bit)) return false;
  if (needsProof && RunSecondCheck(fd, xmlPart) != SecondCheck::Passes) {
    FlipBitInFile(fd, *bit);  // as found
    return false;
  }
  restored_.push_back(entry.name);
  restoredBits_.push_back(1);
  return true;
}

bool BitRestoration::RestoreDeflated(const SalvageEntry& entry, int damaged, const std::wstring& targetPath,
                                     bool xmlText, std::wstring& failure) {
  if (!entry.crcKnown || entry.uncompressedSize == 0 || entry.compressedSize == 0 ||
      entry.compressedSize > kLargestSearchedCompressed || entry.uncompressedSize > kLargestSearchedOutput)
    return false;
  // Data cut short by the end of the file is more than one bit lost; and so a header cannot make this
  // allocation larger than what the file holds.
  struct stat file {};
  if (::fstat(damaged, &file) != 0 || entry.dataOffset + entry.compressedSize > static_cast<std::uint64_t>(file.st_size))
    return false;
  std::vector<std::uint8_t> compressed(entry.compressedSize);
  if (ReadAt(damaged, compressed.data(), compressed.size(), entry.dataOffset) !=
      static_cast<long long>(compressed.size()))
    return false;

  const ExpectedOutput expected{entry.crc32, entry.uncompressedSize, xmlText};
  EntryAllowance allowance = budget_.ForEntry(compressed.size(), entry.uncompressedSize);
  const FlipSearchResult found = FindFlippedBit(compressed, expected, allowance);
  if (!found.bit) return false;
  auto flipFound = [&] {
    for (const std::optional<std::uint64_t>& bit : {found.bit, found.secondBit})
      if (bit) compressed[*bit / 8] ^= static_cast<std::uint8_t>(1u << (*bit % 8));
  };
  flipFound();

  PendingFile target(targetPath);
  if (!target.valid()) {
    failure = SystemErrorText(errno);
    return false;
  }
  if (!InflateExactly(compressed, expected, target.fd(), failure)) return false;
  // After very many tries, or with two bits undone, a false match of CRC-32 and size is no longer
  // unlikely: the output's own check must fail as found (or there was no whole output) and pass as
  // restored; or else the restored stream must be what the compressor writes for the restored bytes,
  // and the damaged one not what it writes for the bytes as found.
  if ((allowance.tries() > kTriesProvedByCrcAlone || found.secondBit) &&
      !IndependentlyProved(CheckOfFoundOutput(targetPath, xmlText), RunSecondCheck(target.fd(), xmlText))) {
    const SecondCheck restoredRecompressed = RunRecompressionCheck(compressed, target.fd());
    flipFound();  // as found, for the found bytes' check
    const bool proved = restoredRecompressed == SecondCheck::Passes &&
                        IndependentlyProved(RecompressionOfFoundOutput(compressed, targetPath), restoredRecompressed);
    flipFound();
    if (!proved) return false;
  }
  if (!target.Commit(PendingFile::Replace::RemovingFirst)) {
    failure = SystemErrorText(errno);
    return false;
  }
  restored_.push_back(entry.name);
  restoredBits_.push_back(found.secondBit ? 2 : 1);
  return true;
}
