// UTF-8 -> ArmSCII-8, 64 bytes a block, while every character of a block is ASCII or of two
// bytes and writes exactly one byte.
#include "simd/avx512/avx512.hpp"

#if HYCONV_SIMD_AVX512

namespace hyconv::simd::avx512 {

HYCONV_AVX512 Step convertUtf8ToArmSCII8(const unsigned char* p, std::size_t n, char* w,
                                                const Utf8ArmSCII8Tables& t) {
  // Lane i takes byte i - 1 of the block, lane 0 the last byte of the block before: a
  // continuation byte sees its lead.
  alignas(64) static constexpr std::uint8_t kPrevious[64] = {
      127, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14,
      15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30,
      31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46,
      47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62};
  const __m512i previous = _mm512_load_si512(kPrevious);
  const __m512i low6 = _mm512_set1_epi8(0x3F);
  const __m512i leadRow = _mm512_load_si512(t.leadRow);
  const __m512i leadOk = _mm512_load_si512(t.leadOk);
  const __m512i ascii0 = _mm512_load_si512(t.ascii), ascii1 = _mm512_load_si512(t.ascii + 64);
  char* out = w;
  std::size_t read = 0;
  __m512i last = _mm512_setzero_si512();
  std::uint64_t leadBefore = 0;  // the block before ended with a lead
  // Every block is read whole: a lead in the last lane finds its continuation byte in lane 0 of
  // the next block, and is given back if that block is not read.
  for (; n - read >= 64; read += 64) {
    const __m512i v = _mm512_loadu_si512(p + read);
    const std::uint64_t high = _mm512_movepi8_mask(v);
    const std::uint64_t lead =
        _mm512_cmpge_epu8_mask(v, _mm512_set1_epi8(static_cast<char>(0xC0)));
    // Three- and four-byte characters, and bytes that start none, are not read here.
    if (_mm512_cmpge_epu8_mask(v, _mm512_set1_epi8(static_cast<char>(0xE0)))) break;
    const std::uint64_t cont = high & ~lead;
    // Each lead is followed by one continuation byte and each continuation byte follows a lead.
    if (cont != ((lead << 1) | leadBefore)) break;
    const std::uint64_t ascii = ~high;
    const __m512i before = _mm512_permutex2var_epi8(v, previous, last);
    const __m512i ok = _mm512_permutexvar_epi8(before, leadOk);
    if (_mm512_mask_testn_epi8_mask(cont, ok, ok) != 0) break;
    const __m512i index =
        _mm512_or_si512(_mm512_permutexvar_epi8(before, leadRow), _mm512_and_si512(v, low6));
    const __m512i fromTwo = lookUp256(index, t.two);
    if (_mm512_mask_testn_epi8_mask(cont, fromTwo, fromTwo) != 0) break;
    // An ASCII character that writes anything but one byte (and NUL, whose byte is 0) reads 0.
    const __m512i fromAscii = _mm512_permutex2var_epi8(ascii0, v, ascii1);
    if (_mm512_mask_testn_epi8_mask(ascii, fromAscii, fromAscii) != 0) break;
    const std::uint64_t keep = ascii | cont;
    const __m512i bytes =
        _mm512_maskz_compress_epi8(keep, _mm512_mask_blend_epi8(cont, fromAscii, fromTwo));
    _mm512_storeu_si512(out, bytes);
    out += _mm_popcnt_u64(keep);
    last = v;
    leadBefore = lead >> 63;
  }
  return {read - leadBefore, out};
}

}  // namespace hyconv::simd::avx512

#endif
