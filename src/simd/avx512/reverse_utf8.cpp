// UTF-8 in a Latin scheme -> Armenian, 64 bytes a block: what a unit writes where its rules read
// no neighbour from tables, and what the others write from the memos (simd/memo.hpp).
#include "simd/avx512/avx512.hpp"
#include "simd/memo.hpp"
#include "simd/recall_lanes.hpp"

#if HYCONV_SIMD_AVX512

namespace hyconv::simd::avx512 {
namespace {

// The memos' half of a block, in a function of its own, so that the block's loop keeps its
// vectors in registers.
[[gnu::noinline]] int recallLanes(const unsigned char* d, std::size_t size, std::size_t p,
                                  std::uint64_t lanes, std::uint64_t ascii,
                                  const std::uint32_t* keys, const ReverseTables& t,
                                  const ReverseMemos& memos, std::uint32_t* patch,
                                  std::uint8_t* patchLength, std::uint64_t& leftOut) {
  return simd::recallLanes<64>(
      d, size, p, lanes, ascii, [keys](int j) { return keys[j]; }, t, memos, patch, patchLength,
      leftOut);
}

// Looks each lane of `index` (below 128) up in two 64-byte rows at `table`.
HYCONV_AVX512 inline __m512i lookUp(__m512i index, const std::uint8_t* table) {
  return _mm512_permutex2var_epi8(_mm512_load_si512(table), index, _mm512_load_si512(table + 64));
}

}  // namespace

HYCONV_AVX512 Step reverseUtf8(const unsigned char* d, std::size_t size, std::size_t p,
                                      std::size_t end, char* w, const ReverseTables& t,
                                      const ReverseMemos& memos) {
  const SpreadIndexes& x = kSpreadIndexes;
  const __m512i spread = _mm512_load_si512(x.spread);
  const __m512i repeat = _mm512_load_si512(x.repeat);
  const __m512i position = _mm512_load_si512(x.position);
  const __m512i seven = _mm512_set1_epi8(7);
  alignas(64) std::uint32_t patch[64];
  alignas(64) std::uint8_t patchLength[64];
  alignas(64) std::uint32_t keys[64];
  HYCONV_ASSUME(p >= 2 && p <= end && end <= size);
  char* out = w;
  const std::size_t start = p;
  std::size_t leftOut = 0;
  // Each block with the two bytes either side of it, holding no character of four bytes. A
  // character beyond ASCII is written at its first byte, from the memo of the five bytes around
  // it; its other bytes write nothing, and a block may start among them.
  const __m512i four = _mm512_set1_epi8(static_cast<char>(0xF0));
  while (p + 66 <= size && end - p >= 64) {
    // Reads [p - 2, p + 66): each lane's neighbours two either side.
    const __m512i v = _mm512_loadu_si512(d + p);
    if (_mm512_cmpge_epu8_mask(v, four) |
        _mm512_cmpge_epu8_mask(_mm512_loadu_si512(d + p + 2), four))
      break;
    const std::uint64_t high = _mm512_movepi8_mask(v);
    const std::uint64_t lead = _mm512_cmpge_epu8_mask(v, _mm512_set1_epi8(static_cast<char>(0xC0)));
    __m512i o0 = lookUp(v, t.out[0]), o1 = lookUp(v, t.out[1]);
    __m512i o2 = lookUp(v, t.out[2]), o3 = lookUp(v, t.out[3]);
    __m512i lengthFlag = _mm512_mask_mov_epi8(
        lookUp(v, t.length), high, _mm512_maskz_set1_epi8(lead, static_cast<char>(0x80)));
    // Characters of two bytes up to U+027F from their own table: the lead's offset from 0xC2
    // (three bits) and the last byte's six give the row.
    if (const std::uint64_t two =
            lead & _mm512_cmple_epu8_mask(v, _mm512_set1_epi8(static_cast<char>(0xC9)))) {
      const __m512i offset = _mm512_sub_epi8(v, _mm512_set1_epi8(static_cast<char>(0xC2)));
      const __m512i row = _mm512_or_si512(
          _mm512_and_si512(_mm512_slli_epi16(offset, 6), _mm512_set1_epi8(static_cast<char>(0xC0))),
          _mm512_and_si512(_mm512_loadu_si512(d + p + 1), _mm512_set1_epi8(0x3F)));
      const std::uint64_t rowHigh = _mm512_movepi8_mask(row);
      const std::uint64_t upper = _mm512_test_epi8_mask(offset, _mm512_set1_epi8(4));
      const auto lookUp512 = [&](const std::uint8_t* table) HYCONV_AVX512 {
        return _mm512_mask_blend_epi8(upper, lookUp256(row, rowHigh, table),
                                      lookUp256(row, rowHigh, table + 256));
      };
      o0 = _mm512_mask_mov_epi8(o0, two, lookUp512(t.twoOut[0]));
      o1 = _mm512_mask_mov_epi8(o1, two, lookUp512(t.twoOut[1]));
      o2 = _mm512_mask_mov_epi8(o2, two, lookUp512(t.twoOut[2]));
      o3 = _mm512_mask_mov_epi8(o3, two, lookUp512(t.twoOut[3]));
      lengthFlag = _mm512_mask_mov_epi8(lengthFlag, two, lookUp512(t.twoLength));
    }
    // The units whose neighbours count, from the memos; the block ends before the first that
    // neither holds.
    std::uint64_t context = _mm512_movepi8_mask(lengthFlag);
    // Each lane's trigram key, seven bits a unit, where it and its neighbours are ASCII.
    const std::uint64_t ascii = ~(high | _mm512_movepi8_mask(_mm512_loadu_si512(d + p - 1)) |
                                  _mm512_movepi8_mask(_mm512_loadu_si512(d + p + 1)));
    for (int c = 0; c < 4; ++c) {
      if (((context & ascii) >> (16 * c) & 0xFFFF) == 0) continue;
      const auto widen = [&](int k) HYCONV_AVX512 {
        return _mm512_cvtepu8_epi32(
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + p + 16 * c + k)));
      };
      _mm512_store_si512(
          keys + 16 * c,
          _mm512_or_si512(widen(-1), _mm512_or_si512(_mm512_slli_epi32(widen(0), 7),
                                                     _mm512_slli_epi32(widen(1), 14))));
    }
    std::uint64_t leftOutLanes = 0;
    const int commit = recallLanes(d, size, p, context, ascii, keys, t, memos, patch, patchLength,
                                   leftOutLanes);
    if (commit < 64) {
      context &= (std::uint64_t{1} << commit) - 1;
      leftOutLanes &= context;
    }
    leftOut += static_cast<std::size_t>(_mm_popcnt_u64(leftOutLanes));
    const __m512i length =
        _mm512_mask_loadu_epi8(_mm512_and_si512(lengthFlag, seven), context, patchLength);
    for (int g = 0; 16 * g < commit; ++g) {
      const __m512i step = _mm512_set1_epi8(static_cast<char>(16 * g));
      const __m512i pick = _mm512_add_epi8(spread, step);
      __m512i z =
          _mm512_mask_blend_epi8(0xCCCCCCCCCCCCCCCCu, _mm512_permutex2var_epi8(o0, pick, o1),
                                 _mm512_permutex2var_epi8(o2, pick, o3));
      z = _mm512_mask_loadu_epi32(z, static_cast<__mmask16>(context >> (16 * g)), patch + 16 * g);
      std::uint64_t keep = _mm512_cmpgt_epu8_mask(
          _mm512_permutexvar_epi8(_mm512_add_epi8(repeat, step), length), position);
      if (commit - 16 * g < 16) keep &= (std::uint64_t{1} << (4 * (commit - 16 * g))) - 1;
      _mm512_storeu_si512(out, _mm512_maskz_compress_epi8(keep, z));
      out += _mm_popcnt_u64(keep);
    }
    p += static_cast<std::size_t>(commit);
    if (commit < 64) break;
  }
  return {pastCharacter(d, size, start, p) - start, out, leftOut};
}

}  // namespace hyconv::simd::avx512

#endif
