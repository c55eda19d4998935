// UTF-8 in a Latin scheme -> Armenian, 64 bytes a block (four vectors of sixteen): what a unit
// writes where its rules read no neighbour from the tables by TBL/TBX (ASCII, and the
// characters of two bytes up to U+027F), and what the others write from the memos
// (simd/memo.hpp). Each lane's four bytes are interleaved and written one lane after the other,
// each advancing by its length (0 for the further bytes of a character).
#include "simd/memo.hpp"
#include "simd/neon/lanes.hpp"
#include "simd/recall_lanes.hpp"

#if HYCONV_SIMD_NEON

namespace hyconv::simd::neon {
namespace {

// Each lane of `v` below 128 looked up in a table of 128 bytes (0 for the others).
inline uint8x16_t lookUp128(const std::uint8_t* table, uint8x16_t v) {
  return vqtbx4q_u8(vqtbl4q_u8(vld1q_u8_x4(table), v), vld1q_u8_x4(table + 64),
                    vsubq_u8(v, splat(64)));
}

}  // namespace

Step reverseUtf8(const unsigned char* d, std::size_t size, std::size_t p, std::size_t end,
                 char* w, const ReverseTables& t, const ReverseMemos& memos) {
  alignas(16) std::uint32_t patch[64];
  alignas(16) std::uint8_t patchLength[64];
  alignas(16) std::uint8_t bytes[4 * 64];
  alignas(16) std::uint8_t lengths[64];
  HYCONV_ASSUME(p >= 2 && p <= end && end <= size);
  char* out = w;
  const std::size_t start = p;
  std::size_t leftOut = 0;
  // Each block with the two bytes either side of it, holding no character of four bytes. A
  // character beyond ASCII is written at its first byte, from the memo of the five bytes around
  // it; its other bytes write nothing, and a block may start among them.
  while (p + 66 <= size && end - p >= 64) {
    // Reads [p - 2, p + 66): each lane's neighbours two either side.
    const unsigned char* const b = d + p;
    const uint8x16x4_t block = vld1q_u8_x4(b);
    uint8x16_t most = vmaxq_u8(vmaxq_u8(block.val[0], block.val[1]),
                               vmaxq_u8(block.val[2], block.val[3]));
    most = vmaxq_u8(most, vld1q_u8(b + 50));
    if (vmaxvq_u8(most) >= 0xF0) break;
    uint8x16_t flag[4], asciiLanes[4];
    for (int i = 0; i < 4; ++i) {
      const uint8x16_t v = block.val[i];
      const uint8x16_t high = vcgeq_u8(v, splat(0x80)), lead = vcgeq_u8(v, splat(0xC0));
      uint8x16_t o0 = lookUp128(t.out[0], v), o1 = lookUp128(t.out[1], v);
      uint8x16_t o2 = lookUp128(t.out[2], v), o3 = lookUp128(t.out[3], v);
      uint8x16_t lengthFlag =
          vbslq_u8(high, vandq_u8(lead, splat(0x80)), lookUp128(t.length, v));
      // Characters of two bytes up to U+027F from their own table: the lead's offset from 0xC2
      // (three bits) and the last byte's six give the row.
      if (const uint8x16_t two = vandq_u8(lead, vcleq_u8(v, splat(0xC9))); any(two)) {
        const uint8x16_t offset = vsubq_u8(v, splat(0xC2));
        const uint8x16_t row =
            vorrq_u8(vshlq_n_u8(offset, 6), vandq_u8(vld1q_u8(b + 16 * i + 1), splat(0x3F)));
        const uint8x16_t upper = vtstq_u8(offset, splat(4));
        const auto lookUp512 = [&](const std::uint8_t* table) {
          return vbslq_u8(upper, lookUp256(table + 256, row), lookUp256(table, row));
        };
        o0 = vbslq_u8(two, lookUp512(t.twoOut[0]), o0);
        o1 = vbslq_u8(two, lookUp512(t.twoOut[1]), o1);
        o2 = vbslq_u8(two, lookUp512(t.twoOut[2]), o2);
        o3 = vbslq_u8(two, lookUp512(t.twoOut[3]), o3);
        lengthFlag = vbslq_u8(two, lookUp512(t.twoLength), lengthFlag);
      }
      vst4q_u8(bytes + 64 * i, (uint8x16x4_t{{o0, o1, o2, o3}}));
      vst1q_u8(lengths + 16 * i, vminq_u8(vandq_u8(lengthFlag, splat(7)), splat(4)));
      flag[i] = vcgeq_u8(lengthFlag, splat(0x80));
      // Where it and its neighbours are ASCII.
      asciiLanes[i] = vcltq_u8(
          vmaxq_u8(v, vmaxq_u8(vld1q_u8(b + 16 * i - 1), vld1q_u8(b + 16 * i + 1))), splat(0x80));
    }
    // The units whose neighbours count, from the memos; the block ends before the first that
    // neither holds.
    std::uint64_t context = mask64(flag);
    std::uint64_t leftOutLanes = 0;
    const int commit = recallLanesOfBytes(d, size, p, context, mask64(asciiLanes), t, memos,
                                          patch, patchLength, leftOutLanes);
    if (commit < 64) {
      context &= (std::uint64_t{1} << commit) - 1;
      leftOutLanes &= context;
    }
    leftOut += static_cast<std::size_t>(__builtin_popcountll(leftOutLanes));
    out = writeLanes(out, bytes, lengths, context, patch, patchLength, commit);
    p += static_cast<std::size_t>(commit);
    if (commit < 64) break;
  }
  return {pastCharacter(d, size, start, p) - start, out, leftOut};
}

}  // namespace hyconv::simd::neon

#endif
