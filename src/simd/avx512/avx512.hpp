// The AVX-512 tier (F, BW, VBMI, VBMI2, with BMI2): byte permutes over 64-byte blocks and
// compressing stores. Each kernel is compiled for these instructions alone and runs only where
// the dispatch found them.
#pragma once

#include "simd/kernels.hpp"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define HYCONV_SIMD_AVX512 1
#include <immintrin.h>

#include <array>
#include <cstdint>
#include <cstring>
// GCC's intrinsics fill the operand they do not use with an undefined vector, which its own
// analysis then reports as (maybe) uninitialized.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#endif

#define HYCONV_AVX512 \
  __attribute__((target("avx512f,avx512bw,avx512vbmi,avx512vbmi2,bmi2,popcnt")))

namespace hyconv::simd::avx512 {

// Whether the processor has the instructions.
bool supported();

Step convertArmSCII8ToUtf8(const unsigned char* p, std::size_t n, char* w,
                           const ArmSCII8Utf8Tables& t);
Step convertUtf8ToArmSCII8(const unsigned char* p, std::size_t n, char* w,
                           const Utf8ArmSCII8Tables& t);
std::size_t validateUtf8(const unsigned char* p, std::size_t n, std::uint64_t leads);
Step convertUtf16ToUtf8(const char16_t* p, std::size_t n, char* w);
Step romaniseUtf8(const unsigned char* p, std::size_t n, std::size_t convert, char* w,
                  const RomanUtf8Tables& t, unsigned before1, unsigned before2);
Step reverseUtf8(const unsigned char* d, std::size_t size, std::size_t p, std::size_t end,
                 char* w, const ReverseTables& t, const ReverseMemos& memos);

// A byte in every lane.
HYCONV_AVX512 inline __m512i splat(unsigned char b) {
  return _mm512_set1_epi8(static_cast<char>(b));
}

// Looks every byte of `v` up in a table of 256 bytes at `table`.
HYCONV_AVX512 inline __m512i lookUp256(__m512i v, const std::uint8_t* table) {
  const __m512i low = _mm512_permutex2var_epi8(_mm512_load_si512(table), v,
                                               _mm512_load_si512(table + 64));
  const __m512i high = _mm512_permutex2var_epi8(_mm512_load_si512(table + 128), v,
                                                _mm512_load_si512(table + 192));
  return _mm512_mask_blend_epi8(_mm512_movepi8_mask(v), low, high);
}

// Looks each lane of `index` up in four 64-byte rows at `table`; `high` marks the lanes of 128
// and more.
HYCONV_AVX512 inline __m512i lookUp256(__m512i index, std::uint64_t high,
                                            const std::uint8_t* table) {
  const __m512i low =
      _mm512_permutex2var_epi8(_mm512_load_si512(table), index, _mm512_load_si512(table + 64));
  const __m512i upper = _mm512_permutex2var_epi8(_mm512_load_si512(table + 128), index,
                                                 _mm512_load_si512(table + 192));
  return _mm512_mask_blend_epi8(high, low, upper);
}

// Byte index vectors for the kernels that write up to four bytes a character.
struct SpreadIndexes {
  alignas(64) std::uint8_t previous1[64];  // lane j <- lane j - 1, lane 0 <- the carry's lane 63
  alignas(64) std::uint8_t previous2[64];  // lane j <- lane j - 2
  alignas(64) std::uint8_t next1[64];      // lane j <- lane j + 1
  alignas(64) std::uint8_t next2[64];      // lane j <- lane j + 2
  alignas(64) std::uint8_t spread[64];     // lane 4j + k <- lane j of the first of two vectors
                                           // for k = 0, 2, of the second for k = 1, 3
  alignas(64) std::uint8_t repeat[64];     // lane 4j + k <- lane j
  alignas(64) std::uint8_t position[64];   // lane 4j + k: k
};
inline constexpr SpreadIndexes kSpreadIndexes = [] {
  SpreadIndexes x{};
  for (int j = 0; j < 64; ++j) {
    x.previous1[j] = static_cast<std::uint8_t>(j >= 1 ? j - 1 : 127);
    x.previous2[j] = static_cast<std::uint8_t>(j >= 2 ? j - 2 : 126 + j);
    x.next1[j] = static_cast<std::uint8_t>((j + 1) & 63);
    x.next2[j] = static_cast<std::uint8_t>((j + 2) & 63);
    x.spread[j] = static_cast<std::uint8_t>(j / 4 + (j % 2 == 1 ? 64 : 0));
    x.repeat[j] = static_cast<std::uint8_t>(j / 4);
    x.position[j] = static_cast<std::uint8_t>(j % 4);
  }
  return x;
}();

}  // namespace hyconv::simd::avx512

#endif
