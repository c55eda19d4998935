// The check of UTF-8, 64 bytes a block, for text of ASCII and two-byte characters (leads up to a
// bound: a Latin source's stable letters, or every two-byte character).
#include "simd/avx512/avx512.hpp"

#if HYCONV_SIMD_AVX512

namespace hyconv::simd::avx512 {

HYCONV_AVX512 std::size_t validateUtf8(const unsigned char* p, std::size_t n,
                                            unsigned char lastLead) {
  std::size_t read = 0;
  std::uint64_t leadBefore = 0;
  for (; n - read >= 64; read += 64) {
    const __m512i v = _mm512_loadu_si512(p + read);
    const std::uint64_t high = _mm512_movepi8_mask(v);
    if (!high && !leadBefore) continue;
    const std::uint64_t lead =
        _mm512_cmpge_epu8_mask(v, _mm512_set1_epi8(static_cast<char>(0xC0)));
    const std::uint64_t cont = high & ~lead;
    // Continuation bytes where none is due, or none where one is; overlong leads, and leads
    // beyond the last one read here.
    const std::uint64_t bad =
        (cont ^ ((lead << 1) | leadBefore)) |
        _mm512_mask_cmplt_epu8_mask(lead, v, _mm512_set1_epi8(static_cast<char>(0xC2))) |
        _mm512_mask_cmpgt_epu8_mask(lead, v, _mm512_set1_epi8(static_cast<char>(lastLead)));
    if (bad != 0) {
      // The block is read up to its first bad lane, less a lead whose continuation that is.
      const int k = __builtin_ctzll(bad);
      if (k == 0) return read - leadBefore;
      return read + static_cast<std::size_t>(k) - (lead >> (k - 1) & 1);
    }
    leadBefore = lead >> 63;
  }
  return read - leadBefore;
}

}  // namespace hyconv::simd::avx512

#endif
