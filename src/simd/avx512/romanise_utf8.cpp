// UTF-8 -> a romanisation, 64 bytes a block, from tables compiled from the scheme's rule list:
// each character's output from byte permutes, a context letter's from the classes of the two
// units either side of it.
#include "simd/avx512/avx512.hpp"

#if HYCONV_SIMD_AVX512

namespace hyconv::simd::avx512 {
namespace {

// A place's digit of context letters' keys: the table is indexed by letter << 3 | class.
HYCONV_AVX512 inline __m512i digitOf(const std::uint8_t* table, __m512i row, __m512i classes) {
  return _mm512_permutexvar_epi8(_mm512_or_si512(row, classes), _mm512_load_si512(table));
}

}  // namespace

HYCONV_AVX512 Step romaniseUtf8(const unsigned char* p, std::size_t n,
                                           std::size_t convert, char* w, const RomanUtf8Tables& t,
                                           unsigned before1, unsigned before2) {
  HYCONV_ASSUME(convert <= n);
  const SpreadIndexes& x = kSpreadIndexes;
  const __m512i previous1 = _mm512_load_si512(x.previous1);
  const __m512i previous2 = _mm512_load_si512(x.previous2);
  const __m512i next1 = _mm512_load_si512(x.next1);
  const __m512i next2 = _mm512_load_si512(x.next2);
  const __m512i spread = _mm512_load_si512(x.spread);
  const __m512i repeat = _mm512_load_si512(x.repeat);
  const __m512i position = _mm512_load_si512(x.position);
  const __m512i low6 = _mm512_set1_epi8(0x3F);
  const __m512i seven = _mm512_set1_epi8(7);
  const __m512i copied2 = _mm512_set1_epi8(static_cast<char>(2 | t.copyClass << 3));
  const __m512i copied3 = _mm512_set1_epi8(static_cast<char>(3 | t.copyClass << 3));
  const bool third = t.longest >= 3;
  // Lane 63: the class of the unit just before the block, lane 62 the one before it.
  __m512i carry = _mm512_mask_blend_epi8(1ull << 63, _mm512_set1_epi8(static_cast<char>(before2)),
                                         _mm512_set1_epi8(static_cast<char>(before1)));
  char* out = w;
  std::size_t read = 0;
  while (n - read >= 66 && convert - read >= 64) {
    const __m512i v = _mm512_loadu_si512(p + read);
    // Characters of four bytes are two units each: the walk takes them.
    if (_mm512_cmpge_epu8_mask(v, _mm512_set1_epi8(static_cast<char>(0xF0)))) break;
    // Each character's further bytes in its lane.
    const __m512i next = _mm512_loadu_si512(p + read + 1);
    const std::uint64_t lead = _mm512_cmpge_epu8_mask(v, _mm512_set1_epi8(static_cast<char>(0xC0)));
    const std::uint64_t lead3 =
        _mm512_cmpge_epu8_mask(v, _mm512_set1_epi8(static_cast<char>(0xE0)));
    const std::uint64_t starts = ~_mm512_movepi8_mask(v) | lead;  // not a continuation byte
    // U+0530..U+05AF: leads 0xD4 (last byte from 0xB0), 0xD5, 0xD6 (last byte below 0xB0).
    const __m512i last6 = _mm512_and_si512(next, low6);
    const std::uint64_t upper = _mm512_cmpge_epu8_mask(last6, _mm512_set1_epi8(0x30));
    const std::uint64_t inRange =
        (_mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8(static_cast<char>(0xD4))) & upper) |
        _mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8(static_cast<char>(0xD5))) |
        (_mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8(static_cast<char>(0xD6))) & ~upper);
    const __m512i row = _mm512_and_si512(
        _mm512_slli_epi16(_mm512_sub_epi8(v, _mm512_set1_epi8(static_cast<char>(0xD4))), 6),
        _mm512_set1_epi8(static_cast<char>(0xC0)));
    const __m512i index = _mm512_mask_mov_epi8(
        v, inRange, _mm512_add_epi8(_mm512_add_epi8(row, last6), _mm512_set1_epi8(0x50)));
    // Character order from here: lane j holds character j of the block.
    const int chars = static_cast<int>(_mm_popcnt_u64(starts));
    const int commit = chars - 2;
    const __m512i ci = _mm512_maskz_compress_epi8(starts, index);
    const std::uint64_t high = _mm512_movepi8_mask(ci);
    __m512i o0 = lookUp256(ci, high, t.out[0]);
    __m512i o1 = lookUp256(ci, high, t.out[1]);
    __m512i lengthClass = lookUp256(ci, high, t.lengthClass);
    // Characters beyond the table write themselves: their bytes are their output.
    std::uint64_t copy3 = 0;
    __m512i thirdBytes = _mm512_setzero_si512();
    if (const std::uint64_t copyLanes = (lead & ~inRange) | lead3) {
      const std::uint64_t copy = _pext_u64(copyLanes, starts);
      o0 = _mm512_mask_mov_epi8(o0, copy, _mm512_maskz_compress_epi8(starts, v));
      o1 = _mm512_mask_mov_epi8(o1, copy, _mm512_maskz_compress_epi8(starts, next));
      lengthClass = _mm512_mask_mov_epi8(lengthClass, copy, copied2);
      if (lead3) {
        copy3 = _pext_u64(lead3, starts);
        thirdBytes = _mm512_maskz_compress_epi8(starts, _mm512_loadu_si512(p + read + 2));
        lengthClass = _mm512_mask_mov_epi8(lengthClass, copy3, copied3);
      }
    }
    const __m512i cls = _mm512_and_si512(_mm512_srli_epi16(lengthClass, 3), seven);
    const std::uint64_t committed = (1ull << commit) - 1;
    // A context letter: the high bit of its row, its number in its first byte.
    const std::uint64_t context = _mm512_movepi8_mask(lengthClass) & committed;
    __m512i length = _mm512_and_si512(lengthClass, seven);
    __m512i key = _mm512_setzero_si512();
    std::uint64_t keyHigh = 0;
    if (context) {
      // The letter's key, from the classes of the two units on either side of it.
      const __m512i letter = _mm512_and_si512(o0, seven);
      const __m512i row = _mm512_slli_epi16(letter, 3);
      key = _mm512_add_epi8(
          _mm512_add_epi8(
              _mm512_permutexvar_epi8(letter, _mm512_load_si512(t.base)),
              digitOf(t.digit[0], row, _mm512_permutex2var_epi8(cls, previous2, carry))),
          _mm512_add_epi8(
              _mm512_add_epi8(
                  digitOf(t.digit[1], row, _mm512_permutex2var_epi8(cls, previous1, carry)),
                  digitOf(t.digit[2], row, _mm512_permutexvar_epi8(next1, cls))),
              digitOf(t.digit[3], row, _mm512_permutexvar_epi8(next2, cls))));
      keyHigh = _mm512_movepi8_mask(key);
      o0 = _mm512_mask_mov_epi8(o0, context, lookUp256(key, keyHigh, t.contextOut[0]));
      o1 = _mm512_mask_mov_epi8(o1, context, lookUp256(key, keyHigh, t.contextOut[1]));
      length = _mm512_mask_mov_epi8(length, context, lookUp256(key, keyHigh, t.contextLength));
    }
    const auto byte = [&](const std::uint8_t* plain, const std::uint8_t* letters)
                          HYCONV_AVX512 {
      const __m512i b = lookUp256(ci, high, plain);
      return context ? _mm512_mask_mov_epi8(b, context, lookUp256(key, keyHigh, letters)) : b;
    };
    // The third byte wherever the scheme writes one (a test per block would mispredict), the
    // fourth only where a character of the block writes it, which is rare.
    const bool longer = third || copy3 != 0;
    __m512i o2 = _mm512_setzero_si512(), o3 = _mm512_setzero_si512();
    if (longer) {
      o2 = _mm512_mask_mov_epi8(byte(t.out[2], t.contextOut[2]), copy3, thirdBytes);
      if (_mm512_mask_cmpgt_epu8_mask(committed, length, _mm512_set1_epi8(3)))
        o3 = byte(t.out[3], t.contextOut[3]);
    }
    for (int g = 0; 16 * g < commit; ++g) {
      const __m512i step = _mm512_set1_epi8(static_cast<char>(16 * g));
      const __m512i pick = _mm512_add_epi8(spread, step);
      __m512i z = _mm512_permutex2var_epi8(o0, pick, o1);
      if (longer)
        z = _mm512_mask_blend_epi8(0xCCCCCCCCCCCCCCCCu, z, _mm512_permutex2var_epi8(o2, pick, o3));
      std::uint64_t keep = _mm512_cmpgt_epu8_mask(
          _mm512_permutexvar_epi8(_mm512_add_epi8(repeat, step), length), position);
      if (commit - 16 * g < 16) keep &= (1ull << (4 * (commit - 16 * g))) - 1;
      _mm512_storeu_si512(out, _mm512_maskz_compress_epi8(keep, z));
      out += _mm_popcnt_u64(keep);
    }
    // The last two characters converted are the next block's two before.
    carry = _mm512_permutexvar_epi8(
        _mm512_mask_blend_epi8(1ull << 63, _mm512_set1_epi8(static_cast<char>(commit - 2)),
                               _mm512_set1_epi8(static_cast<char>(commit - 1))),
        cls);
    read += static_cast<std::size_t>(__builtin_ctzll(_pdep_u64(1ull << commit, starts)));
  }
  return {read, out};
}

}  // namespace hyconv::simd::avx512

#endif
