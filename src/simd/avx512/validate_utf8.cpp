// The check of UTF-8, 64 bytes a block, for text of characters of one to three bytes whose leads
// are among `leads` (bit k for the lead 0xC0 + k: a Latin source's leads of stable characters
// only, or every lead of a character below U+10000): each block's continuation bytes must be
// exactly those its leads call for, with the second byte after E0 (no overlong form) and ED (no
// surrogate) in range.
#include "simd/avx512/avx512.hpp"

#if HYCONV_SIMD_AVX512

namespace hyconv::simd::avx512 {

HYCONV_AVX512 std::size_t validateUtf8(const unsigned char* p, std::size_t n,
                                       std::uint64_t leads) {
  // Lanes of 0xC0 and up index the leads' table by their low six bits.
  const __m512i accepted = _mm512_movm_epi8(leads);
  std::size_t read = 0;
  std::uint64_t due = 0;         // continuation bytes due in lanes 0 and 1, from the block before
  std::uint64_t afterE0 = 0, afterED = 0;  // lane 0 follows an E0 or an ED
  std::size_t unfinished = 0;    // bytes of the block before's last character, not yet whole
  for (; n - read >= 64; read += 64) {
    const __m512i v = _mm512_loadu_si512(p + read);
    const std::uint64_t high = _mm512_movepi8_mask(v);
    if (!high && !due) {
      unfinished = 0;
      afterE0 = afterED = 0;
      continue;
    }
    const std::uint64_t lead = _mm512_cmpge_epu8_mask(v, splat(0xC0));
    const std::uint64_t lead3 = _mm512_cmpge_epu8_mask(v, splat(0xE0));
    const std::uint64_t cont = high & ~lead;
    std::uint64_t bad = (cont ^ ((lead << 1) | (lead3 << 2) | due)) |
                        (lead & ~_mm512_movepi8_mask(_mm512_permutexvar_epi8(v, accepted)));
    std::uint64_t e0 = 0, ed = 0;
    if ((lead3 | afterE0 | afterED) != 0) {  // the second bytes after E0 and ED
      e0 = _mm512_cmpeq_epi8_mask(v, splat(0xE0));
      ed = _mm512_cmpeq_epi8_mask(v, splat(0xED));
      bad |= _mm512_mask_cmplt_epu8_mask((e0 << 1) | afterE0, v, splat(0xA0)) |
             _mm512_mask_cmpgt_epu8_mask((ed << 1) | afterED, v, splat(0x9F));
    }
    if (bad != 0) {
      // Read up to the first bad lane, less a character that runs into it: the last lead before
      // it, or the character the block before left unfinished.
      const int k = __builtin_ctzll(bad);
      const std::uint64_t leadsBefore = lead & ((std::uint64_t{1} << k) - 1);
      if (leadsBefore == 0) {
        const int carriedTo = (due & 2) != 0 ? 2 : (due & 1) != 0 ? 1 : 0;
        return k < carriedTo ? read - unfinished : read + static_cast<std::size_t>(k);
      }
      const int j = 63 - __builtin_clzll(leadsBefore);
      const int length = p[read + static_cast<std::size_t>(j)] >= 0xE0 ? 3 : 2;
      return read + static_cast<std::size_t>(j + length > k ? j : k);
    }
    due = (lead >> 63) | (lead3 >> 62);
    afterE0 = e0 >> 63;
    afterED = ed >> 63;
    unfinished = (lead >> 63) ? 1 : (lead3 >> 62 & 1) ? 2 : 0;
  }
  return read - unfinished;
}

}  // namespace hyconv::simd::avx512

#endif
