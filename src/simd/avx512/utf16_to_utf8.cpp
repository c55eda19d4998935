// UTF-16 -> UTF-8, 32 units a block, while every unit of a block is below U+0800.
#include "simd/avx512/avx512.hpp"

#if HYCONV_SIMD_AVX512

namespace hyconv::simd::avx512 {

HYCONV_AVX512 Step convertUtf16ToUtf8(const char16_t* p, std::size_t n, char* w) {
  const __m512i below800 = _mm512_set1_epi16(0x800);
  const __m512i below80 = _mm512_set1_epi16(0x80);
  char* out = w;
  std::size_t read = 0;
  for (; n - read >= 32; read += 32) {
    const __m512i v = _mm512_loadu_si512(p + read);
    if (_mm512_cmpge_epu16_mask(v, below800)) break;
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
