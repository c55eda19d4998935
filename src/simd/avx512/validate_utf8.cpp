// The check of UTF-8, 64 bytes a block, for text of characters of one to three bytes whose leads
// are among `leads` (bit k for the lead 0xC0 + k: a Latin source's leads of stable characters
// only, or every lead of a character below U+10000): each block's continuation bytes must be
// exactly those its leads call for, with the second byte after E0 (no overlong form) and ED (no
// surrogate) in range.
#include "simd/avx512/avx512.hpp"
#include "simd/utf8_blocks.hpp"

#if HYCONV_SIMD_AVX512

namespace hyconv::simd::avx512 {

HYCONV_AVX512 std::size_t validateUtf8(const unsigned char* p, std::size_t n,
                                       std::uint64_t leads) {
  // Lanes of 0xC0 and up index the leads' table by their low six bits.
  const __m512i accepted = _mm512_movm_epi8(leads);
  std::size_t read = 0;
  Utf8Carry carry;  // what the block before leaves this one
  std::uint64_t afterE0 = 0, afterED = 0;  // lane 0 follows an E0 or an ED
  for (; n - read >= 64; read += 64) {
    const __m512i v = _mm512_loadu_si512(p + read);
    const std::uint64_t high = _mm512_movepi8_mask(v);
    if (!high && !carry.due) {
      carry.unfinished = 0;
      afterE0 = afterED = 0;
      continue;
    }
    const std::uint64_t lead = _mm512_cmpge_epu8_mask(v, splat(0xC0));
    const std::uint64_t lead3 = _mm512_cmpge_epu8_mask(v, splat(0xE0));
    const std::uint64_t cont = high & ~lead;
    const std::uint64_t refused = lead & ~_mm512_movepi8_mask(_mm512_permutexvar_epi8(v, accepted));
    // Most blocks that are not ASCII (Armenian, Latin with diacritics) hold characters of two
    // bytes only, each lead followed by one continuation byte: nothing more to look at.
    if ((lead3 | afterE0 | afterED | refused | (cont ^ ((lead << 1) | carry.due))) == 0) {
      carry.after(lead, 0);
      continue;
    }
    std::uint64_t bad = (cont ^ ((lead << 1) | (lead3 << 2) | carry.due)) | refused;
    std::uint64_t e0 = 0, ed = 0;
    if ((lead3 | afterE0 | afterED) != 0) {  // the second bytes after E0 and ED
      e0 = _mm512_cmpeq_epi8_mask(v, splat(0xE0));
      ed = _mm512_cmpeq_epi8_mask(v, splat(0xED));
      bad |= _mm512_mask_cmplt_epu8_mask((e0 << 1) | afterE0, v, splat(0xA0)) |
             _mm512_mask_cmpgt_epu8_mask((ed << 1) | afterED, v, splat(0x9F));
    }
    if (bad != 0) {
      return readBeforeBad(p, read, bad, lead, carry);
    }
    carry.after(lead, lead3);
    afterE0 = e0 >> 63;
    afterED = ed >> 63;
  }
  return read - carry.unfinished;
}

}  // namespace hyconv::simd::avx512

#endif
