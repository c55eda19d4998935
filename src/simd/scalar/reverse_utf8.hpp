// UTF-8 in a Latin scheme -> Armenian, in portable code: the loop that a reverse's byte path runs
// between the calls of its tier's kernel, and the whole of its fast path on the scalar tier. It
// reads the tables and memos the vector kernels read (ReverseTables, simd/memo.hpp), with the
// same contract, a character at a time instead of a block: eight ASCII units among ASCII
// neighbours at a time, their trigrams' keys cut from two 64-bit words (SWAR); any other
// character from what its unit writes alone, else from the memos. It stops at the first
// character that neither holds, which the caller's rules take and the memos learn.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "simd/kernels.hpp"
#include "simd/memo.hpp"
#include "simd/recall_lanes.hpp"

namespace hyconv::simd::scalar {

// The eight ASCII bytes of `x` as eight units of seven bits, the first lowest: 56 bits.
inline std::uint64_t packSeven(std::uint64_t x) {
  x = (x & 0x007F007F007F007Fu) | (x >> 1 & 0x3F803F803F803F80u);
  x = (x & 0x00003FFF00003FFFu) | (x >> 2 & 0x0FFFC0000FFFC000u);
  return (x & 0x000000000FFFFFFFu) | (x >> 4 & 0x00FFFFFFF0000000u);
}

// The writers below write four bytes (the last past the count) and return where writing stopped;
// the writing position is a value, never a reference, so that it stays in a register.

// The bytes of a block table (ReverseTables), by column, at `row`.
template <std::size_t kRows>
inline char* putFour(char* w, const std::uint8_t (&columns)[4][kRows], unsigned row,
                     unsigned count) {
  for (int k = 0; k < 4; ++k) w[k] = static_cast<char>(columns[k][row]);
  return w + count;
}

// An alone:: word that alone::written() holds.
inline char* putAlone(char* w, std::uint32_t word) {
  std::memcpy(w, &word, 4);
  return w + alone::countOf(word);
}

// The output of trigram number `n`, where it is one. Its word has no flag above the count,
// so the count is the word shifted by 32, with no mask on the writing position's chain (the
// trigrams' run writes one such word a byte).
inline char* putTrigram(char* w, const TrigramMemo::View& trigrams, std::uint16_t n) {
  const std::uint64_t word = trigrams.output(n);
  const auto bytes = static_cast<std::uint32_t>(word);
  std::memcpy(w, &bytes, 4);
  return w + (word >> 32);
}

// What the eight ASCII units at `at` write, where they and their neighbours are ASCII (the bytes
// at - 1 .. at + 8), while the trigrams' table holds them: their keys cut from two words of the
// bytes, seven bits a unit (SWAR). Returns how many it wrote and where writing stopped.
struct Trigrams {
  int count;
  char* w;
};
inline Trigrams eightTrigrams(const unsigned char* at, char* w, const TrigramMemo::View& trigrams) {
  constexpr std::uint32_t kKey = (1u << 21) - 1;
  std::uint64_t x, y;
  std::memcpy(&x, at - 1, 8);
  std::memcpy(&y, at + 1, 8);
  const std::uint64_t before = packSeven(x), after = packSeven(y);  // units at - 1 .., at + 1 ..
  int j = 0;
#pragma GCC unroll 8
  for (; j < 8; ++j) {
    const auto key =
        static_cast<std::uint32_t>(j < 6 ? before >> (7 * j) : after >> (7 * j - 14)) & kKey;
    const std::uint16_t n = trigrams.number(key);
    if (n <= TrigramMemo::kReadsFartherNumber) break;
    w = putTrigram(w, trigrams, n);
  }
  return {j, w};
}

// One character at `p` that is not an ASCII unit among ASCII neighbours with a trigram kept
// (or is, but its trigram is not kept): what it writes, from its unit's word where it writes
// alone, else from the memos of its neighbourhood. Returns its length, or 0 where neither holds
// it or it is of four bytes. Reads [p - 2, p + 6) and the memos' windows inside [0, size).
struct OneCharacter {
  std::size_t length;
  char* w;
};
inline OneCharacter oneCharacter(const unsigned char* d, std::size_t size, std::size_t p,
                                 char* w, const ReverseTables& t, const ReverseMemos& memos,
                                 std::size_t& leftOut) {
  const unsigned b0 = d[p];
  std::size_t n;
  std::uint32_t word;
  if (b0 < 0x80) {
    n = 1;
    word = ((d[p - 1] | d[p + 1]) & 0x80) != 0 ? t.alone[b0] : 0;
    if (!alone::written(word) && (word & alone::kLong) != 0 && t.length[b0] <= 4)
      return {1, putFour(w, t.out, b0, t.length[b0])};  // four bytes alone
  } else if (b0 < 0xE0) {
    n = 2;
    const unsigned unit = (b0 & 0x1Fu) << 6 | (d[p + 1] & 0x3Fu);
    word = t.alone[unit];
    if (!alone::written(word) && (word & alone::kLong) != 0 && unit < 0x280 &&
        t.twoLength[unit - 0x80] <= 4)
      return {2, putFour(w, t.twoOut, unit - 0x80, t.twoLength[unit - 0x80])};
  } else if (b0 < 0xF0) {
    n = 3;
    word = memos.alone.of((b0 & 0x0Fu) << 12 | (d[p + 1] & 0x3Fu) << 6 | (d[p + 2] & 0x3Fu));
  } else {
    return {0, w};  // two units: the rules run for each
  }
  if (alone::written(word)) {
    leftOut += (word & alone::kLeftOut) != 0;
    return {n, putAlone(w, word)};
  }
  std::uint32_t bytes;
  unsigned count;
  std::uint64_t around;
  std::memcpy(&around, d + p - 2, 8);
  if (!recallAround(around, d, size, p, memos, bytes, count)) return {0, w};
  std::memcpy(w, &bytes, 4);
  return {n, w + count};
}

// Converts the characters from `p` (at least 2, the start of a character) of the `size` bytes at
// `d` up to `end`, while the tables or the memos hold what each writes and it stands more than
// kAhead bytes before `size`; stops at the first character of four bytes. Reads [p - 2, p + 16)
// a character and the memos' windows inside [0, size); writes at `w`, which has room for four
// bytes a byte converted and four more.
//
// It goes eight bytes at a time: the positions among them whose unit and neighbours are ASCII
// take their trigram's number (seven bits a unit, cut from two words of the bytes when all eight
// are such, else from the bytes one by one); each other character goes through oneCharacter().
inline constexpr std::size_t kAhead = 16;
[[gnu::noinline]] inline Step reverseUtf8(const unsigned char* d, std::size_t size,
                                          std::size_t p, std::size_t end, char* w,
                                          const ReverseTables& t, const ReverseMemos& memos) {
  HYCONV_ASSUME(p >= 2 && p <= end && end <= size);
  constexpr std::uint64_t kHigh = 0x8080808080808080u;
  const std::size_t stop = size > kAhead ? std::min(end, size - kAhead) : 0;
  const std::size_t start = p;
  const TrigramMemo::View trigrams = memos.trigrams.view();
  char* out = w;
  std::size_t leftOut = 0;
  while (p < stop) {
    // Bytes p - 1 .. p + 6 in `x`, p .. p + 7 in `z`, p + 1 .. p + 8 in `y`; byte j of `mixed`
    // is set where the unit at p + j or a neighbour is beyond ASCII.
    std::uint64_t x, y, z;
    std::memcpy(&x, d + p - 1, 8);
    std::memcpy(&z, d + p, 8);
    std::memcpy(&y, d + p + 1, 8);
    if constexpr (std::endian::native != std::endian::little) x = y = z = kHigh;
    const std::uint64_t mixed = (x | y | z) & kHigh;
    const std::size_t left = stop - p;
    if (mixed == 0 && left >= 8) {
      const Trigrams eight = eightTrigrams(d + p, out, trigrams);
      out = eight.w;
      p += static_cast<std::size_t>(eight.count);
      if (eight.count == 8) continue;
    } else {
      // The positions before the first that is not such, their keys read byte by byte.
      std::size_t run = mixed == 0 ? 8 : static_cast<std::size_t>(std::countr_zero(mixed)) >> 3;
      run = std::min(run, left);
      for (const std::size_t until = p + run; p < until; ++p) {
        const std::uint32_t key =
            d[p - 1] | std::uint32_t{d[p]} << 7 | std::uint32_t{d[p + 1]} << 14;
        const std::uint16_t n = trigrams.number(key);
        if (n <= TrigramMemo::kReadsFartherNumber) break;
        out = putTrigram(out, trigrams, n);
      }
      if (p >= stop) break;
    }
    // This character, and those after it while they or a neighbour are beyond ASCII.
    do {
      const OneCharacter c = oneCharacter(d, size, p, out, t, memos, leftOut);
      if (c.length == 0) return {p - start, out, leftOut};
      out = c.w;
      p += c.length;
    } while (p < stop && ((d[p - 1] | d[p] | d[p + 1]) & 0x80) != 0);
  }
  return {p - start, out, leftOut};
}

}  // namespace hyconv::simd::scalar
