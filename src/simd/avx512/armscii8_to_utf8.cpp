// ArmSCII-8 -> UTF-8, 64 bytes a block: each byte's one or two bytes of UTF-8 looked up by byte
// permutes and packed with a compressing store.
#include "simd/avx512/avx512.hpp"

#if HYCONV_SIMD_AVX512

namespace hyconv::simd::avx512 {

HYCONV_AVX512 Step convertArmSCII8ToUtf8(const unsigned char* p, std::size_t n, char* w,
                                                const ArmSCII8Utf8Tables& t) {
  // Each byte's first and second byte of UTF-8 side by side, for the low and the high half of a
  // block: lane 2i takes first[i], lane 2i + 1 second[i] (which sits 64 lanes on).
  alignas(64) static constexpr auto kInterleave = [] {
    std::array<std::array<std::uint8_t, 64>, 2> halves{};
    for (int half = 0; half < 2; ++half)
      for (int i = 0; i < 32; ++i) {
        halves[half][2 * i] = static_cast<std::uint8_t>(32 * half + i);
        halves[half][2 * i + 1] = static_cast<std::uint8_t>(64 + 32 * half + i);
      }
    return halves;
  }();
  const __m512i low = _mm512_load_si512(kInterleave[0].data());
  const __m512i high = _mm512_load_si512(kInterleave[1].data());
  const __m512i marker = _mm512_set1_epi8(static_cast<char>(0xFF));
  constexpr std::uint64_t kFirsts = 0x5555555555555555u, kSeconds = 0xAAAAAAAAAAAAAAAAu;
  char* out = w;
  std::size_t read = 0;
  for (; n - read >= 64; read += 64) {
    const __m512i v = _mm512_loadu_si512(p + read);
    const __m512i second = lookUp256(v, t.second);
    if (_mm512_cmpeq_epi8_mask(second, marker)) break;
    const __m512i first = lookUp256(v, t.first);
    const std::uint64_t two = _mm512_test_epi8_mask(second, second);
    const std::uint64_t keepLow = kFirsts | _pdep_u64(two, kSeconds);
    const std::uint64_t keepHigh = kFirsts | _pdep_u64(two >> 32, kSeconds);
    _mm512_storeu_si512(out, _mm512_maskz_compress_epi8(
                                 keepLow, _mm512_permutex2var_epi8(first, low, second)));
    out += _mm_popcnt_u64(keepLow);
    _mm512_storeu_si512(out, _mm512_maskz_compress_epi8(
                                 keepHigh, _mm512_permutex2var_epi8(first, high, second)));
    out += _mm_popcnt_u64(keepHigh);
  }
  return {read, out};
}

}  // namespace hyconv::simd::avx512

#endif
