// ArmSCII-8 -> UTF-8, 32 bytes a block (two at a time): each byte's first and second byte of
// UTF-8 looked up in the tables sixteen entries at a time (vpshufb, a step of the table a row),
// then interleaved and packed eight bytes at a time by a shuffle chosen by which of them write
// two. A block with a byte that writes neither one byte nor two is left to the caller.
#include "simd/avx2/avx2.hpp"
#include "simd/compaction.hpp"

#if HYCONV_SIMD_AVX2

#include <array>

namespace hyconv::simd::avx2 {
namespace {

// Eight bytes as pairs (first, second): the first of each pair kept, the second where bit i of
// the index is set (byte i writes two). Lanes past the end read 0x80, which gives 0.
alignas(64) constexpr auto kKeepPairs = compaction::keepPairs<0x80>();

HYCONV_AVX2 inline __m256i rowOf(const std::uint8_t* table) {
  return _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(table)));
}

// The tables as steps of sixteen entries, each half apart. A lane (0 to 127 in its half) takes
// step r where it is 16r or more, and the steps it takes give its entry: step r holds row r less
// (xor) row r - 1. A byte's first byte of UTF-8 is held less the byte itself (0 for most ASCII),
// and steps of zeros are skipped.
struct Steps {
  __m256i first[2][8], second[2][8];
  unsigned used[2];  // bit r: step r of the half holds an entry other than 0
  char below;        // the lanes of the lower half up to this take no step (16r - 1 for the
                     // first step r used)
};

HYCONV_AVX2 inline void stepsOf(const ArmSCII8Utf8Tables& t, Steps& steps) {
  const __m256i iota = _mm256_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0, 1,
                                        2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  for (int half = 0; half < 2; ++half) {
    __m256i first = _mm256_setzero_si256(), second = _mm256_setzero_si256();
    steps.used[half] = 0;
    for (int r = 0; r < 8; ++r) {
      const int at = 128 * half + 16 * r;
      const __m256i f = _mm256_xor_si256(
          rowOf(t.first + at), _mm256_add_epi8(iota, _mm256_set1_epi8(static_cast<char>(at))));
      const __m256i s = rowOf(t.second + at);
      steps.first[half][r] = _mm256_xor_si256(f, first);
      steps.second[half][r] = _mm256_xor_si256(s, second);
      const __m256i any = _mm256_or_si256(steps.first[half][r], steps.second[half][r]);
      if (!_mm256_testz_si256(any, any)) steps.used[half] |= 1u << r;
      first = f;
      second = s;
    }
  }
  steps.below = static_cast<char>(steps.used[0] == 0 ? 127 : 16 * __builtin_ctz(steps.used[0]) - 1);
}

// Looks the lanes of `a` and `b` from 0 to 127 up in a half of the tables, adding (xor) to `f`
// and `s`; the negative lanes add 0.
HYCONV_AVX2 inline void lookUp128(const Steps& steps, int half, __m256i a, __m256i b,
                                  __m256i (&f)[2], __m256i (&s)[2]) {
  const unsigned used = steps.used[half];
#pragma GCC unroll 8
  for (int r = 0; r < 8; ++r) {
    if ((used >> r & 1) == 0) continue;
    const __m256i start = _mm256_set1_epi8(static_cast<char>(16 * r));
    const __m256i atA = _mm256_subs_epi8(a, start), atB = _mm256_subs_epi8(b, start);
    f[0] = _mm256_xor_si256(f[0], _mm256_shuffle_epi8(steps.first[half][r], atA));
    f[1] = _mm256_xor_si256(f[1], _mm256_shuffle_epi8(steps.first[half][r], atB));
    s[0] = _mm256_xor_si256(s[0], _mm256_shuffle_epi8(steps.second[half][r], atA));
    s[1] = _mm256_xor_si256(s[1], _mm256_shuffle_epi8(steps.second[half][r], atB));
  }
}

HYCONV_AVX2 inline __m256i shufflesOf(unsigned low, unsigned high) {
  return _mm256_inserti128_si256(
      _mm256_castsi128_si256(
          _mm_load_si128(reinterpret_cast<const __m128i*>(kKeepPairs[low].data()))),
      _mm_load_si128(reinterpret_cast<const __m128i*>(kKeepPairs[high].data())), 1);
}

// Writes the UTF-8 of 32 bytes, their first and second bytes in `first` and `second` (0 for
// none); writes 64 bytes at most.
HYCONV_AVX2 inline char* pack(__m256i first, __m256i second, char* out) {
  const unsigned two = ~static_cast<unsigned>(
      _mm256_movemask_epi8(_mm256_cmpeq_epi8(second, _mm256_setzero_si256())));
  if (two == 0) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), first);
    return out + 32;
  }
  // Pairs of bytes 0-7 and 16-23 in `low`, 8-15 and 24-31 in `upper`.
  const unsigned m0 = two & 0xFF, m1 = two >> 8 & 0xFF, m2 = two >> 16 & 0xFF, m3 = two >> 24;
  const __m256i low = _mm256_shuffle_epi8(_mm256_unpacklo_epi8(first, second), shufflesOf(m0, m2));
  const __m256i upper =
      _mm256_shuffle_epi8(_mm256_unpackhi_epi8(first, second), shufflesOf(m1, m3));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(low));
  out += 8 + _mm_popcnt_u32(m0);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(upper));
  out += 8 + _mm_popcnt_u32(m1);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_extracti128_si256(low, 1));
  out += 8 + _mm_popcnt_u32(m2);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_extracti128_si256(upper, 1));
  return out + 8 + _mm_popcnt_u32(m3);
}

}  // namespace

HYCONV_AVX2 Step convertArmSCII8ToUtf8(const unsigned char* p, std::size_t n, char* w,
                                       const ArmSCII8Utf8Tables& t) {
  if (n < 32) return {0, w};
  Steps steps;
  stepsOf(t, steps);
  const __m256i marker = _mm256_set1_epi8(static_cast<char>(0xFF));
  const __m256i top = _mm256_set1_epi8(static_cast<char>(0x80));
  char* out = w;
  std::size_t read = 0;
  // Two blocks at a time while there are two (the last alone is looked up twice).
  while (n - read >= 32) {
    const bool pair = n - read >= 64;
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + read));
    const __m256i b =
        pair ? _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + read + 32)) : a;
    const unsigned highA = static_cast<unsigned>(_mm256_movemask_epi8(a));
    const unsigned highB = static_cast<unsigned>(_mm256_movemask_epi8(b));
    // The bytes below 0x80 read the lower half of the tables, the others the upper half.
    __m256i f[2] = {_mm256_setzero_si256(), _mm256_setzero_si256()};
    __m256i s[2] = {_mm256_setzero_si256(), _mm256_setzero_si256()};
    // Most ASCII (spaces, newlines, most punctuation) is written as it stands: the lower half is
    // looked up where a lane of it reaches a step.
    const __m256i below = _mm256_set1_epi8(steps.below);
    if (!_mm256_testz_si256(
            _mm256_or_si256(_mm256_cmpgt_epi8(a, below), _mm256_cmpgt_epi8(b, below)), top))
      lookUp128(steps, 0, a, b, f, s);
    if ((highA | highB) != 0)
      lookUp128(steps, 1, _mm256_xor_si256(a, top), _mm256_xor_si256(b, top), f, s);
    // A block with a byte that writes neither one byte nor two is left to the caller.
    if (!_mm256_testz_si256(_mm256_cmpeq_epi8(s[0], marker), marker)) break;
    out = pack(_mm256_xor_si256(f[0], a), s[0], out);
    read += 32;
    if (!pair || !_mm256_testz_si256(_mm256_cmpeq_epi8(s[1], marker), marker)) break;
    out = pack(_mm256_xor_si256(f[1], b), s[1], out);
    read += 32;
  }
  return {read, out};
}

}  // namespace hyconv::simd::avx2

#endif
