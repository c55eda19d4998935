// ArmSCII-8 -> UTF-8, 64 bytes a block (four vectors of sixteen): each byte's first and second
// byte of UTF-8 looked up in the tables by TBL/TBX over 64-byte rows, interleaved, and packed
// eight bytes at a time by a shuffle that drops the second bytes that are none.
#include "simd/neon/lanes.hpp"

#if HYCONV_SIMD_NEON

namespace hyconv::simd::neon {

Step convertArmSCII8ToUtf8(const unsigned char* p, std::size_t n, char* w,
                           const ArmSCII8Utf8Tables& t) {
  const Table256 firstOf(t.first), secondOf(t.second);
  char* out = w;
  std::size_t read = 0;
  for (; n - read >= 64; read += 64) {
    const uint8x16x4_t block = vld1q_u8_x4(p + read);
    uint8x16_t second[4];
    uint8x16_t none = vdupq_n_u8(0);
    for (int i = 0; i < 4; ++i) {
      second[i] = secondOf(block.val[i]);
      none = vorrq_u8(none, vceqq_u8(second[i], splat(0xFF)));
    }
    if (any(none)) break;
    for (int i = 0; i < 4; ++i) {
      const uint8x16_t first = firstOf(block.val[i]);
      const unsigned two = mask16(vtstq_u8(second[i], second[i]));
      // Lane 2j: the first byte of byte j, lane 2j + 1 its second.
      const uint8x16_t pairs[2] = {vzip1q_u8(first, second[i]), vzip2q_u8(first, second[i])};
      for (int half = 0; half < 2; ++half) {
        const unsigned keep = two >> (8 * half) & 0xFF;
        vst1q_u8(reinterpret_cast<std::uint8_t*>(out),
                 vqtbl1q_u8(pairs[half], vld1q_u8(kKeepPairs[keep].data())));
        out += 8 + __builtin_popcount(keep);
      }
    }
  }
  return {read, out};
}

}  // namespace hyconv::simd::neon

#endif
