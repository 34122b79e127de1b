/*
 * Tests 64 positions per step with AVX2 when the processor has it; memchr does the work otherwise
 * and for a tail shorter than 64 bytes. Both ways look one byte past the position they test.
 */
#include "salvage/pk_search.h"

#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define ODREVO_PK_SEARCH_AVX2 1
#endif

namespace {

const std::uint8_t* FindPkPortable(const std::uint8_t* p, const std::uint8_t* end) {
  for (; p < end; ++p) {
    p = static_cast<const std::uint8_t*>(std::memchr(p, 'P', static_cast<std::size_t>(end - p)));
    if (!p) return end;
    // For a 'P' in the last place this reads the byte at `end`.
    if (p[1] == 'K') return p;
  }
  return end;
}

#ifdef ODREVO_PK_SEARCH_AVX2

// The 32 positions from `at`: all ones where a byte is 'P' and the byte after it is 'K'.
__attribute__((target("avx2"))) inline __m256i PkPairs(const std::uint8_t* at) {
  const __m256i here = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
  const __m256i next = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 1));
  return _mm256_and_si256(_mm256_cmpeq_epi8(here, _mm256_set1_epi8('P')), _mm256_cmpeq_epi8(next, _mm256_set1_epi8('K')));
}

// 64 positions per step.
__attribute__((target("avx2"))) const std::uint8_t* FindPkAvx2(const std::uint8_t* p, const std::uint8_t* end) {
  // With exactly 64 bytes left, the upper half's second load ends on the byte at `end`.
  for (; end - p >= 64; p += 64) {
    const __m256i low = PkPairs(p);
    const __m256i high = PkPairs(p + 32);
    if (_mm256_testz_si256(_mm256_or_si256(low, high), _mm256_or_si256(low, high))) continue;
    const auto lowMask = static_cast<std::uint32_t>(_mm256_movemask_epi8(low));
    // The lower half goes first so the earliest match wins; if its mask is zero, the upper one
    // cannot be, as __builtin_ctz needs: bit 3 there gives p + 35.
    if (lowMask != 0) return p + __builtin_ctz(lowMask);
    return p + 32 + __builtin_ctz(static_cast<std::uint32_t>(_mm256_movemask_epi8(high)));
  }
  return FindPkPortable(p, end);
}

const bool kHaveAvx2 = __builtin_cpu_supports("avx2");

#endif

}  // namespace

const std::uint8_t* FindPk(const std::uint8_t* p, const std::uint8_t* end) {
#ifdef ODREVO_PK_SEARCH_AVX2
  if (kHaveAvx2) return FindPkAvx2(p, end);
#endif
  return FindPkPortable(p, end);
}
