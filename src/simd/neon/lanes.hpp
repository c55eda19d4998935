// Helpers shared by the NEON kernels: a byte in every lane, the bit masks of 64 and 16 lanes,
// look-ups in tables of 64 and 256 bytes (TBL, then TBX for each further 64), and the shuffles
// that pack the lanes a kernel keeps, eight at a time.
#pragma once

#include "simd/compaction.hpp"
#include "simd/neon/neon.hpp"

#if HYCONV_SIMD_NEON

#include <array>

namespace hyconv::simd::neon {

inline uint8x16_t splat(unsigned char b) { return vdupq_n_u8(b); }

// Bit i of each group of eight lanes.
inline uint8x16_t laneBits() {
  static constexpr std::uint8_t kBits[16] = {1, 2, 4, 8, 16, 32, 64, 128,
                                             1, 2, 4, 8, 16, 32, 64, 128};
  return vld1q_u8(kBits);
}

// The lanes of four vectors (of 0 or 0xFF each) as 64 bits, lane i of `a` bit i, of `b` bit
// 16 + i, and so on.
inline std::uint64_t mask64(uint8x16_t a, uint8x16_t b, uint8x16_t c, uint8x16_t d) {
  const uint8x16_t bits = laneBits();
  const uint8x16_t ab = vpaddq_u8(vandq_u8(a, bits), vandq_u8(b, bits));
  const uint8x16_t cd = vpaddq_u8(vandq_u8(c, bits), vandq_u8(d, bits));
  const uint8x16_t abcd = vpaddq_u8(ab, cd);
  return vgetq_lane_u64(vreinterpretq_u64_u8(vpaddq_u8(abcd, abcd)), 0);
}
inline std::uint64_t mask64(const uint8x16_t (&v)[4]) { return mask64(v[0], v[1], v[2], v[3]); }

// The lanes of one vector as 16 bits.
inline unsigned mask16(uint8x16_t a) {
  const uint8x16_t bits = vandq_u8(a, laneBits());
  return vaddv_u8(vget_low_u8(bits)) | unsigned{vaddv_u8(vget_high_u8(bits))} << 8;
}

// Whether any lane is nonzero.
inline bool any(uint8x16_t a) { return vmaxvq_u8(a) != 0; }

// A table of 256 bytes, loaded once.
struct Table256 {
  uint8x16x4_t rows[4];
  explicit Table256(const std::uint8_t* table)
      : rows{vld1q_u8_x4(table), vld1q_u8_x4(table + 64), vld1q_u8_x4(table + 128),
             vld1q_u8_x4(table + 192)} {}
  // Each lane of `v` looked up.
  uint8x16_t operator()(uint8x16_t v) const {
    uint8x16_t r = vqtbl4q_u8(rows[0], v);
    r = vqtbx4q_u8(r, rows[1], vsubq_u8(v, splat(64)));
    r = vqtbx4q_u8(r, rows[2], vsubq_u8(v, splat(128)));
    return vqtbx4q_u8(r, rows[3], vsubq_u8(v, splat(192)));
  }
};

// Each lane of `v` looked up in a table of 256 bytes at `table`, read where it is used.
inline uint8x16_t lookUp256(const std::uint8_t* table, uint8x16_t v) {
  uint8x16_t r = vqtbl4q_u8(vld1q_u8_x4(table), v);
  r = vqtbx4q_u8(r, vld1q_u8_x4(table + 64), vsubq_u8(v, splat(64)));
  r = vqtbx4q_u8(r, vld1q_u8_x4(table + 128), vsubq_u8(v, splat(128)));
  return vqtbx4q_u8(r, vld1q_u8_x4(table + 192), vsubq_u8(v, splat(192)));
}

// Each lane of `v` (below 64) looked up in a table of 64 bytes at `table`.
inline uint8x16_t lookUp64(const std::uint8_t* table, uint8x16_t v) {
  return vqtbl4q_u8(vld1q_u8_x4(table), v);
}

// Eight pairs of bytes, the first of each kept and the second where bit i of the mask is set:
// the lanes that are kept, in order (the rest of the sixteen repeat the last). Writes 8 plus the
// mask's bits.
inline constexpr auto kKeepPairs = compaction::keepPairs<compaction::kRepeatLast>();

// Eight lanes, those of the mask kept, in order.
inline constexpr auto kKeepLanes = compaction::keepLanes<0>();

// Writes the lanes of `v` that `keep` marks (a bit a lane) at `out`, in order, as two stores of
// eight bytes; returns the end of what was kept.
inline char* keepLanes(uint8x16_t v, unsigned keep, char* out) {
  const unsigned low = keep & 0xFF, high = keep >> 8 & 0xFF;
  vst1_u8(reinterpret_cast<std::uint8_t*>(out),
          vtbl1_u8(vget_low_u8(v), vld1_u8(kKeepLanes[low].data())));
  out += __builtin_popcount(low);
  vst1_u8(reinterpret_cast<std::uint8_t*>(out),
          vtbl1_u8(vget_high_u8(v), vld1_u8(kKeepLanes[high].data())));
  return out + __builtin_popcount(high);
}

}  // namespace hyconv::simd::neon

#endif
