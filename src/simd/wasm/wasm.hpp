// The SIMD128 tier (WebAssembly's fixed-width SIMD, built with -msimd128): 16-byte vectors,
// byte shuffles of one vector (i8x16.swizzle, whose lanes out of range read 0) and a lane mask
// in one instruction (bitmask). A look-up in a table of more than sixteen bytes is one swizzle a
// sixteen-byte row, each reading only the lanes that fall in its row. A kernel this tier does not
// have is an empty slot (nullptr): its callers' portable loops do the work.
//
// This tier has the kernels that pay in WebAssembly (measured under V8 against the portable
// loops): the check of UTF-8 and the reverse transliterations. ArmSCII-8 <-> UTF-8 looks each
// byte up in tables of 256 bytes, sixteen swizzles a vector a table, and ran at half the speed
// of the portable loops' one load a byte; the romanisations read five such tables. UTF-16 ->
// UTF-8 (the runs of the word schemes' byte path) ran no faster than the portable loop.
// The helpers the kernels share are here too: a byte in every lane, the masks of 16 and 64
// lanes, the bytes before a vector's lanes, and look-ups in tables of up to 128 bytes.
#pragma once

#include "simd/kernels.hpp"

#if defined(__wasm_simd128__)
#define HYCONV_SIMD_WASM 1
#include <wasm_simd128.h>

#include <cstdint>
#include <cstring>

namespace hyconv::simd::wasm {

// The kernels of this tier, or nullptr where it has none (the slots of simd::Kernels).
std::size_t validateUtf8(const unsigned char* p, std::size_t n, std::uint64_t leads);
Step reverseUtf8(const unsigned char* d, std::size_t size, std::size_t p, std::size_t end,
                 char* w, const ReverseTables& t, const ReverseMemos& memos);

inline v128_t splat(unsigned char b) { return wasm_i8x16_splat(static_cast<std::int8_t>(b)); }
inline v128_t load(const void* p) { return wasm_v128_load(p); }

// The lanes of one vector (of 0 or 0xFF each, or any byte: its high bit) as 16 bits.
inline unsigned mask16(v128_t a) { return wasm_i8x16_bitmask(a); }

// The lanes of four vectors as 64 bits, lane i of `a` bit i, of `b` bit 16 + i, and so on.
inline std::uint64_t mask64(v128_t a, v128_t b, v128_t c, v128_t d) {
  return std::uint64_t{mask16(a)} | std::uint64_t{mask16(b)} << 16 |
         std::uint64_t{mask16(c)} << 32 | std::uint64_t{mask16(d)} << 48;
}
inline std::uint64_t mask64(const v128_t (&v)[4]) { return mask64(v[0], v[1], v[2], v[3]); }

// Lanes `a` before `b`, shifted by `k`: the last 16 - k lanes of `a`, then the first k of `b`
// (lane i reads the byte 16 - k before lane i of `b`).
template <int k>
inline v128_t before(v128_t a, v128_t b) {
  return wasm_i8x16_shuffle(a, b, 16 - k, 17 - k, 18 - k, 19 - k, 20 - k, 21 - k, 22 - k,
                            23 - k, 24 - k, 25 - k, 26 - k, 27 - k, 28 - k, 29 - k, 30 - k,
                            31 - k);
}

// A table of 16 * kRows bytes, loaded once; a lane at or past its end reads 0.
template <int kRows>
struct Table {
  v128_t rows[kRows];
  explicit Table(const std::uint8_t* table) {
    for (int k = 0; k < kRows; ++k) rows[k] = load(table + 16 * k);
  }
  // Each lane of `v` looked up: row k's swizzle reads only the lanes from 16k to 16k + 15
  // (the others, less 16k, wrap to 16 or more and read 0).
  v128_t operator()(v128_t v) const {
    v128_t r = wasm_i8x16_swizzle(rows[0], v);
    for (int k = 1; k < kRows; ++k)
      r = wasm_v128_or(r, wasm_i8x16_swizzle(rows[k], wasm_i8x16_sub(v, splat(16 * k))));
    return r;
  }
};

}  // namespace hyconv::simd::wasm

#endif
