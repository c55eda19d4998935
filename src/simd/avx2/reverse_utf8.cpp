// UTF-8 in a Latin scheme -> Armenian, 32 bytes a block. What an ASCII unit writes where its
// rules read no neighbour comes from look-ups of 128 bytes; a character of two bytes up to U+027F
// is read from its own table lane by lane; what the others write, from the memos
// (simd/memo.hpp), in a loop over their lanes that ends the block at the first the memos do not
// hold. Each lane's bytes are then written as a word of four, its count of them apart.
#include "simd/avx2/blocks.hpp"
#include "simd/memo.hpp"
#include "simd/recall_lanes.hpp"

#if HYCONV_SIMD_AVX2

namespace hyconv::simd::avx2 {
namespace {

// The look-ups of one call, from ReverseTables.
struct AsciiRows {
  ChainedRows<8> out[4];
  ChainedRows<8> length;
  bool longer;  // whether an ASCII unit writes a third or fourth byte
};

HYCONV_AVX2 void prepare(AsciiRows& x, const ReverseTables& t) {
  __m256i wide = _mm256_setzero_si256();
  for (int k = 0; k < 4; ++k) {
    x.out[k].prepare(t.out[k]);
    if (k >= 2)
      for (int i = 0; i < 128; i += 32)
        wide = _mm256_or_si256(
            wide, _mm256_load_si256(reinterpret_cast<const __m256i*>(t.out[k] + i)));
  }
  x.length.prepare(t.length);
  x.longer = _mm256_testz_si256(wide, wide) == 0;
}

// The memos' half of a block, in a function of its own, so that the block's loop keeps its
// vectors in registers.
[[gnu::noinline]] int recallLanes(const unsigned char* d, std::size_t size, std::size_t p,
                                  std::uint32_t context, std::uint32_t ascii,
                                  const std::uint32_t* keys, const ReverseTables& t,
                                  const ReverseMemos& memos, std::uint32_t* words,
                                  std::uint8_t* lengths, std::uint32_t& leftOut) {
  return simd::recallLanes<32>(
      d, size, p, context, ascii, [keys](int j) { return keys[j]; }, t, memos, words, lengths,
      leftOut);
}

// The trigram keys of the 32 lanes from `at`, seven bits a unit (the unit before lowest).
HYCONV_AVX2 inline void storeKeys(std::uint32_t* keys, const unsigned char* at) {
  for (int g = 0; g < 32; g += 8) {
    const auto widen = [&](int k) HYCONV_AVX2 {
      return _mm256_cvtepu8_epi32(
          _mm_loadl_epi64(reinterpret_cast<const __m128i*>(at + g + k)));
    };
    _mm256_store_si256(
        reinterpret_cast<__m256i*>(keys + g),
        _mm256_or_si256(widen(-1), _mm256_or_si256(_mm256_slli_epi32(widen(0), 7),
                                                   _mm256_slli_epi32(widen(1), 14))));
  }
}

}  // namespace

// Reads [p - 2, p + 34) a block and the memos' windows; writes four bytes a lane.
HYCONV_AVX2 Step reverseUtf8(const unsigned char* d, std::size_t size, std::size_t p,
                             std::size_t end, char* w, const ReverseTables& t,
                             const ReverseMemos& memos) {
  HYCONV_ASSUME(p >= 2 && p <= end && end <= size);
  const auto load = [d](std::size_t at) HYCONV_AVX2 {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + at));
  };
  const __m256i fourBytes = opaque(splat(0xEF)), minus65 = opaque(splat(0xBF));
  const __m256i lastTwoByte = opaque(splat(0xC9));
  // Each block with the two bytes either side of it, holding no character of four bytes.
  const auto blockOk = [&](std::size_t at) HYCONV_AVX2 {
    if (at + 34 > size || end - at < 32) return false;
    const __m256i over =
        _mm256_or_si256(_mm256_subs_epu8(load(at), fourBytes),
                        _mm256_subs_epu8(load(at + 2), fourBytes));
    return _mm256_testz_si256(over, over) != 0;
  };
  const std::size_t start = p;
  if (!blockOk(p)) return {0, w, 0};
  AsciiRows x;
  prepare(x, t);
  alignas(32) std::uint32_t words[32];
  alignas(32) std::uint8_t lengths[32];
  alignas(32) std::uint32_t keys[32];
  char* out = w;
  std::size_t leftOut = 0;
  // A character beyond ASCII is written at its first byte; its other bytes write nothing, and a
  // block may start among them.
  for (; blockOk(p);) {
    const __m256i v = load(p);
    const auto high = static_cast<std::uint32_t>(_mm256_movemask_epi8(v));
    // Bytes beyond ASCII write nothing here: their characters' first bytes are patched below.
    const __m256i lengthFlag = _mm256_andnot_si256(_mm256_cmpgt_epi8(_mm256_setzero_si256(), v),
                                                   lookUp(x.length, v));
    _mm256_store_si256(reinterpret_cast<__m256i*>(lengths), lengthFlag);
    const auto asciiContext = static_cast<std::uint32_t>(_mm256_movemask_epi8(lengthFlag));
    // The ASCII units that write alone (in some schemes, none: every letter reads its neighbours).
    if ((asciiContext | high) != ~0u) {
      const __m256i o2 = x.longer ? lookUp(x.out[2], v) : _mm256_setzero_si256();
      const __m256i o3 = x.longer ? lookUp(x.out[3], v) : _mm256_setzero_si256();
      storeWords(words, lookUp(x.out[0], v), lookUp(x.out[1], v), o2, o3);
    }
    const auto leadV = _mm256_cmpgt_epi8(v, minus65);  // or ASCII
    const std::uint32_t lead = static_cast<std::uint32_t>(_mm256_movemask_epi8(leadV)) & high;
    // Leads up to 0xC9: U+0080..U+027F, from their own table unless their neighbours count.
    const std::uint32_t two =
        lead & ~static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpgt_epi8(v, lastTwoByte)));
    std::uint32_t context = asciiContext | (lead & ~two);
    const unsigned char* at = d + p;
    for (std::uint32_t m = two; m != 0; m &= m - 1) {
      const int j = __builtin_ctz(m);
      const unsigned row = (at[j] - 0xC2u) << 6 | (at[j + 1] & 0x3Fu);
      const unsigned length = t.twoLength[row];
      if ((length & 0x80) != 0) {
        context |= 1u << j;
        continue;
      }
      words[j] = t.twoOut[0][row] | t.twoOut[1][row] << 8 | t.twoOut[2][row] << 16 |
                 static_cast<std::uint32_t>(t.twoOut[3][row]) << 24;
      lengths[j] = static_cast<std::uint8_t>(length);
    }
    // The lanes whose unit and both neighbours are ASCII.
    const auto highAt = [&](std::size_t q) HYCONV_AVX2 {
      return static_cast<std::uint32_t>(_mm256_movemask_epi8(load(q)));
    };
    const std::uint32_t ascii = ~(high | highAt(p - 1) | highAt(p + 1));
    std::uint32_t leftOutLanes = 0;
    if ((context & ascii) != 0) storeKeys(keys, at);
    const int commit = context != 0 ? recallLanes(d, size, p, context, ascii, keys, t, memos,
                                                  words, lengths, leftOutLanes)
                                    : 32;
    // Those left out before the end of the block (the trigrams may end it before the others).
    if (commit < 32) leftOutLanes &= (1u << commit) - 1;
    leftOut += static_cast<std::size_t>(__builtin_popcount(leftOutLanes));
    const auto put = [&](int j) {
      std::memcpy(out, &words[j], 4);
      out += lengths[j];
    };
    if (commit == 32) {
#pragma GCC unroll 32
      for (int j = 0; j < 32; ++j) put(j);
    } else {
      for (int j = 0; j < commit; ++j) put(j);
    }
    p += static_cast<std::size_t>(commit);
    if (commit < 32) break;
  }
  return {pastCharacter(d, size, start, p) - start, out, leftOut};
}

}  // namespace hyconv::simd::avx2

#endif
