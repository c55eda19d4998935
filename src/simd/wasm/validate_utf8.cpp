// The check of UTF-8, 64 bytes a block (four vectors of sixteen), for text of characters of one
// to three bytes whose leads are among `leads` (bit k for the lead 0xC0 + k): each block's
// continuation bytes must be exactly those its leads call for, each lead among `leads`, and the
// second byte after E0 (no overlong form) and ED (no surrogate) in range. The lanes' classes are
// gathered into 64-bit masks by bitmask (a signed comparison picks out the continuation bytes and
// the leads of three); where a block fails, the masks give how far it was read.
#include "simd/utf8_blocks.hpp"
#include "simd/wasm/wasm.hpp"

#if HYCONV_SIMD_WASM

namespace hyconv::simd::wasm {

std::size_t validateUtf8(const unsigned char* p, std::size_t n, std::uint64_t leads) {
  // A lead's low six bits: bits 3-5 pick a byte of `leads`, bits 0-2 a bit of it.
  const v128_t leadBytes = wasm_i64x2_splat(static_cast<std::int64_t>(leads));
  const v128_t bitOf = wasm_i8x16_const(1, 2, 4, 8, 16, 32, 64, -128, 1, 2, 4, 8, 16, 32, 64, -128);
  const v128_t seven = splat(7);
  std::size_t read = 0;
  Utf8Carry carry;                    // what the block before leaves this one
  v128_t last = wasm_i8x16_splat(0);  // the block before's last sixteen bytes
  for (; n - read >= 64; read += 64) {
    const v128_t v[4] = {load(p + read), load(p + read + 16), load(p + read + 32),
                         load(p + read + 48)};
    if (carry.due == 0 &&
        mask16(wasm_v128_or(wasm_v128_or(v[0], v[1]), wasm_v128_or(v[2], v[3]))) == 0) {
      carry.unfinished = 0;
      last = v[3];
      continue;
    }
    // Signed: 0x80..0xBF are below -64, 0xE0..0xFF (and ASCII) above -33.
    v128_t cont[4], lead3[4];
    for (int i = 0; i < 4; ++i) {
      cont[i] = wasm_i8x16_lt(v[i], wasm_i8x16_splat(-64));
      lead3[i] = wasm_i8x16_gt(v[i], wasm_i8x16_splat(-33));
    }
    const std::uint64_t high = mask64(v[0], v[1], v[2], v[3]);
    const std::uint64_t contBits = mask64(cont);
    const std::uint64_t leadBits = high & ~contBits, lead3Bits = mask64(lead3) & high;
    // A lead not accepted (each lane's bit of `leads`, kept for the leads); the byte after E0
    // below A0, after ED above 9F, where the block or the one before holds a lead of three.
    v128_t unaccepted[4];
    for (int i = 0; i < 4; ++i) {
      const v128_t byteOfLeads =
          wasm_i8x16_swizzle(leadBytes, wasm_v128_and(wasm_u16x8_shr(v[i], 3), seven));
      unaccepted[i] = wasm_i8x16_eq(
          wasm_v128_and(byteOfLeads, wasm_i8x16_swizzle(bitOf, wasm_v128_and(v[i], seven))),
          wasm_i8x16_splat(0));
    }
    std::uint64_t bad = (contBits ^ ((leadBits << 1) | (lead3Bits << 2) | carry.due)) |
                        (mask64(unaccepted) & leadBits);
    if ((lead3Bits | carry.inThree) != 0) {
      v128_t wrong[4];
      for (int i = 0; i < 4; ++i) {
        const v128_t previous = before<1>(i == 0 ? last : v[i - 1], v[i]);
        wrong[i] = wasm_v128_or(wasm_v128_and(wasm_i8x16_eq(previous, splat(0xE0)),
                                              wasm_u8x16_lt(v[i], splat(0xA0))),
                                wasm_v128_and(wasm_i8x16_eq(previous, splat(0xED)),
                                              wasm_u8x16_gt(v[i], splat(0x9F))));
      }
      bad |= mask64(wrong);
    }
    if (bad != 0) return readBeforeBad(p, read, bad, leadBits, carry);
    carry.after(leadBits, lead3Bits);
    last = v[3];
  }
  return read - carry.unfinished;
}

}  // namespace hyconv::simd::wasm

#endif
