// UTF-8 -> ArmSCII-8, 64 bytes a block (four vectors of sixteen), while every character of a
// block is of one to three bytes, well formed, and writes one byte or none (left out, counted):
// ASCII, the two-byte rows of the tables, U+2026, and the characters of two and three bytes that
// have no code. The block's structure is checked on 64-bit masks; each lane then sees the one or
// two bytes before it (EXT), looks its byte up by TBL/TBX, and the bytes written are packed
// eight lanes at a time by a shuffle chosen by the lanes kept.
#include "simd/neon/lanes.hpp"
#include "simd/utf8_blocks.hpp"

#if HYCONV_SIMD_NEON

namespace hyconv::simd::neon {

Step convertUtf8ToArmSCII8(const unsigned char* p, std::size_t n, char* w,
                           const Utf8ArmSCII8Tables& t) {
  const uint8x16x4_t leadRow = vld1q_u8_x4(t.leadRow);
  const uint8x16x4_t leadOk = vld1q_u8_x4(t.leadOk);
  const uint8x16x4_t ascii0 = vld1q_u8_x4(t.ascii), ascii1 = vld1q_u8_x4(t.ascii + 64);
  const Table256 twoOf(t.two);
  const uint8x16_t low6 = splat(0x3F);
  char* out = w;
  std::size_t read = 0, leftOut = 0;
  uint8x16_t last = vdupq_n_u8(0);  // the block before's last sixteen bytes
  BlockCarry<64> carry;  // what the block before leaves this one
  // Every block is read whole: a character cut by the block's end is written (or counted) at its
  // last byte, in the next block, and given back if that block is not read.
  for (; n - read >= 64; read += 64) {
    const uint8x16x4_t block = vld1q_u8_x4(p + read);
    const uint8x16_t v[4] = {block.val[0], block.val[1], block.val[2], block.val[3]};
    uint8x16_t high[4], lead[4], lead3[4];
    for (int i = 0; i < 4; ++i) {
      high[i] = vcgeq_u8(v[i], splat(0x80));
      lead[i] = vcgeq_u8(v[i], splat(0xC0));
      lead3[i] = vcgeq_u8(v[i], splat(0xE0));
    }
    const std::uint64_t leadBits = mask64(lead), lead3Bits = mask64(lead3);
    const std::uint64_t cont = mask64(high) & ~leadBits;
    // Each lead is followed by the continuation bytes it calls for, and no others.
    if (cont != ((leadBits << 1) | (lead3Bits << 2) | carry.due)) break;
    const bool threes = (lead3Bits | carry.inThree) != 0;
    uint8x16_t stop = vdupq_n_u8(0);  // a lane this kernel does not read
    uint8x16_t bytes[4], keep[4], dropped[4];
    for (int i = 0; i < 4; ++i) {
      const uint8x16_t previous = i == 0 ? last : v[i - 1];
      const uint8x16_t before = vextq_u8(previous, v[i], 15);
      const uint8x16_t isCont = vbicq_u8(high[i], lead[i]);
      // The last byte of each character of two bytes, and of three. Most blocks (Armenian,
      // Latin) hold no character of three bytes, and skip what only those need.
      uint8x16_t lastOfTwo = isCont, lastOfThree = vdupq_n_u8(0), ellipsis = vdupq_n_u8(0);
      if (threes) {
        // Four-byte characters, and leads of none, are not read here; nor the second byte
        // after E0 below A0 (an overlong form) or after ED above 9F (a surrogate).
        const uint8x16_t before2 = vextq_u8(previous, v[i], 14);
        stop = vorrq_u8(
            stop, vorrq_u8(vcgeq_u8(v[i], splat(0xF0)),
                           vorrq_u8(vandq_u8(vceqq_u8(before, splat(0xE0)),
                                             vcltq_u8(v[i], splat(0xA0))),
                                    vandq_u8(vceqq_u8(before, splat(0xED)),
                                             vcgtq_u8(v[i], splat(0x9F))))));
        lastOfTwo = vandq_u8(isCont, vandq_u8(vcgeq_u8(before, splat(0xC0)),
                                              vcltq_u8(before, splat(0xE0))));
        lastOfThree = vandq_u8(isCont, vcgeq_u8(before2, splat(0xE0)));
        // U+2026 (E2 80 A6) alone of the characters of three bytes has a code.
        ellipsis = vandq_u8(vandq_u8(lastOfThree, vceqq_u8(v[i], splat(0xA6))),
                            vandq_u8(vceqq_u8(before, splat(0x80)),
                                     vceqq_u8(before2, splat(0xE2))));
      }
      // An ASCII character that writes anything but one byte (and NUL, whose byte is 0) reads 0.
      const uint8x16_t fromAscii =
          vqtbx4q_u8(vqtbl4q_u8(ascii0, v[i]), ascii1, vsubq_u8(v[i], splat(64)));
      stop = vorrq_u8(stop, vbicq_u8(vceqzq_u8(fromAscii), high[i]));
      // Two bytes: a lead with no row has no code; a row's 0 is no code either. Of the leads
      // with no row, C0 and C1 start only overlong forms.
      const uint8x16_t leadIndex = vandq_u8(before, low6);
      const uint8x16_t rowOk = vqtbl4q_u8(leadOk, leadIndex);
      const uint8x16_t inRow = vandq_u8(lastOfTwo, vtstq_u8(rowOk, rowOk));
      stop = vorrq_u8(stop, vandq_u8(vbicq_u8(lastOfTwo, inRow), vcltq_u8(before, splat(0xC2))));
      const uint8x16_t fromTwo =
          twoOf(vorrq_u8(vqtbl4q_u8(leadRow, leadIndex), vandq_u8(v[i], low6)));
      const uint8x16_t twoWritten = vandq_u8(inRow, vtstq_u8(fromTwo, fromTwo));
      keep[i] = vorrq_u8(vmvnq_u8(high[i]), vorrq_u8(twoWritten, ellipsis));
      bytes[i] = vbslq_u8(ellipsis, splat(t.ellipsis), vbslq_u8(twoWritten, fromTwo, fromAscii));
      dropped[i] = vorrq_u8(vbicq_u8(lastOfTwo, twoWritten), vbicq_u8(lastOfThree, ellipsis));
    }
    if (any(stop)) break;
    std::size_t count = 0;
    for (int i = 0; i < 4; ++i) {
      out = keepLanes(bytes[i], mask16(keep[i]), out);
      count += vaddvq_u8(vandq_u8(dropped[i], splat(1)));
    }
    leftOut += count;
    last = v[3];
    carry.after(leadBits, lead3Bits);
  }
  return {read - carry.unfinished, out, leftOut};
}

}  // namespace hyconv::simd::neon

#endif
