// UTF-16 -> UTF-8, 32 units a block, while no unit of a block is a surrogate: blocks of units
// below U+0800 two bytes a lane, the others (CJK, punctuation of three bytes) in two halves of
// sixteen units, four bytes a lane.
#include "simd/avx512/avx512.hpp"

#if HYCONV_SIMD_AVX512

namespace hyconv::simd::avx512 {
namespace {

// Sixteen units of up to three bytes each, at `out` (which has room for three bytes a unit);
// returns the end of what was written.
HYCONV_AVX512 char* encodeSixteen(__m256i units, char* out) {
  const __m512i u = _mm512_cvtepu16_epi32(units);
  const __m512i low6 = _mm512_set1_epi32(0x3F);
  const __mmask16 one = _mm512_cmplt_epu32_mask(u, _mm512_set1_epi32(0x80));
  const __mmask16 two = _mm512_cmplt_epu32_mask(u, _mm512_set1_epi32(0x800)) & ~one;
  const __mmask16 three = static_cast<__mmask16>(~(one | two));
  // Each unit's bytes in its lane, lead first.
  const __m512i last = _mm512_or_si512(_mm512_and_si512(u, low6), _mm512_set1_epi32(0x80));
  const __m512i middle =
      _mm512_or_si512(_mm512_and_si512(_mm512_srli_epi32(u, 6), low6), _mm512_set1_epi32(0x80));
  const __m512i asTwo = _mm512_or_si512(
      _mm512_or_si512(_mm512_srli_epi32(u, 6), _mm512_set1_epi32(0xC0)), _mm512_slli_epi32(last, 8));
  const __m512i asThree = _mm512_or_si512(
      _mm512_or_si512(_mm512_srli_epi32(u, 12), _mm512_set1_epi32(0xE0)),
      _mm512_or_si512(_mm512_slli_epi32(middle, 8), _mm512_slli_epi32(last, 16)));
  const __m512i lanes =
      _mm512_mask_mov_epi32(_mm512_mask_mov_epi32(u, two, asTwo), three, asThree);
  // Byte 0 of every lane, byte 1 of those of two and three, byte 2 of those of three.
  const std::uint64_t keep = 0x1111111111111111u | _pdep_u64(~one & 0xFFFFu, 0x2222222222222222u) |
                             _pdep_u64(three, 0x4444444444444444u);
  const int count = static_cast<int>(_mm_popcnt_u64(keep));
  _mm512_mask_storeu_epi8(out, (std::uint64_t{1} << count) - 1,
                          _mm512_maskz_compress_epi8(keep, lanes));
  return out + count;
}

}  // namespace

HYCONV_AVX512 Step convertUtf16ToUtf8(const char16_t* p, std::size_t n, char* w) {
  const __m512i below800 = _mm512_set1_epi16(0x800);
  const __m512i below80 = _mm512_set1_epi16(0x80);
  char* out = w;
  std::size_t read = 0;
  for (; n - read >= 32; read += 32) {
    const __m512i v = _mm512_loadu_si512(p + read);
    if (_mm512_cmpge_epu16_mask(v, below800)) {
      const __m512i offset = _mm512_sub_epi16(v, _mm512_set1_epi16(static_cast<short>(0xD800)));
      if (_mm512_cmplt_epu16_mask(offset, _mm512_set1_epi16(0x800))) break;  // a surrogate
      out = encodeSixteen(_mm512_castsi512_si256(v), out);
      out = encodeSixteen(_mm512_extracti64x4_epi64(v, 1), out);
      continue;
    }
    const std::uint64_t one = _mm512_cmplt_epu16_mask(v, below80);
    // Each unit's two bytes in its lane, lead first: 0xC0 | the top five bits, then 0x80 | the
    // low six. A unit of one byte keeps its lane, its high byte 0.
    const __m512i lead = _mm512_or_si512(_mm512_srli_epi16(v, 6), _mm512_set1_epi16(0xC0));
    const __m512i last = _mm512_slli_epi16(
        _mm512_or_si512(_mm512_and_si512(v, _mm512_set1_epi16(0x3F)), _mm512_set1_epi16(0x80)),
        8);
    const __m512i lanes =
        _mm512_mask_mov_epi16(_mm512_or_si512(lead, last), static_cast<__mmask32>(one), v);
    const std::uint64_t keep =
        0x5555555555555555u | _pdep_u64(~one & 0xFFFFFFFFu, 0xAAAAAAAAAAAAAAAAu);
    _mm512_storeu_si512(out, _mm512_maskz_compress_epi8(keep, lanes));
    out += _mm_popcnt_u64(keep);
  }
  return {read, out};
}

}  // namespace hyconv::simd::avx512

#endif
