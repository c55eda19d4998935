// What the AVX2 transliteration kernels share: byte tables of up to 256 entries looked up 16
// bytes at a time (vpshufb), lanes shifted by one across vectors, and the bytes of a lane
// gathered into words of four or eight for the loops that write them.
#pragma once

#include "simd/avx2/avx2.hpp"

#if HYCONV_SIMD_AVX2

namespace hyconv::simd::avx2 {

// A byte in every lane.
HYCONV_AVX2 inline __m256i splat(unsigned char b) {
  return _mm256_set1_epi8(static_cast<char>(b));
}

// The vector, with its value hidden from the compiler: a constant kept so is computed once and
// reused (or reloaded), where the compiler would otherwise fold a chain of steps into a constant
// a step and rebuild each of them in the loop.
HYCONV_AVX2 inline __m256i opaque(__m256i v) {
  asm("" : "+x"(v));
  return v;
}

// A table of 16 * kRows bytes ready for vpshufb: row r holds entries 16r..16r+15, XORed with
// the row before it within each half of eight rows. Looking an index up in every row with the
// index lowered by 16 a row, vpshufb gives zero where the lowered index has its top bit, so
// the rows an index reaches XOR to its own row: one vpshufb and one XOR a row, no compares.
template <int kRows>
struct alignas(32) ChainedRows {
  static_assert(kRows == 4 || kRows == 8 || kRows == 16);
  std::uint8_t row[kRows][16];

  void prepare(const std::uint8_t* table) {
    const auto rowAt = [table](int r) {
      return _mm_loadu_si128(reinterpret_cast<const __m128i*>(table + 16 * r));
    };
    for (int r = 0; r < kRows; ++r)
      _mm_store_si128(reinterpret_cast<__m128i*>(row[r]),
                      r % 8 == 0 ? rowAt(r) : _mm_xor_si128(rowAt(r), rowAt(r - 1)));
  }
};

HYCONV_AVX2 inline __m256i rowOf(const std::uint8_t* row) {
  return _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(row)));
}

// Each lane of `index` looked up in a table of 256 bytes, where no index is of a row from
// kLowRows to 7 or from 8 + kHighRows to 15 (the rows an index reaches are those up to its own).
template <int kLowRows = 8, int kHighRows = 8>
HYCONV_AVX2 inline __m256i lookUp256(const ChainedRows<16>& t, __m256i index) {
  const __m256i sixteen = opaque(splat(16));
  __m256i i = index, low = _mm256_setzero_si256(), high = _mm256_setzero_si256();
  for (int r = 0; r < kLowRows; ++r) {
    low = _mm256_xor_si256(low, _mm256_shuffle_epi8(rowOf(t.row[r]), i));
    i = _mm256_sub_epi8(i, sixteen);
  }
  i = _mm256_sub_epi8(index, _mm256_slli_epi16(sixteen, 3));
  for (int r = 8; r < 8 + kHighRows; ++r) {
    high = _mm256_xor_si256(high, _mm256_shuffle_epi8(rowOf(t.row[r]), i));
    i = _mm256_sub_epi8(i, sixteen);
  }
  return _mm256_blendv_epi8(low, high, index);
}

// Each lane of `index` (below 16 * kRows, for up to eight rows) looked up in the table.
template <int kRows>
HYCONV_AVX2 inline __m256i lookUp(const ChainedRows<kRows>& t, __m256i index) {
  static_assert(kRows <= 8);
  const __m256i sixteen = opaque(splat(16));
  __m256i i = index, out = _mm256_setzero_si256();
  for (int r = 0; r < kRows; ++r) {
    out = _mm256_xor_si256(out, _mm256_shuffle_epi8(rowOf(t.row[r]), i));
    i = _mm256_sub_epi8(i, sixteen);
  }
  return out;
}

// Lane j <- lane j - 1; lane 0 <- lane 31 of `before` (the vector before this one).
HYCONV_AVX2 inline __m256i previous1(__m256i x, __m256i before) {
  return _mm256_alignr_epi8(x, _mm256_permute2x128_si256(before, x, 0x21), 15);
}

// Lane j <- lane j + 1; lane 31 <- lane 0 of `after` (the vector after this one).
HYCONV_AVX2 inline __m256i next1(__m256i x, __m256i after) {
  return _mm256_alignr_epi8(_mm256_permute2x128_si256(x, after, 0x21), x, 1);
}

// The four byte vectors as 32 words of four bytes (lane j of `b0` lowest), at `to`.
HYCONV_AVX2 inline void storeWords(std::uint32_t* to, __m256i b0, __m256i b1, __m256i b2,
                                   __m256i b3) {
  const __m256i lo01 = _mm256_unpacklo_epi8(b0, b1), hi01 = _mm256_unpackhi_epi8(b0, b1);
  const __m256i lo23 = _mm256_unpacklo_epi8(b2, b3), hi23 = _mm256_unpackhi_epi8(b2, b3);
  const __m256i w0 = _mm256_unpacklo_epi16(lo01, lo23);  // 0-3, 16-19
  const __m256i w1 = _mm256_unpackhi_epi16(lo01, lo23);  // 4-7, 20-23
  const __m256i w2 = _mm256_unpacklo_epi16(hi01, hi23);  // 8-11, 24-27
  const __m256i w3 = _mm256_unpackhi_epi16(hi01, hi23);  // 12-15, 28-31
  auto* out = reinterpret_cast<__m256i*>(to);
  _mm256_storeu_si256(out, _mm256_permute2x128_si256(w0, w1, 0x20));
  _mm256_storeu_si256(out + 1, _mm256_permute2x128_si256(w2, w3, 0x20));
  _mm256_storeu_si256(out + 2, _mm256_permute2x128_si256(w0, w1, 0x31));
  _mm256_storeu_si256(out + 3, _mm256_permute2x128_si256(w2, w3, 0x31));
}

// The bytes of four byte vectors and a length as 32 words of eight bytes (lane j of `b0` lowest,
// the length from bit 32), at `to`.
HYCONV_AVX2 inline void storeEntries(std::uint64_t* to, __m256i b0, __m256i b1, __m256i b2,
                                     __m256i b3, __m256i length) {
  const __m256i zero = _mm256_setzero_si256();
  // Within each half of the vectors: entries 0-7 (16-23) and 8-15 (24-31).
  const __m256i pairs[2][3] = {
      {_mm256_unpacklo_epi8(b0, b1), _mm256_unpacklo_epi8(b2, b3),
       _mm256_unpacklo_epi8(length, zero)},
      {_mm256_unpackhi_epi8(b0, b1), _mm256_unpackhi_epi8(b2, b3),
       _mm256_unpackhi_epi8(length, zero)}};
  auto* out = reinterpret_cast<__m256i*>(to);
  for (int h = 0; h < 2; ++h) {
    const __m256i (&p)[3] = pairs[h];
    // Entries 8h + 0-3 and 8h + 4-7 (16 more in the upper half), as words of four bytes.
    const __m256i words[2] = {_mm256_unpacklo_epi16(p[0], p[1]),
                              _mm256_unpackhi_epi16(p[0], p[1])};
    const __m256i counts[2] = {_mm256_unpacklo_epi16(p[2], zero),
                               _mm256_unpackhi_epi16(p[2], zero)};
    for (int k = 0; k < 2; ++k) {
      const __m256i first = _mm256_unpacklo_epi32(words[k], counts[k]);  // 2 entries a half
      const __m256i second = _mm256_unpackhi_epi32(words[k], counts[k]);
      const int at = 8 * h + 4 * k;  // the first of the four entries in the lower half
      _mm256_storeu_si256(out + at / 4, _mm256_permute2x128_si256(first, second, 0x20));
      _mm256_storeu_si256(out + (at + 16) / 4, _mm256_permute2x128_si256(first, second, 0x31));
    }
  }
}

// A lane mask from 32 bits: lane j is 0xFF where bit j is set.
HYCONV_AVX2 inline __m256i lanesOf(std::uint32_t bits) {
  const __m256i spread = _mm256_shuffle_epi8(
      _mm256_set1_epi32(static_cast<int>(bits)),
      _mm256_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2, 3,
                       3, 3, 3, 3, 3, 3, 3));
  const __m256i bit = _mm256_set1_epi64x(static_cast<long long>(0x8040201008040201u));
  return _mm256_cmpeq_epi8(_mm256_and_si256(spread, bit), bit);
}

// The two byte vectors as 32 numbers of two bytes (lane j of `low` lowest), at `to`.
HYCONV_AVX2 inline void storeHalfwords(std::uint16_t* to, __m256i low, __m256i high) {
  const __m256i a = _mm256_unpacklo_epi8(low, high), b = _mm256_unpackhi_epi8(low, high);
  auto* out = reinterpret_cast<__m256i*>(to);
  _mm256_storeu_si256(out, _mm256_permute2x128_si256(a, b, 0x20));
  _mm256_storeu_si256(out + 1, _mm256_permute2x128_si256(a, b, 0x31));
}

}  // namespace hyconv::simd::avx2

#endif
