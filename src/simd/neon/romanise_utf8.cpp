// UTF-8 -> a romanisation, 64 bytes a block, from tables compiled from the scheme's rule list.
// The block's characters are first gathered one a lane (their first, second and third bytes and
// their places), eight bytes at a time by shuffles chosen by the bytes that start a character;
// then sixteen characters a vector look their output up by TBL/TBX, a context letter's from the
// classes of the two units either side of it (read from the characters' classes laid out in
// order after the two units before the block). Each character's four bytes are interleaved and
// written one character after the other, each advancing by its length.
#include "simd/neon/lanes.hpp"

#if HYCONV_SIMD_NEON

namespace hyconv::simd::neon {

Step romaniseUtf8(const unsigned char* p, std::size_t n, std::size_t convert, char* w,
                  const RomanUtf8Tables& t, unsigned before1, unsigned before2) {
  HYCONV_ASSUME(convert <= n);
  static constexpr std::uint8_t kPlaces[64] = {
      0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21,
      22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43,
      44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63};
  const uint8x16_t low6 = splat(0x3F), seven = splat(7);
  const uint8x16_t copied2 = splat(static_cast<std::uint8_t>(2 | t.copyClass << 3));
  const uint8x16_t copied3 = splat(static_cast<std::uint8_t>(3 | t.copyClass << 3));
  // The classes of the two units before the block, then of the block's characters in order.
  alignas(16) std::uint8_t classes[2 + 64 + 16] = {};
  classes[0] = static_cast<std::uint8_t>(before2);
  classes[1] = static_cast<std::uint8_t>(before1);
  char* out = w;
  std::size_t read = 0;
  while (n - read >= 66 && convert - read >= 64) {
    const unsigned char* const b = p + read;
    const uint8x16x4_t block = vld1q_u8_x4(b);
    // Characters of four bytes are two units each: the walk takes them.
    const uint8x16_t most = vmaxq_u8(vmaxq_u8(block.val[0], block.val[1]),
                                     vmaxq_u8(block.val[2], block.val[3]));
    if (vmaxvq_u8(most) >= 0xF0) break;
    // Character j of the block: its bytes and its place.
    alignas(16) std::uint8_t first[64 + 16] = {}, second[64 + 16] = {}, third[64 + 16] = {},
                             place[64 + 16] = {};
    int chars = 0;
    for (int g = 0; g < 8; ++g) {
      const uint8x8_t lanes = vld1_u8(b + 8 * g);
      // Not a continuation byte.
      const uint8x8_t starts =
          vorr_u8(vclt_u8(lanes, vdup_n_u8(0x80)), vcge_u8(lanes, vdup_n_u8(0xC0)));
      const unsigned mask = vaddv_u8(vand_u8(starts, vget_low_u8(laneBits())));
      const uint8x8_t pick = vld1_u8(kKeepLanes[mask].data());
      vst1_u8(first + chars, vtbl1_u8(lanes, pick));
      vst1_u8(second + chars, vtbl1_u8(vld1_u8(b + 8 * g + 1), pick));
      vst1_u8(third + chars, vtbl1_u8(vld1_u8(b + 8 * g + 2), pick));
      vst1_u8(place + chars, vtbl1_u8(vld1_u8(kPlaces + 8 * g), pick));
      chars += __builtin_popcount(mask);
    }
    const int commit = chars - 2;
    const int vectors = (chars + 15) / 16;
    uint8x16_t o[4][4], length[4];
    bool anyContext = false;
    for (int q = 0; q < vectors; ++q) {
      const uint8x16_t c0 = vld1q_u8(first + 16 * q), c1 = vld1q_u8(second + 16 * q);
      const uint8x16_t lead = vcgeq_u8(c0, splat(0xC0)), lead3 = vcgeq_u8(c0, splat(0xE0));
      // U+0530..U+05AF: leads 0xD4 (last byte from 0xB0), 0xD5, 0xD6 (last byte below 0xB0),
      // at 0x80 + (cp - 0x530).
      const uint8x16_t last6 = vandq_u8(c1, low6);
      const uint8x16_t upper = vcgeq_u8(last6, splat(0x30));
      const uint8x16_t inRange =
          vorrq_u8(vorrq_u8(vandq_u8(vceqq_u8(c0, splat(0xD4)), upper), vceqq_u8(c0, splat(0xD5))),
                   vbicq_u8(vceqq_u8(c0, splat(0xD6)), upper));
      const uint8x16_t row = vshlq_n_u8(vsubq_u8(c0, splat(0xD4)), 6);
      const uint8x16_t index =
          vbslq_u8(inRange, vaddq_u8(vaddq_u8(row, last6), splat(0x50)), c0);
      // Characters beyond the table write themselves: their bytes are their output.
      const uint8x16_t copy = vbicq_u8(lead, inRange);
      o[q][0] = vbslq_u8(copy, c0, lookUp256(t.out[0], index));
      o[q][1] = vbslq_u8(copy, c1, lookUp256(t.out[1], index));
      o[q][2] = vbslq_u8(lead3, vld1q_u8(third + 16 * q), lookUp256(t.out[2], index));
      o[q][3] = lookUp256(t.out[3], index);
      uint8x16_t lengthClass = lookUp256(t.lengthClass, index);
      lengthClass = vbslq_u8(lead3, copied3, vbslq_u8(copy, copied2, lengthClass));
      vst1q_u8(classes + 2 + 16 * q, vandq_u8(vshrq_n_u8(lengthClass, 3), seven));
      length[q] = lengthClass;
      anyContext = anyContext || vmaxvq_u8(lengthClass) >= 0x80;
    }
    for (int q = 0; q < vectors; ++q) {
      const uint8x16_t lengthClass = length[q];
      length[q] = vandq_u8(lengthClass, seven);
      if (!anyContext) continue;
      // A context letter: the high bit of its row, its number in its first byte; only those
      // converted here.
      const uint8x16_t committed =
          vcltq_u8(vld1q_u8(kPlaces + 16 * q), splat(static_cast<std::uint8_t>(commit)));
      const uint8x16_t context = vandq_u8(vcgeq_u8(lengthClass, splat(0x80)), committed);
      if (!any(context)) continue;
      // The letter's key, from the classes of the two units on either side of it.
      const uint8x16_t letter = vandq_u8(o[q][0], seven);
      const uint8x16_t letterRow = vshlq_n_u8(letter, 3);
      const std::uint8_t* const at = classes + 2 + 16 * q;
      const auto digit = [&](int k, int offset) {
        return lookUp64(t.digit[k], vorrq_u8(letterRow, vld1q_u8(at + offset)));
      };
      const uint8x16_t key =
          vaddq_u8(vaddq_u8(lookUp64(t.base, letter), digit(0, -2)),
                   vaddq_u8(vaddq_u8(digit(1, -1), digit(2, 1)), digit(3, 2)));
      for (int k = 0; k < 4; ++k)
        o[q][k] = vbslq_u8(context, lookUp256(t.contextOut[k], key), o[q][k]);
      length[q] = vbslq_u8(context, lookUp256(t.contextLength, key), length[q]);
    }
    // Each character's four bytes, one character after the other.
    alignas(16) std::uint8_t bytes[4 * 64];
    alignas(16) std::uint8_t lengths[64];
    for (int q = 0; q < vectors; ++q) {
      vst4q_u8(bytes + 64 * q, (uint8x16x4_t{{o[q][0], o[q][1], o[q][2], o[q][3]}}));
      vst1q_u8(lengths + 16 * q, vminq_u8(length[q], splat(4)));
    }
    for (int j = 0; j < commit; ++j) {
      std::memcpy(out, bytes + 4 * j, 4);
      out += lengths[j];
    }
    // The last two characters converted are the next block's two before.
    classes[0] = classes[2 + commit - 2];
    classes[1] = classes[2 + commit - 1];
    read += place[commit];
  }
  return {read, out};
}

}  // namespace hyconv::simd::neon

#endif
