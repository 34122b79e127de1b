// Raw inflate throughput: the archive reader in raw mode against a plain zlib loop over the same file,
// both feeding 16 KiB input pieces and unpacking into a 1 MiB buffer, the way the extractor drives it.
//
//   build/bench/reader_inflate_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "raw_deflate.h"
#include "archive/archive_reader.h"
#include "archive/wide_text.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// A whole multiple of kOutputSize, so one pass fills the output buffer 64 times; it also fits the
// 32-bit size that the reader's entry takes.
constexpr std::size_t kDataSize = 64u << 20;
constexpr std::uint32_t kOutputSize = 1u << 20;
constexpr std::uint32_t kInputPiece = 16384;

// Three parts document-like text to one part noise, in 256 KiB stretches.
Bytes MixedData(std::size_t size) {
  static const char* const kWords[] = {"<draw:frame ", "svg:x=\"", "cm\" ", "<text:p>", "</text:p>\n",
                                       "style:name=\"P", "\"/>", "fo:font-size=\"", "pt\" "};
  Bytes out;
  out.reserve(size);
  std::uint32_t noise = 1;
  for (std::uint32_t i = 0; out.size() < size; ++i) {
    // Shifting by 18 gives the number of the 256 KiB stretch, and every fourth one is noise: at
    // 786432 bytes the number is 3, so noise runs until 1 MiB, where 4 % 4 is 0 again. The
    // xorshift state must not be zero, or it would stay zero.
    if ((out.size() >> 18) % 4 == 3) {
      noise ^= noise << 13;
      noise ^= noise >> 17;
      noise ^= noise << 5;
      out.push_back(static_cast<std::uint8_t>(noise));
      continue;
    }
    // The unsigned products wrap, which scatters the numbers yet keeps the data the same in each
    // run. For i = 5 the word index is 36 % 9 = 0 and the number 387276917 % 1000, giving
    // "<draw:frame 917".
    const std::string word = std::string(kWords[(i * 7 + i / 5) % 9]) + std::to_string((i * 2654435761u) % 1000);
    out.insert(out.end(), word.begin(), word.end());
  }
  // The last word may run past the end; both benchmarks compare their total with the exact size.
  out.resize(size);
  return out;
}

// The raw stream on disk (and so in the page cache), made once per run and removed at exit.
struct StreamFile {
  StreamFile() {
    const char* tmp = std::getenv("TMPDIR");
    // mkstemp replaces the X's in place, so path holds the real file name afterwards.
    path = std::string(tmp && *tmp ? tmp : "/tmp") + "/reader-inflate-bench-XXXXXX";
    const int fd = mkstemp(path.data());
    if (fd < 0) throw std::runtime_error("mkstemp");
    const Bytes stream = RawDeflate(MixedData(kDataSize));
    packed = static_cast<std::uint32_t>(stream.size());
    if (write(fd, stream.data(), stream.size()) != static_cast<ssize_t>(stream.size())) throw std::runtime_error("write");
    close(fd);
  }
  ~StreamFile() { unlink(path.c_str()); }
  std::string path;
  std::uint32_t packed = 0;
};

const StreamFile& Stream() {
  // Built on the first call and shared by both benchmarks, which call this before their timed
  // loops.
  static const StreamFile file;
  return file;
}

void BM_ReaderRawInflate(benchmark::State& state) {
  const StreamFile& file = Stream();
  const std::wstring name = FromUtf8(file.path);
  Bytes buffer(kOutputSize);
  for (auto _ : state) {
    ArchiveReader reader = nullptr;
    if (ArchiveReaderOpenRaw(&reader, name.c_str(), nullptr) != AR_OK) return state.SkipWithError("open");
    // Made anew for each pass, because the unpack call changes it.
    ArchiveEntry entry{0, 0, 0, 0, file.packed, static_cast<std::uint32_t>(kDataSize)};
    std::size_t total = 0;
    std::int32_t rc;
    do {
      rc = ArchiveReaderUnpackToBuffer(reader, buffer.data(), kOutputSize, &entry);
      // After a call this field holds the bytes just unpacked, not a packed size.
      total += entry.compressedSize;
      benchmark::DoNotOptimize(buffer.data());
    } while (rc == AR_MORE_DATA && entry.compressedSize != 0);
    ArchiveReaderClose(reader);
    if (rc != AR_OK || total != kDataSize) return state.SkipWithError("unpack");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kDataSize));
}

void BM_PlainZlibInflate(benchmark::State& state) {
  const StreamFile& file = Stream();
  Bytes input(kInputPiece);
  Bytes buffer(kOutputSize);
  for (auto _ : state) {
    const int fd = open(file.path.c_str(), O_RDONLY | O_CLOEXEC);
    z_stream z{};
    // Negative window bits mean a raw stream without zlib header or checksum, matching RawDeflate.
    if (fd < 0 || inflateInit2(&z, -15) != Z_OK) return state.SkipWithError("open");
    std::size_t total = 0;
    z.next_out = buffer.data();
    z.avail_out = kOutputSize;
    int rc = Z_OK;
    while (rc == Z_OK) {
      if (z.avail_in == 0) {
        const ssize_t got = read(fd, input.data(), kInputPiece);
        // Leaves rc at Z_OK, so a stream that ends early is reported as an error below.
        if (got <= 0) break;
        z.next_in = input.data();
        z.avail_in = static_cast<uInt>(got);
      }
      // A full buffer is counted only here, just before reuse.
      if (z.avail_out == 0) {
        total += kOutputSize;
        benchmark::DoNotOptimize(buffer.data());
        z.next_out = buffer.data();
        z.avail_out = kOutputSize;
      }
      rc = inflate(&z, Z_SYNC_FLUSH);
    }
    // Adds what the last buffer holds: all of it if the stream ended as it filled, nothing if it
    // had just been reset.
    total += kOutputSize - z.avail_out;
    inflateEnd(&z);
    close(fd);
    if (rc != Z_STREAM_END || total != kDataSize) return state.SkipWithError("inflate");
  }
  // Counts unpacked bytes, as the reader's benchmark does, so the two rates compare directly.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kDataSize));
}

BENCHMARK(BM_ReaderRawInflate)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_PlainZlibInflate)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
