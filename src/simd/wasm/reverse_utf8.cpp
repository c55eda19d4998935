// UTF-8 in a Latin scheme -> Armenian, 64 bytes a block (four vectors of sixteen): what an ASCII
// unit writes where its rules read no neighbour from the tables by swizzles over their rows
// (looked up only for the lanes converted, after the memos have said how far that is);
// what the characters of two bytes up to U+027F write from their own table, a lane at a time (a
// table of 512 bytes is 32 swizzles a vector, more than its few lanes cost one by one); and what
// the others write from the memos (simd/memo.hpp). Each lane's four bytes are interleaved and
// written one lane after the other, each advancing by its length (0 for the further bytes of a
// character).
#include "simd/memo.hpp"
#include "simd/recall_lanes.hpp"
#include "simd/wasm/wasm.hpp"

#if HYCONV_SIMD_WASM

namespace hyconv::simd::wasm {
namespace {

// Lane i's four bytes from o0..o3, at 4i, for the sixteen lanes (64 bytes at `to`).
inline void interleave(v128_t o0, v128_t o1, v128_t o2, v128_t o3, std::uint8_t* to) {
  const v128_t low01 = wasm_i8x16_shuffle(o0, o1, 0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6,
                                          22, 7, 23);
  const v128_t high01 = wasm_i8x16_shuffle(o0, o1, 8, 24, 9, 25, 10, 26, 11, 27, 12, 28, 13, 29,
                                           14, 30, 15, 31);
  const v128_t low23 = wasm_i8x16_shuffle(o2, o3, 0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6,
                                          22, 7, 23);
  const v128_t high23 = wasm_i8x16_shuffle(o2, o3, 8, 24, 9, 25, 10, 26, 11, 27, 12, 28, 13, 29,
                                           14, 30, 15, 31);
  wasm_v128_store(to, wasm_i16x8_shuffle(low01, low23, 0, 8, 1, 9, 2, 10, 3, 11));
  wasm_v128_store(to + 16, wasm_i16x8_shuffle(low01, low23, 4, 12, 5, 13, 6, 14, 7, 15));
  wasm_v128_store(to + 32, wasm_i16x8_shuffle(high01, high23, 0, 8, 1, 9, 2, 10, 3, 11));
  wasm_v128_store(to + 48, wasm_i16x8_shuffle(high01, high23, 4, 12, 5, 13, 6, 14, 7, 15));
}

// The most units of a block that the trigrams' memo gives, where the block still pays: the walk
// reads a run of such units with one look-up a unit, where a block adds its table look-ups and
// the lanes' copies (measured in V8: blocks with more run slower than the walk). A block of
// ASCII alone is the walk's best case, and pays with fewer.
constexpr int kMostTrigrams = 28;
constexpr int kMostTrigramsInAscii = 16;

}  // namespace

Step reverseUtf8(const unsigned char* d, std::size_t size, std::size_t p, std::size_t end,
                 char* w, const ReverseTables& t, const ReverseMemos& memos) {
  alignas(16) std::uint32_t patch[64];
  alignas(16) std::uint8_t patchLength[64];
  alignas(16) std::uint8_t bytes[4 * 64];
  alignas(16) std::uint8_t lengths[64];
  HYCONV_ASSUME(p >= 2 && p <= end && end <= size);
  const Table<8> out0(t.out[0]), out1(t.out[1]), out2(t.out[2]), out3(t.out[3]);
  const Table<8> lengthOf(t.length);
  char* out = w;
  const std::size_t start = p;
  std::size_t leftOut = 0;
  // Each block with the two bytes either side of it, holding no character of four bytes. A
  // character beyond ASCII is written at its first byte, from the memo of the five bytes around
  // it; its other bytes write nothing, and a block may start among them.
  while (p + 66 <= size && end - p >= 64) {
    // Reads [p - 2, p + 66): each lane's neighbours two either side.
    const unsigned char* const b = d + p;
    const v128_t v[4] = {load(b), load(b + 16), load(b + 32), load(b + 48)};
    const v128_t most = wasm_u8x16_max(wasm_u8x16_max(wasm_u8x16_max(v[0], v[1]),
                                                      wasm_u8x16_max(v[2], v[3])),
                                       load(b + 50));
    if (mask16(wasm_u8x16_ge(most, splat(0xF0))) != 0) break;
    v128_t flag[4], asciiLanes[4], twoLanes[4];
    unsigned alone = 0;  // the vectors where an ASCII unit writes alone
    for (int i = 0; i < 4; ++i) {
      // The ASCII units' lengths from the table (its rows end at 0x7F: the other bytes read 0);
      // a lead beyond them has its neighbours count, its other bytes write nothing.
      const v128_t lead = wasm_u8x16_ge(v[i], splat(0xC0));
      const v128_t lengthFlag = wasm_v128_or(lengthOf(v[i]), wasm_v128_and(lead, splat(0x80)));
      wasm_v128_store(lengths + 16 * i,
                      wasm_u8x16_min(wasm_v128_and(lengthFlag, splat(7)), splat(4)));
      if (mask16(wasm_v128_or(v[i], lengthFlag)) != 0xFFFF) alone |= 1u << i;
      flag[i] = lengthFlag;
      twoLanes[i] =
          wasm_v128_and(wasm_u8x16_ge(v[i], splat(0xC2)), wasm_u8x16_le(v[i], splat(0xC9)));
      // Where it and its neighbours are ASCII.
      asciiLanes[i] =
          wasm_v128_or(v[i], wasm_v128_or(load(b + 16 * i - 1), load(b + 16 * i + 1)));
    }
    std::uint64_t context = mask64(flag);
    // Characters of two bytes up to U+027F from their own table: the lead's offset from 0xC2
    // (three bits) and the last byte's six give the row.
    const std::uint64_t twos = mask64(twoLanes);
    const auto rowOf = [b](int j) { return (b[j] - 0xC2u) << 6 | (b[j + 1] & 0x3Fu); };
    for (std::uint64_t two = twos; two != 0; two &= two - 1) {
      const int j = __builtin_ctzll(two);
      const std::uint8_t length = t.twoLength[rowOf(j)];
      lengths[j] = std::min<std::uint8_t>(length & 7, 4);
      if (length < 0x80) context &= ~(std::uint64_t{1} << j);
    }
    // The units whose neighbours count, from the memos; the block ends before the first that
    // neither holds. Only then are the bytes of the others looked up, up to there. A block
    // with many units from the trigrams' memo is left to the caller's walk, which reads them
    // faster.
    const std::uint64_t ascii = ~mask64(asciiLanes);
    const int trigrams = __builtin_popcountll(context & ascii);
    if (trigrams > (ascii == ~std::uint64_t{0} ? kMostTrigramsInAscii : kMostTrigrams)) break;
    std::uint64_t leftOutLanes = 0;
    const int commit =
        recallLanesOfBytes(d, size, p, context, ascii, t, memos, patch, patchLength, leftOutLanes);
    for (int i = 0; i < 4 && 16 * i < commit; ++i)
      if ((alone >> i & 1) != 0)
        interleave(out0(v[i]), out1(v[i]), out2(v[i]), out3(v[i]), bytes + 64 * i);
    if (commit < 64) {
      context &= (std::uint64_t{1} << commit) - 1;
      leftOutLanes &= context;
    }
    for (std::uint64_t two = twos & ~context; two != 0; two &= two - 1) {
      const int j = __builtin_ctzll(two);
      if (j >= commit) break;
      for (int k = 0; k < 4; ++k) bytes[4 * j + k] = t.twoOut[k][rowOf(j)];
    }
    leftOut += static_cast<std::size_t>(__builtin_popcountll(leftOutLanes));
    out = writeLanes(out, bytes, lengths, context, patch, patchLength, commit);
    p += static_cast<std::size_t>(commit);
    if (commit < 64) break;
  }
  return {pastCharacter(d, size, start, p) - start, out, leftOut};
}

}  // namespace hyconv::simd::wasm

#endif
