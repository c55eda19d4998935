// UTF-8 -> ArmSCII-8, 64 bytes a block, while every character of a block is of one to three
// bytes, well formed, and writes one byte or none (left out, counted): ASCII, the two-byte rows
// of the tables, U+2026, and the characters of two and three bytes that have no code.
#include "simd/avx512/avx512.hpp"
#include "simd/utf8_blocks.hpp"

#if HYCONV_SIMD_AVX512

namespace hyconv::simd::avx512 {

HYCONV_AVX512 Step convertUtf8ToArmSCII8(const unsigned char* p, std::size_t n, char* w,
                                         const Utf8ArmSCII8Tables& t) {
  // Lane i takes byte i - 1 (i - 2) of the block, the first lanes the last bytes of the block
  // before: a continuation byte sees its lead.
  alignas(64) static constexpr std::uint8_t kPrevious[64] = {
      127, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14,
      15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30,
      31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46,
      47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62};
  alignas(64) static constexpr std::uint8_t kTwoBefore[64] = {
      126, 127, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13,
      14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29,
      30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45,
      46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61};
  const __m512i previous = _mm512_load_si512(kPrevious);
  const __m512i twoBefore = _mm512_load_si512(kTwoBefore);
  const __m512i low6 = _mm512_set1_epi8(0x3F);
  const __m512i leadRow = _mm512_load_si512(t.leadRow);
  const __m512i leadOk = _mm512_load_si512(t.leadOk);
  const __m512i ascii0 = _mm512_load_si512(t.ascii), ascii1 = _mm512_load_si512(t.ascii + 64);
  char* out = w;
  std::size_t read = 0, leftOut = 0;
  __m512i last = _mm512_setzero_si512();
  BlockCarry<64> carry;  // what the block before leaves this one
  // Every block is read whole: a character cut by the block's end is written (or counted) at its
  // last byte, in the next block, and given back if that block is not read.
  for (; n - read >= 64; read += 64) {
    const __m512i v = _mm512_loadu_si512(p + read);
    const std::uint64_t high = _mm512_movepi8_mask(v);
    const std::uint64_t lead = _mm512_cmpge_epu8_mask(v, splat(0xC0));
    const std::uint64_t lead3 = _mm512_cmpge_epu8_mask(v, splat(0xE0));
    const std::uint64_t cont = high & ~lead;
    // Each lead is followed by the continuation bytes it calls for, and no others.
    if (cont != ((lead << 1) | (lead3 << 2) | carry.due)) break;
    const __m512i before = _mm512_permutex2var_epi8(v, previous, last);
    const std::uint64_t ascii = ~high;
    // An ASCII character that writes anything but one byte (and NUL, whose byte is 0) reads 0.
    const __m512i fromAscii = _mm512_permutex2var_epi8(ascii0, v, ascii1);
    if (_mm512_mask_testn_epi8_mask(ascii, fromAscii, fromAscii) != 0) break;
    const __m512i rowOk = _mm512_permutexvar_epi8(before, leadOk);
    const __m512i index =
        _mm512_or_si512(_mm512_permutexvar_epi8(before, leadRow), _mm512_and_si512(v, low6));
    const __m512i fromTwo = lookUp256(index, t.two);
    // Most blocks (Armenian, Latin) hold no character of three bytes, and every character of two
    // bytes in them has a code: each writes its byte, and nothing is left out.
    if ((lead3 | carry.inThree) == 0 && (_mm512_mask_testn_epi8_mask(cont, rowOk, rowOk) |
                                         _mm512_mask_testn_epi8_mask(cont, fromTwo, fromTwo)) == 0) {
      const std::uint64_t keep = ascii | cont;
      _mm512_storeu_si512(
          out, _mm512_maskz_compress_epi8(keep, _mm512_mask_blend_epi8(cont, fromAscii, fromTwo)));
      out += _mm_popcnt_u64(keep);
      last = v;
      carry.after(lead, 0);
      continue;
    }
    // The last byte of each character of two bytes, and of three.
    std::uint64_t lastOfTwo = cont, lastOfThree = 0, ellipsis = 0;
    if ((lead3 | carry.inThree) != 0) {
      // Four-byte characters, and leads of none, are not read here.
      if (_mm512_cmpge_epu8_mask(v, splat(0xF0))) break;
      const __m512i before2 = _mm512_permutex2var_epi8(v, twoBefore, last);
      // The second byte after E0 (no overlong form) and ED (no surrogate).
      if (_mm512_mask_cmplt_epu8_mask(_mm512_mask_cmpeq_epi8_mask(cont, before, splat(0xE0)), v,
                                      splat(0xA0)) |
          _mm512_mask_cmpgt_epu8_mask(_mm512_mask_cmpeq_epi8_mask(cont, before, splat(0xED)), v,
                                      splat(0x9F)))
        break;
      lastOfTwo = _mm512_mask_cmplt_epu8_mask(cont, before, splat(0xE0)) &
                  _mm512_mask_cmpge_epu8_mask(cont, before, splat(0xC0));
      lastOfThree = _mm512_mask_cmpge_epu8_mask(cont, before2, splat(0xE0));
      // U+2026 (E2 80 A6) alone of the characters of three bytes has a code.
      ellipsis = _mm512_mask_cmpeq_epi8_mask(lastOfThree, v, splat(0xA6)) &
                 _mm512_cmpeq_epi8_mask(before, splat(0x80)) &
                 _mm512_cmpeq_epi8_mask(before2, splat(0xE2));
    }
    // Two bytes: a lead with no row has no code; a row's 0 is no code either.
    const std::uint64_t inRow = _mm512_mask_test_epi8_mask(lastOfTwo, rowOk, rowOk);
    // Of the leads with no row, C0 and C1 start only overlong forms.
    if (const std::uint64_t noRow = lastOfTwo & ~inRow;
        noRow != 0 && _mm512_mask_cmplt_epu8_mask(noRow, before, splat(0xC2)) != 0)
      break;
    const std::uint64_t twoWritten = _mm512_mask_test_epi8_mask(inRow, fromTwo, fromTwo);
    const std::uint64_t keep = ascii | twoWritten | ellipsis;
    const __m512i bytes = _mm512_mask_blend_epi8(
        ellipsis, _mm512_mask_blend_epi8(twoWritten, fromAscii, fromTwo), splat(t.ellipsis));
    _mm512_storeu_si512(out, _mm512_maskz_compress_epi8(keep, bytes));
    out += _mm_popcnt_u64(keep);
    leftOut += static_cast<std::size_t>(_mm_popcnt_u64((lastOfTwo & ~twoWritten) |
                                                       (lastOfThree & ~ellipsis)));
    last = v;
    carry.after(lead, lead3);
  }
  return {read - carry.unfinished, out, leftOut};
}

}  // namespace hyconv::simd::avx512

#endif
