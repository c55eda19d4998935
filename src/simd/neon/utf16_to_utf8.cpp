// UTF-16 -> UTF-8, 32 units a block (four vectors of eight), while no unit of a block is a
// surrogate. Eight units below U+0080 narrow to eight bytes; eight below U+0800 are written two
// bytes a unit, lead first, and packed by a shuffle that drops the second byte of the units of
// one; the others go four units at a time, three bytes a unit in a lane of four, packed by a
// shuffle chosen by the units' lengths. Every store ends within three bytes a unit read.
#include "simd/neon/lanes.hpp"

#if HYCONV_SIMD_NEON

namespace hyconv::simd::neon {
namespace {

// Four units of one to three bytes: lane 4i + k <- byte k of unit i, for the units whose
// length is above k. Indexed by the units of two bytes or more (bits 0-3) and of three (4-7).
constexpr auto kKeepThree = compaction::keepThreeOfFour<0>();

inline unsigned mask8(uint16x8_t a) {
  static constexpr std::uint16_t kBits[8] = {1, 2, 4, 8, 16, 32, 64, 128};
  return vaddvq_u16(vandq_u16(a, vld1q_u16(kBits)));
}

inline unsigned mask4(uint32x4_t a) {
  static constexpr std::uint32_t kBits[4] = {1, 2, 4, 8};
  return vaddvq_u32(vandq_u32(a, vld1q_u32(kBits)));
}

// Four units as UTF-8 at `out` (twelve bytes stored); returns the end of what was written.
inline char* encodeFour(uint16x4_t units, char* out) {
  const uint32x4_t u = vmovl_u16(units);
  const uint32x4_t low6 = vdupq_n_u32(0x3F), mark = vdupq_n_u32(0x80);
  const uint32x4_t two = vcgeq_u32(u, vdupq_n_u32(0x80));
  const uint32x4_t three = vcgeq_u32(u, vdupq_n_u32(0x800));
  const uint32x4_t last = vorrq_u32(vandq_u32(u, low6), mark);
  const uint32x4_t middle = vorrq_u32(vandq_u32(vshrq_n_u32(u, 6), low6), mark);
  const uint32x4_t asTwo =
      vorrq_u32(vorrq_u32(vshrq_n_u32(u, 6), vdupq_n_u32(0xC0)), vshlq_n_u32(last, 8));
  const uint32x4_t asThree =
      vorrq_u32(vorrq_u32(vshrq_n_u32(u, 12), vdupq_n_u32(0xE0)),
                vorrq_u32(vshlq_n_u32(middle, 8), vshlq_n_u32(last, 16)));
  const uint32x4_t lanes = vbslq_u32(three, asThree, vbslq_u32(two, asTwo, u));
  const unsigned twoBits = mask4(two), threeBits = mask4(three);
  const uint8x16_t packed = vqtbl1q_u8(vreinterpretq_u8_u32(lanes),
                                       vld1q_u8(kKeepThree[twoBits | threeBits << 4].data()));
  auto* o = reinterpret_cast<std::uint8_t*>(out);
  vst1_u8(o, vget_low_u8(packed));
  vst1q_lane_u32(reinterpret_cast<std::uint32_t*>(o + 8), vreinterpretq_u32_u8(packed), 2);
  return out + 4 + __builtin_popcount(twoBits) + __builtin_popcount(threeBits);
}

}  // namespace

Step convertUtf16ToUtf8(const char16_t* p, std::size_t n, char* w) {
  const auto* units = reinterpret_cast<const std::uint16_t*>(p);
  char* out = w;
  std::size_t read = 0;
  for (; n - read >= 32; read += 32) {
    uint16x8_t v[4];
    for (int i = 0; i < 4; ++i) v[i] = vld1q_u16(units + read + 8 * i);
    const uint16x8_t most = vmaxq_u16(vmaxq_u16(v[0], v[1]), vmaxq_u16(v[2], v[3]));
    if (vmaxvq_u16(most) < 0x80) {
      auto* o = reinterpret_cast<std::uint8_t*>(out);
      vst1q_u8(o, vcombine_u8(vmovn_u16(v[0]), vmovn_u16(v[1])));
      vst1q_u8(o + 16, vcombine_u8(vmovn_u16(v[2]), vmovn_u16(v[3])));
      out += 32;
      continue;
    }
    // A surrogate: D800..DFFF.
    uint16x8_t surrogate = vdupq_n_u16(0);
    for (int i = 0; i < 4; ++i)
      surrogate = vorrq_u16(surrogate, vcltq_u16(vsubq_u16(v[i], vdupq_n_u16(0xD800)),
                                                 vdupq_n_u16(0x800)));
    if (vmaxvq_u16(surrogate) != 0) break;
    for (int i = 0; i < 4; ++i) {
      const std::uint16_t top = vmaxvq_u16(v[i]);
      if (top < 0x80) {
        vst1_u8(reinterpret_cast<std::uint8_t*>(out), vmovn_u16(v[i]));
        out += 8;
      } else if (top < 0x800) {
        // Each unit's two bytes in its lane, lead first: 0xC0 | the top five bits, then 0x80 |
        // the low six. A unit of one byte keeps its lane, its high byte 0.
        const uint16x8_t two = vcgeq_u16(v[i], vdupq_n_u16(0x80));
        const uint16x8_t lead = vorrq_u16(vshrq_n_u16(v[i], 6), vdupq_n_u16(0xC0));
        const uint16x8_t last =
            vshlq_n_u16(vorrq_u16(vandq_u16(v[i], vdupq_n_u16(0x3F)), vdupq_n_u16(0x80)), 8);
        const uint16x8_t lanes = vbslq_u16(two, vorrq_u16(lead, last), v[i]);
        const unsigned twoBits = mask8(two);
        vst1q_u8(reinterpret_cast<std::uint8_t*>(out),
                 vqtbl1q_u8(vreinterpretq_u8_u16(lanes), vld1q_u8(kKeepPairs[twoBits].data())));
        out += 8 + __builtin_popcount(twoBits);
      } else {
        out = encodeFour(vget_low_u16(v[i]), out);
        out = encodeFour(vget_high_u16(v[i]), out);
      }
    }
  }
  return {read, out};
}

}  // namespace hyconv::simd::neon

#endif
