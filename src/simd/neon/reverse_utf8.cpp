// UTF-8 in a Latin scheme -> Armenian, 64 bytes a block (four vectors of sixteen): what a unit
// writes where its rules read no neighbour from the tables by TBL/TBX (ASCII, and the
// characters of two bytes up to U+027F), and what the others write from the memos
// (simd/memo.hpp). Each lane's four bytes are interleaved and written one lane after the other,
// each advancing by its length (0 for the further bytes of a character).
#include "simd/memo.hpp"
#include "simd/neon/lanes.hpp"

#if HYCONV_SIMD_NEON

namespace hyconv::simd::neon {
namespace {

// What the tables or the memos hold for the characters of a block (`at`) marked in `lanes`, into
// `patch` and `patchLength`, marking those left out in `leftOut`; the lane of the first that
// none holds, or 64. The lanes in `ascii` stand between ASCII neighbours: the direct table of
// their trigrams first, the memo of five bytes for the rest. A character of two or three bytes
// whose unit writes alone comes from `t.alone` or the memos' units.
[[gnu::noinline]] int recallLanes(const unsigned char* d, std::size_t size, std::size_t p,
                                  std::uint64_t lanes, std::uint64_t ascii,
                                  const ReverseTables& t, const ReverseMemos& memos,
                                  std::uint32_t* patch, std::uint8_t* patchLength,
                                  std::uint64_t& leftOut) {
  const unsigned char* at = d + p;
  // What the unit of a lead at lane `j` writes alone, or 0 (a lane's three bytes are within the
  // block's p + 66 <= size; the text is well formed).
  const auto aloneAt = [&](int j) -> std::uint32_t {
    const unsigned b0 = at[j];
    if (b0 < 0xC0) return 0;
    if (b0 < 0xE0) return t.alone[(b0 & 0x1Fu) << 6 | (at[j + 1] & 0x3Fu)];
    return memos.alone.of((b0 & 0x0Fu) << 12 | (at[j + 1] & 0x3Fu) << 6 | (at[j + 2] & 0x3Fu));
  };
  // The memo of five bytes, else that of sixteen where they are in the text.
  const auto recallWide = [&](int j, std::uint32_t& bytes, unsigned& count) {
    // Exactly the five bytes: the block's loop promises p + 66 <= size, which a lane's five
    // bytes keep to and eight would not.
    static_assert(decltype(memos.context)::kKeyBits == 40, "keyed by five bytes");
    std::uint64_t five = 0;
    std::memcpy(&five, at + j - 2, 5);
    if (memos.context.written(five, bytes, count)) return true;
    const std::size_t q = p + static_cast<std::size_t>(j);
    return q >= WideContextMemo::kBefore && q + WideContextMemo::kAfter <= size &&
           memos.wide.written(d + q - WideContextMemo::kBefore, bytes, count);
  };
  // The others first: the first that neither memo holds ends the block, and the trigrams are
  // looked up only before it.
  int commit = 64;
  for (std::uint64_t rest = lanes & ~ascii; rest != 0; rest &= rest - 1) {
    const int j = __builtin_ctzll(rest);
    std::uint32_t bytes;
    unsigned count;
    if (const std::uint32_t word = aloneAt(j); alone::written(word)) {
      patch[j] = alone::bytesOf(word);
      patchLength[j] = static_cast<std::uint8_t>(alone::countOf(word));
      if ((word & alone::kLeftOut) != 0) leftOut |= std::uint64_t{1} << j;
      continue;
    }
    if (!recallWide(j, bytes, count)) {
      commit = j;
      break;
    }
    patch[j] = bytes;
    patchLength[j] = static_cast<std::uint8_t>(count);
  }
  std::uint64_t left = lanes & ascii;
  if (commit < 64) left &= (std::uint64_t{1} << commit) - 1;
  for (; left != 0; left &= left - 1) {
    const int j = __builtin_ctzll(left);
    // The trigram's key: seven bits a unit, the one before lowest.
    const std::uint32_t key = std::uint32_t{at[j - 1]} | std::uint32_t{at[j]} << 7 |
                              std::uint32_t{at[j + 1]} << 14;
    const std::uint16_t n = memos.trigrams.number(key);
    std::uint32_t bytes;
    unsigned count;
    if (n > TrigramMemo::kReadsFartherNumber) {
      const std::uint64_t word = memos.trigrams.output(n);
      bytes = static_cast<std::uint32_t>(word);
      count = static_cast<unsigned>(word >> 32 & 7);
    } else {
      // Its rules read farther, or it is new: the other memos, as for the others.
      if (!recallWide(j, bytes, count)) return j;
    }
    patch[j] = bytes;
    patchLength[j] = static_cast<std::uint8_t>(count);
  }
  return commit;
}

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
    const int commit = recallLanes(d, size, p, context, mask64(asciiLanes), t, memos, patch,
                                   patchLength, leftOutLanes);
    if (commit < 64) {
      context &= (std::uint64_t{1} << commit) - 1;
      leftOutLanes &= context;
    }
    leftOut += static_cast<std::size_t>(__builtin_popcountll(leftOutLanes));
    for (std::uint64_t c = context; c != 0; c &= c - 1) {
      const int j = __builtin_ctzll(c);
      std::memcpy(bytes + 4 * j, &patch[j], 4);
      lengths[j] = patchLength[j] < 4 ? patchLength[j] : 4;
    }
    for (int j = 0; j < commit; ++j) {
      std::memcpy(out, bytes + 4 * j, 4);
      out += lengths[j];
    }
    p += static_cast<std::size_t>(commit);
    if (commit < 64) break;
  }
  // The last bytes of a character written in the block before belong to it.
  while (p > start && p < size && (d[p] & 0xC0) == 0x80) ++p;
  return {p - start, out, leftOut};
}

}  // namespace hyconv::simd::neon

#endif
