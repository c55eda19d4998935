// The check of UTF-8, 64 bytes a block (four vectors of sixteen), for text of characters of one
// to three bytes whose leads are among `leads` (bit k for the lead 0xC0 + k): each block's
// continuation bytes must be exactly those its leads call for, each lead among `leads`, and the
// second byte after E0 (no overlong form) and ED (no surrogate) in range. The lanes are checked
// as vectors, then gathered into 64-bit masks; where a block fails, the masks give how far it
// was read.
#include "simd/neon/lanes.hpp"
#include "simd/utf8_blocks.hpp"

#if HYCONV_SIMD_NEON

namespace hyconv::simd::neon {

std::size_t validateUtf8(const unsigned char* p, std::size_t n, std::uint64_t leads) {
  // Lanes of 0xC0 and up look their low six bits up here: 0xFF for an accepted lead.
  uint8x16x4_t accepted;
  {
    const uint8x16_t bytes = vreinterpretq_u8_u64(vdupq_n_u64(leads));
    static constexpr std::uint8_t kByteOf[16] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1};
    const uint8x16_t byteOf = vld1q_u8(kByteOf);
    accepted.val[0] = vtstq_u8(vqtbl1q_u8(bytes, byteOf), laneBits());
    accepted.val[1] = vtstq_u8(vqtbl1q_u8(bytes, vaddq_u8(byteOf, splat(2))), laneBits());
    accepted.val[2] = vtstq_u8(vqtbl1q_u8(bytes, vaddq_u8(byteOf, splat(4))), laneBits());
    accepted.val[3] = vtstq_u8(vqtbl1q_u8(bytes, vaddq_u8(byteOf, splat(6))), laneBits());
  }
  std::size_t read = 0;
  Utf8Carry carry;  // what the block before leaves this one
  uint8x16_t last = vdupq_n_u8(0);  // the block before's last sixteen bytes
  for (; n - read >= 64; read += 64) {
    const uint8x16x4_t block = vld1q_u8_x4(p + read);
    const uint8x16_t v[4] = {block.val[0], block.val[1], block.val[2], block.val[3]};
    if (carry.due == 0 &&
        vmaxvq_u8(vorrq_u8(vorrq_u8(v[0], v[1]), vorrq_u8(v[2], v[3]))) < 0x80) {
      carry.unfinished = 0;
      last = v[3];
      continue;
    }
    uint8x16_t high[4], lead[4], lead3[4], wrong[4];
    for (int i = 0; i < 4; ++i) {
      high[i] = vcgeq_u8(v[i], splat(0x80));
      lead[i] = vcgeq_u8(v[i], splat(0xC0));
      lead3[i] = vcgeq_u8(v[i], splat(0xE0));
      // A lead not accepted; the byte after E0 below A0, after ED above 9F.
      const uint8x16_t before = vextq_u8(i == 0 ? last : v[i - 1], v[i], 15);
      const uint8x16_t index = vandq_u8(v[i], splat(0x3F));
      wrong[i] = vorrq_u8(
          vbicq_u8(lead[i], vqtbl4q_u8(accepted, index)),
          vorrq_u8(vandq_u8(vceqq_u8(before, splat(0xE0)), vcltq_u8(v[i], splat(0xA0))),
                   vandq_u8(vceqq_u8(before, splat(0xED)), vcgtq_u8(v[i], splat(0x9F)))));
    }
    const std::uint64_t leadBits = mask64(lead), lead3Bits = mask64(lead3);
    const std::uint64_t cont = mask64(high) & ~leadBits;
    const std::uint64_t bad =
        (cont ^ ((leadBits << 1) | (lead3Bits << 2) | carry.due)) | mask64(wrong);
    if (bad != 0) {
      return readBeforeBad(p, read, bad, leadBits, carry);
    }
    carry.after(leadBits, lead3Bits);
    last = v[3];
  }
  return read - carry.unfinished;
}

}  // namespace hyconv::simd::neon

#endif
