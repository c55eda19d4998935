// The scalar half of every tier's reverse kernel: what the tables or the memos hold for the
// characters of a block whose output the vector look-ups could not give, lane by lane. The
// tiers differ in how wide a block is and where the trigrams' keys come from, not in this.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "simd/kernels.hpp"
#include "simd/memo.hpp"

namespace hyconv::simd {

// What the memos keep for the character at `q` of the `size` bytes at `d`: the memo of five bytes,
// keyed by `around` (from two bytes before it, the first lowest; a caller loads eight where they
// lie in the text, or exactly five), else that of sixteen where its bytes lie in the text. False
// where neither holds it, or its rules read farther.
inline bool recallAround(std::uint64_t around, const unsigned char* d, std::size_t size,
                         std::size_t q, const ReverseMemos& memos, std::uint32_t& bytes,
                         unsigned& count) {
  if (memos.context.written(memos.context.keyOf(around), bytes, count)) return true;
  return q >= WideContextMemo::kBefore && q + WideContextMemo::kAfter <= size &&
         memos.wide.written(d + q - WideContextMemo::kBefore, bytes, count);
}

// For the block at `d + p` (of the `size` bytes at `d`; the block's loop promises that every
// lane's five bytes, two either side, lie within them), the characters marked in `lanes`: what
// each writes into `patch` and `patchLength`, and the lanes of those left out marked in
// `leftOut`; returns the lane of the first that none holds, or kLanes. The lanes in `ascii`
// stand between ASCII neighbours, and `keyOf(j)` gives lane j's trigram key: the direct table
// first, the memo of five bytes for the rest. A character of two or three bytes whose unit writes
// alone comes from `t.alone` or the memos' units; the others from the memo of five bytes, else
// that of sixteen where its bytes are in the text.
template <int kLanes, class Mask, class KeyOf>
inline int recallLanes(const unsigned char* d, std::size_t size, std::size_t p, Mask lanes,
                       Mask ascii, KeyOf keyOf, const ReverseTables& t,
                       const ReverseMemos& memos, std::uint32_t* patch,
                       std::uint8_t* patchLength, Mask& leftOut) {
  static_assert(kLanes == 8 * sizeof(Mask), "a bit a lane");
  static_assert(decltype(memos.context)::kKeyBits == 40, "keyed by five bytes");
  const unsigned char* at = d + p;
  const auto lowest = [](Mask m) { return __builtin_ctzll(static_cast<unsigned long long>(m)); };
  // What the unit of a lead at lane `j` writes alone, or 0 (the text is well formed).
  const auto aloneAt = [&](int j) -> std::uint32_t {
    const unsigned b0 = at[j];
    if (b0 < 0xC0) return 0;
    if (b0 < 0xE0) return t.alone[(b0 & 0x1Fu) << 6 | (at[j + 1] & 0x3Fu)];
    return memos.alone.of((b0 & 0x0Fu) << 12 | (at[j + 1] & 0x3Fu) << 6 | (at[j + 2] & 0x3Fu));
  };
  // Exactly the five bytes, which the block's promise covers where eight would not.
  const auto recallWide = [&](int j, std::uint32_t& bytes, unsigned& count) {
    std::uint64_t five = 0;
    std::memcpy(&five, at + j - 2, 5);
    return recallAround(five, d, size, p + static_cast<std::size_t>(j), memos, bytes, count);
  };
  // The others first: the first that neither memo holds ends the block, and the trigrams are
  // looked up only before it.
  int commit = kLanes;
  for (Mask rest = lanes & ~ascii; rest != 0; rest &= rest - 1) {
    const int j = lowest(rest);
    std::uint32_t bytes;
    unsigned count;
    if (const std::uint32_t word = aloneAt(j); alone::written(word)) {
      bytes = alone::bytesOf(word);
      count = alone::countOf(word);
      if ((word & alone::kLeftOut) != 0) leftOut |= Mask{1} << j;
    } else if (!recallWide(j, bytes, count)) {
      commit = j;
      break;
    }
    patch[j] = bytes;
    patchLength[j] = static_cast<std::uint8_t>(count);
  }
  Mask left = lanes & ascii;
  if (commit < kLanes) left &= (Mask{1} << commit) - 1;
  for (; left != 0; left &= left - 1) {
    const int j = lowest(left);
    const std::uint16_t n = memos.trigrams.number(keyOf(j));
    std::uint32_t bytes;
    unsigned count;
    if (n > TrigramMemo::kReadsFartherNumber) {
      const std::uint64_t word = memos.trigrams.output(n);
      bytes = bytesOf(word);
      count = countOf(word);
    } else if (!recallWide(j, bytes, count)) {
      return j;  // its rules read farther, or it is new, and the other memos lack it
    }
    patch[j] = bytes;
    patchLength[j] = static_cast<std::uint8_t>(count);
  }
  return commit;
}

// The same for a block of 64 lanes whose trigrams' keys are read from the bytes (seven bits a
// unit, the one before lowest), out of line, so that the block's loop keeps its vectors in
// registers: for the tiers without a wide enough permute to make the keys as vectors.
[[gnu::noinline]] inline int recallLanesOfBytes(const unsigned char* d, std::size_t size,
                                                std::size_t p, std::uint64_t lanes,
                                                std::uint64_t ascii, const ReverseTables& t,
                                                const ReverseMemos& memos, std::uint32_t* patch,
                                                std::uint8_t* patchLength,
                                                std::uint64_t& leftOut) {
  const unsigned char* at = d + p;
  const auto keyOf = [at](int j) {
    return std::uint32_t{at[j - 1]} | std::uint32_t{at[j]} << 7 | std::uint32_t{at[j + 1]} << 14;
  };
  return recallLanes<64>(d, size, p, lanes, ascii, keyOf, t, memos, patch, patchLength, leftOut);
}

// Writes the first `commit` lanes of a block whose lanes' bytes are in `bytes` (four a lane) and
// their counts in `lengths`, the lanes of `patched` from the memos' `patch` and `patchLength`
// instead; returns where writing stopped. Writes four bytes a lane, the last past its count.
inline char* writeLanes(char* out, std::uint8_t* bytes, std::uint8_t* lengths,
                        std::uint64_t patched, const std::uint32_t* patch,
                        const std::uint8_t* patchLength, int commit) {
  for (std::uint64_t c = patched; c != 0; c &= c - 1) {
    const int j = __builtin_ctzll(c);
    std::memcpy(bytes + 4 * j, &patch[j], 4);
    lengths[j] = patchLength[j] < 4 ? patchLength[j] : 4;
  }
  for (int j = 0; j < commit; ++j) {
    std::memcpy(out, bytes + 4 * j, 4);
    out += lengths[j];
  }
  return out;
}

// Where the blocks from `start` stopped reading at `p`: past the last bytes of a character that
// the block before wrote, which belong to it.
inline std::size_t pastCharacter(const unsigned char* d, std::size_t size, std::size_t start,
                                 std::size_t p) {
  while (p > start && p < size && (d[p] & 0xC0) == 0x80) ++p;
  return p;
}

}  // namespace hyconv::simd
