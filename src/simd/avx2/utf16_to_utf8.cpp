// UTF-16 -> UTF-8, 32 units a block, while no unit of a block is a surrogate. Each half of
// sixteen units goes the cheapest way its units allow: ASCII packed to bytes; units below U+0800
// two bytes a lane, packed eight units at a time by a shuffle chosen by which of them are ASCII;
// the others (CJK, punctuation of three bytes) four bytes a lane, packed four units at a time by
// a shuffle chosen by which of them take two bytes or three.
#include "simd/avx2/avx2.hpp"
#include "simd/compaction.hpp"

#if HYCONV_SIMD_AVX2

#include <array>

namespace hyconv::simd::avx2 {
namespace {

using Shuffles = compaction::Shuffles<16>;

// Eight units as pairs of bytes: the first of each pair kept, the second where bit i of the index
// is set (unit i is not ASCII); four units as lanes of four bytes, of one to three kept. Lanes past
// the end read 0x80, which gives 0.
alignas(64) constexpr Shuffles kKeepPairs = compaction::keepPairs<0x80>();
alignas(64) constexpr Shuffles kKeepThree = compaction::keepThreeOfFour<0x80>();

HYCONV_AVX2 inline __m256i splat16(int unit) { return _mm256_set1_epi16(static_cast<short>(unit)); }

HYCONV_AVX2 inline __m256i shufflesOf(const Shuffles& table, unsigned low, unsigned high) {
  return _mm256_inserti128_si256(
      _mm256_castsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(table[low].data()))),
      _mm_load_si128(reinterpret_cast<const __m128i*>(table[high].data())), 1);
}

// Sixteen ASCII units.
HYCONV_AVX2 inline char* encodeAscii(__m256i v, char* out) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                   _mm_packus_epi16(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1)));
  return out + 16;
}

// Sixteen units below U+0800; writes 32 bytes at most.
HYCONV_AVX2 inline char* encodePairs(__m256i v, char* out) {
  const __m256i ascii =
      _mm256_cmpeq_epi16(_mm256_and_si256(v, splat16(0xFF80)), _mm256_setzero_si256());
  // Each unit's two bytes in its lane, lead first: 0xC0 | the top five bits, then 0x80 | the low
  // six. An ASCII unit keeps its lane, its high byte 0.
  const __m256i lead = _mm256_or_si256(_mm256_srli_epi16(v, 6), splat16(0xC0));
  const __m256i last =
      _mm256_slli_epi16(_mm256_or_si256(_mm256_and_si256(v, splat16(0x3F)), splat16(0x80)), 8);
  const __m256i lanes = _mm256_blendv_epi8(_mm256_or_si256(lead, last), v, ascii);
  // Bits 0-7: units 0-7 are ASCII; bits 16-23: units 8-15.
  const unsigned two =
      ~static_cast<unsigned>(_mm256_movemask_epi8(_mm256_packs_epi16(ascii, ascii)));
  const unsigned low = two & 0xFF, high = two >> 16 & 0xFF;
  const __m256i packed = _mm256_shuffle_epi8(lanes, shufflesOf(kKeepPairs, low, high));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(packed));
  out += 8 + _mm_popcnt_u32(low);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_extracti128_si256(packed, 1));
  return out + 8 + _mm_popcnt_u32(high);
}

// Eight units (of a block with no surrogate) as their bytes, lead first, in lanes of four bytes.
HYCONV_AVX2 inline __m256i threeBytesOf(__m128i units) {
  const __m256i u = _mm256_cvtepu16_epi32(units);
  const __m256i low6 = _mm256_set1_epi32(0x3F), continuation = _mm256_set1_epi32(0x80);
  const __m256i last = _mm256_or_si256(_mm256_and_si256(u, low6), continuation);
  const __m256i middle =
      _mm256_or_si256(_mm256_and_si256(_mm256_srli_epi32(u, 6), low6), continuation);
  const __m256i asTwo =
      _mm256_or_si256(_mm256_or_si256(_mm256_srli_epi32(u, 6), _mm256_set1_epi32(0xC0)),
                      _mm256_slli_epi32(last, 8));
  const __m256i asThree =
      _mm256_or_si256(_mm256_or_si256(_mm256_srli_epi32(u, 12), _mm256_set1_epi32(0xE0)),
                      _mm256_or_si256(_mm256_slli_epi32(middle, 8), _mm256_slli_epi32(last, 16)));
  const __m256i two = _mm256_cmpgt_epi32(u, _mm256_set1_epi32(0x7F));
  const __m256i three = _mm256_cmpgt_epi32(u, _mm256_set1_epi32(0x7FF));
  return _mm256_blendv_epi8(_mm256_blendv_epi8(u, asTwo, two), asThree, three);
}

// Sixteen units of up to three bytes each. Each group of four stores sixteen bytes, the last
// twelve where `lastOfBlock` (its stores must end within the block's three bytes a unit).
HYCONV_AVX2 inline char* encodeThree(__m256i v, char* out, bool lastOfBlock) {
  const __m256i ascii =
      _mm256_cmpeq_epi16(_mm256_and_si256(v, splat16(0xFF80)), _mm256_setzero_si256());
  const __m256i below800 =
      _mm256_cmpeq_epi16(_mm256_and_si256(v, splat16(0xF800)), _mm256_setzero_si256());
  // Bits 0-7: units 0-7 take two bytes or more; 8-15: they take three; 16-31: the same for
  // units 8-15.
  const unsigned wide =
      ~static_cast<unsigned>(_mm256_movemask_epi8(_mm256_packs_epi16(ascii, below800)));
  const unsigned group[4] = {
      (wide & 0xF) | (wide >> 4 & 0xF0), (wide >> 4 & 0xF) | (wide >> 8 & 0xF0),
      (wide >> 16 & 0xF) | (wide >> 20 & 0xF0), (wide >> 20 & 0xF) | (wide >> 24 & 0xF0)};
  const __m256i first = _mm256_shuffle_epi8(threeBytesOf(_mm256_castsi256_si128(v)),
                                            shufflesOf(kKeepThree, group[0], group[1]));
  const __m256i second = _mm256_shuffle_epi8(threeBytesOf(_mm256_extracti128_si256(v, 1)),
                                             shufflesOf(kKeepThree, group[2], group[3]));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(first));
  out += 4 + _mm_popcnt_u32(group[0]);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_extracti128_si256(first, 1));
  out += 4 + _mm_popcnt_u32(group[1]);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(second));
  out += 4 + _mm_popcnt_u32(group[2]);
  const __m128i fourth = _mm256_extracti128_si256(second, 1);
  if (lastOfBlock) {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), fourth);
    const std::uint32_t tail = static_cast<std::uint32_t>(_mm_extract_epi32(fourth, 2));
    std::memcpy(out + 8, &tail, sizeof tail);
  } else {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), fourth);
  }
  return out + 4 + _mm_popcnt_u32(group[3]);
}

HYCONV_AVX2 inline char* encodeSixteen(__m256i v, char* out, bool lastOfBlock) {
  if (_mm256_testz_si256(v, splat16(0xFF80))) return encodeAscii(v, out);
  if (_mm256_testz_si256(v, splat16(0xF800))) return encodePairs(v, out);
  return encodeThree(v, out, lastOfBlock);
}

}  // namespace

HYCONV_AVX2 Step convertUtf16ToUtf8(const char16_t* p, std::size_t n, char* w) {
  char* out = w;
  std::size_t read = 0;
  for (; n - read >= 32; read += 32) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + read));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + read + 16));
    const __m256i top5 = splat16(0xF800), surrogate = splat16(0xD800);
    const __m256i surrogates =
        _mm256_or_si256(_mm256_cmpeq_epi16(_mm256_and_si256(a, top5), surrogate),
                        _mm256_cmpeq_epi16(_mm256_and_si256(b, top5), surrogate));
    if (!_mm256_testz_si256(surrogates, surrogates)) break;
    out = encodeSixteen(a, out, false);
    out = encodeSixteen(b, out, true);
  }
  return {read, out};
}

}  // namespace hyconv::simd::avx2

#endif
