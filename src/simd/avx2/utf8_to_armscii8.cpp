// UTF-8 -> ArmSCII-8, while the text holds only well-formed characters of one to three bytes
// that write one byte or none (left out, counted): ASCII, the two-byte rows of the tables,
// U+2026, and the characters of two and three bytes that have no code. Text of one- and
// two-byte characters goes a lane a character: the last byte of each is gathered to the front
// with its row, eight lanes at a time by shuffle tables (as simdutf packs its output), and 32
// characters are looked up at once. Blocks that hold characters of three bytes go a lane a byte,
// 32 bytes at a time, and are packed after the look-up. The tables are looked up sixteen entries
// at a time (vpshufb).
#include "simd/avx2/blocks.hpp"
#include "simd/utf8_blocks.hpp"
#include "simd/compaction.hpp"

#if HYCONV_SIMD_AVX2

#include <array>
#include <cstring>

namespace hyconv::simd::avx2 {
namespace {

#define HYCONV_AVX2_INLINE HYCONV_AVX2 inline __attribute__((always_inline))
#define HYCONV_AVX2_INLINE_LAMBDA HYCONV_AVX2 __attribute__((always_inline))

// Eight lanes, those of the mask kept, in order; the rest read 0x80 (0). `kKeepHigh` takes the
// same lanes of the upper eight of sixteen.
alignas(64) constexpr auto kKeepLow = compaction::keepLanes<0x80>();
alignas(64) constexpr auto kKeepHigh = compaction::keepLanes<0x80, 8>();

// 16r to 16r + 15, in each half.
HYCONV_AVX2 inline __m256i indexesOf(int r) {
  return _mm256_add_epi8(_mm256_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0,
                                          1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15),
                         _mm256_set1_epi8(static_cast<char>(16 * r)));
}

HYCONV_AVX2 inline unsigned maskOf(__m256i v) {
  return static_cast<unsigned>(_mm256_movemask_epi8(v));
}

// A table of 128 entries as steps of sixteen: a lane from 0 to 127 takes step r where it is 16r
// or more, and the steps it takes give its entry (step r holds row r less, by xor, row r - 1).
// Only the steps that hold an entry other than 0 are kept, and taken without a branch each.
struct Steps128 {
  __m256i step[8];
  __m256i start[8];  // 16r, for each step kept
  int count = 0;

  // The steps of `table`, held less (xor) each entry's own index where `identity`.
  HYCONV_AVX2 void prepare(const std::uint8_t* table, bool identity) {
    __m256i before = _mm256_setzero_si256();
    for (int r = 0; r < 8; ++r) {
      __m256i row = rowOf(table + 16 * r);
      if (identity) row = _mm256_xor_si256(row, indexesOf(r));
      const __m256i step = _mm256_xor_si256(row, before);
      if (!_mm256_testz_si256(step, step)) {
        this->step[count] = step;
        start[count++] = _mm256_set1_epi8(static_cast<char>(16 * r));
      }
      before = row;
    }
  }

  HYCONV_AVX2 __m256i take(int k, __m256i index) const {
    return _mm256_shuffle_epi8(step[k], _mm256_subs_epi8(index, start[k]));
  }

  // Each lane of `index` from 0 to 127 looked up (the others read 0).
  HYCONV_AVX2 __m256i operator()(__m256i index) const {
    __m256i found = _mm256_setzero_si256();
    switch (count) {
      case 8:
        found = _mm256_xor_si256(found, take(7, index));
        [[fallthrough]];
      case 7:
        found = _mm256_xor_si256(found, take(6, index));
        [[fallthrough]];
      case 6:
        found = _mm256_xor_si256(found, take(5, index));
        [[fallthrough]];
      case 5:
        found = _mm256_xor_si256(found, take(4, index));
        [[fallthrough]];
      case 4:
        found = _mm256_xor_si256(found, take(3, index));
        [[fallthrough]];
      case 3:
        found = _mm256_xor_si256(found, take(2, index));
        [[fallthrough]];
      case 2:
        found = _mm256_xor_si256(found, take(1, index));
        [[fallthrough]];
      case 1:
        found = _mm256_xor_si256(found, take(0, index));
        [[fallthrough]];
      default:
        break;
    }
    return found;
  }
};

// The ASCII characters that do not write themselves (or write no byte), one bit each: byte
// b >> 3, bit b & 7, in each half of the vector.
HYCONV_AVX2 inline __m256i othersOf(const std::uint8_t* ascii) {
  std::uint64_t bits[2] = {0, 0};
  for (int r = 0; r < 8; ++r) {
    const __m256i row = rowOf(ascii + 16 * r);
    const unsigned same = maskOf(_mm256_andnot_si256(_mm256_cmpeq_epi8(row, _mm256_setzero_si256()),
                                                     _mm256_cmpeq_epi8(row, indexesOf(r))));
    bits[r / 4] |= std::uint64_t{~same & 0xFFFFu} << (16 * (r % 4));
  }
  return _mm256_setr_epi64x(static_cast<long long>(bits[0]), static_cast<long long>(bits[1]),
                            static_cast<long long>(bits[0]), static_cast<long long>(bits[1]));
}

// 0 in the lanes of `v` that are not ASCII or not marked in `others`.
HYCONV_AVX2 inline __m256i markedIn(__m256i others, __m256i v) {
  const __m256i bit = _mm256_setr_epi8(1, 2, 4, 8, 16, 32, 64, -128, 1, 2, 4, 8, 16, 32, 64, -128,
                                       1, 2, 4, 8, 16, 32, 64, -128, 1, 2, 4, 8, 16, 32, 64, -128);
  const __m256i byte =
      _mm256_shuffle_epi8(others, _mm256_and_si256(_mm256_srli_epi16(v, 3), splat(0x0F)));
  return _mm256_and_si256(byte, _mm256_shuffle_epi8(bit, v));
}

// Lane i takes lane i - k of the 64 bytes `before` then `v`.
template <int k>
HYCONV_AVX2 inline __m256i previous(__m256i v, __m256i before) {
  return _mm256_alignr_epi8(v, _mm256_permute2x128_si256(before, v, 0x21), 16 - k);
}

// The shuffle that packs the lanes `low` marks of the lower eight of sixteen, and those `high`
// marks of the upper eight, each eight apart.
HYCONV_AVX2 inline __m128i keepShuffle(unsigned low, unsigned high) {
  return _mm_unpacklo_epi64(
      _mm_loadl_epi64(reinterpret_cast<const __m128i*>(kKeepLow[low].data())),
      _mm_loadl_epi64(reinterpret_cast<const __m128i*>(kKeepHigh[high].data())));
}

// Writes the lanes of `bytes` that `keep` marks, in order; writes 32 bytes at most.
HYCONV_AVX2 inline char* pack(__m256i bytes, unsigned keep, char* out) {
  const unsigned m0 = keep & 0xFF, m1 = keep >> 8 & 0xFF, m2 = keep >> 16 & 0xFF, m3 = keep >> 24;
  const __m256i shuffle =
      _mm256_inserti128_si256(_mm256_castsi128_si256(keepShuffle(m0, m1)), keepShuffle(m2, m3), 1);
  const __m256i packed = _mm256_shuffle_epi8(bytes, shuffle);
  const __m128i low = _mm256_castsi256_si128(packed), high = _mm256_extracti128_si256(packed, 1);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out), low);
  out += _mm_popcnt_u32(m0);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_unpackhi_epi64(low, low));
  out += _mm_popcnt_u32(m1);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out), high);
  out += _mm_popcnt_u32(m2);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_unpackhi_epi64(high, high));
  return out + _mm_popcnt_u32(m3);
}

// What one call looks up, from Utf8ArmSCII8Tables.
struct Prepared {
  Steps128 ascii;  // what ASCII writes, less the byte itself
  __m256i others;  // which ASCII does not write itself
  // A two-byte lead (0xc0 + k) as one byte, for the blocks of bytes: its row times 64, and 1 where
  // it has one; `leadsHigh` holds the upper sixteen leads (k from 16), less (xor) the lower.
  __m256i leadsLow, leadsHigh;
  // The same for the blocks of characters: the row times 64, less (xor) 0x80, which turns a last
  // byte into its index in `two`; 1 where the lead has no row (C0 and C1 among them).
  __m256i rowsLow, rowsHigh;
  Steps128 two[2];  // the rows of two bytes, by row * 64 + the last byte's low six bits
  __m256i ellipsisByte;
};

HYCONV_AVX2 void prepare(Prepared& x, const Utf8ArmSCII8Tables& t) {
  x.ascii.prepare(t.ascii, true);
  x.others = othersOf(t.ascii);
  alignas(32) std::uint8_t leads[32], rows[32];
  for (int k = 0; k < 32; ++k) {
    const bool ok = t.leadOk[k] != 0;
    leads[k] = static_cast<std::uint8_t>((t.leadRow[k] & 0xC0) | (ok ? 1 : 0));
    rows[k] = ok && k >= 2 ? static_cast<std::uint8_t>((t.leadRow[k] & 0xC0) ^ 0x80) : 1;
  }
  x.leadsLow = rowOf(leads);
  x.leadsHigh = _mm256_xor_si256(rowOf(leads + 16), x.leadsLow);
  x.rowsLow = rowOf(rows);
  x.rowsHigh = _mm256_xor_si256(rowOf(rows + 16), x.rowsLow);
  x.two[0].prepare(t.two, false);
  x.two[1].prepare(t.two + 128, false);
  x.ellipsisByte = splat(t.ellipsis);
}

// A lane a byte: blocks of 32 bytes from `read` (the start of a character), the first always and
// the next while they are well formed and hold characters of three bytes (or end one). Returns
// whether the blocks of characters may go on from where it leaves `read` (the start of a
// character): false where it stopped at a block it does not read, or at the end. Kept out of
// line, so that the blocks of characters keep their registers.
__attribute__((noinline)) HYCONV_AVX2 bool byteBlocks(const unsigned char* p, std::size_t n,
                                                      std::size_t& read, char*& out,
                                                      std::size_t& leftOut, const Prepared& x) {
  const __m256i low5 = splat(0x1F), low6 = splat(0x3F), top = splat(0x80);
  const __m256i others = x.others, leadsLow = x.leadsLow, leadsHigh = x.leadsHigh;
  __m256i last = _mm256_setzero_si256();
  BlockCarry<32> carry;  // what the block before leaves this one
  bool first = true;
  // Every block is read whole: a character cut by the block's end is written (or counted) at its
  // last byte, in the next block, and given back if that block is not read.
  for (; n - read >= 32; read += 32, first = false) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + read));
    const unsigned high = maskOf(v);
    // Bits 6 and 5: a lead has both top bits, a lead of three bytes (or more) the third too.
    const unsigned bit5 = maskOf(_mm256_slli_epi16(v, 2));
    const unsigned lead = high & maskOf(_mm256_slli_epi16(v, 1));
    const unsigned lead3 = lead & bit5;
    const unsigned cont = high & ~lead;
    // Each lead is followed by the continuation bytes it calls for, and no others.
    if (cont != ((lead << 1) | (lead3 << 2) | carry.due)) break;
    const __m256i before = previous<1>(v, last);
    // The last byte of each character of two bytes, and of three.
    __m256i lastOfTwo = _mm256_cmpgt_epi8(splat(0xC0), v);  // the continuation bytes
    unsigned lastOfThree = 0;
    __m256i ellipsis = _mm256_setzero_si256();
    if ((lead3 | carry.inThree) != 0) {
      // Four-byte characters, and leads of none, are not read here.
      if ((lead3 & maskOf(_mm256_slli_epi16(v, 3))) != 0) break;
      const __m256i before2 = previous<2>(v, last);
      // The second byte after E0 (no overlong form: below A0, bit 5 clear) and ED (no
      // surrogate: above 9F, bit 5 set).
      if ((cont & ((maskOf(_mm256_cmpeq_epi8(before, splat(0xE0))) & ~bit5) |
                   (maskOf(_mm256_cmpeq_epi8(before, splat(0xED))) & bit5))) != 0)
        break;
      // After a lead of two bytes (C0 to DF, signed -64 to -33).
      lastOfTwo =
          _mm256_and_si256(lastOfTwo, _mm256_and_si256(_mm256_cmpgt_epi8(before, splat(0xBF)),
                                                       _mm256_cmpgt_epi8(splat(0xE0), before)));
      lastOfThree = cont & maskOf(before2) & maskOf(_mm256_cmpgt_epi8(before2, splat(0xDF)));
      // U+2026 (E2 80 A6) alone of the characters of three bytes has a code.
      ellipsis = _mm256_and_si256(_mm256_cmpeq_epi8(v, splat(0xA6)),
                                  _mm256_and_si256(_mm256_cmpeq_epi8(before, splat(0x80)),
                                                   _mm256_cmpeq_epi8(before2, splat(0xE2))));
    } else if (!first) {
      // No character of three bytes: the blocks of characters go on from here.
      read -= carry.unfinished;
      return true;
    }
    // An ASCII character that writes anything but one byte (and NUL, whose byte is 0) reads 0.
    // Most blocks hold only ASCII that writes itself.
    __m256i fromAscii = v;
    if (const __m256i marked = markedIn(others, v); !_mm256_testz_si256(marked, marked)) {
      fromAscii = _mm256_xor_si256(v, x.ascii(v));
      if ((~high & maskOf(_mm256_cmpeq_epi8(fromAscii, _mm256_setzero_si256()))) != 0) break;
    }
    __m256i bytes = fromAscii;
    unsigned keep = ~high;
    if (cont != 0) {
      // A lead's row and whether it has one; C0 and C1 start only overlong forms.
      const __m256i k = _mm256_and_si256(before, low5);
      const __m256i row =
          _mm256_xor_si256(_mm256_shuffle_epi8(leadsLow, k),
                           _mm256_shuffle_epi8(leadsHigh, _mm256_sub_epi8(k, splat(16))));
      if (!_mm256_testz_si256(
              lastOfTwo, _mm256_cmpeq_epi8(_mm256_and_si256(before, splat(0xFE)), splat(0xC0))))
        break;
      // Two bytes: a lead with no row has no code; a row's 0 is no code either.
      const __m256i inRow =
          _mm256_and_si256(lastOfTwo, _mm256_cmpeq_epi8(_mm256_and_si256(row, splat(1)), splat(1)));
      const __m256i index =
          _mm256_or_si256(_mm256_and_si256(row, splat(0xC0)), _mm256_and_si256(v, low6));
      const unsigned inRowBits = maskOf(inRow), upper = maskOf(index);
      __m256i fromTwo = _mm256_setzero_si256();
      if ((inRowBits & ~upper) != 0) fromTwo = x.two[0](index);
      if ((inRowBits & upper) != 0)
        fromTwo = _mm256_or_si256(fromTwo, x.two[1](_mm256_xor_si256(index, top)));
      const __m256i twoWritten =
          _mm256_andnot_si256(_mm256_cmpeq_epi8(fromTwo, _mm256_setzero_si256()), inRow);
      const unsigned twoWrittenBits = maskOf(twoWritten);
      const unsigned ellipsisBits = maskOf(ellipsis);
      bytes = _mm256_blendv_epi8(_mm256_blendv_epi8(fromAscii, fromTwo, twoWritten),
                                 x.ellipsisByte, ellipsis);
      keep |= twoWrittenBits | ellipsisBits;
      leftOut += static_cast<std::size_t>(
          _mm_popcnt_u32((maskOf(lastOfTwo) & ~twoWrittenBits) | (lastOfThree & ~ellipsisBits)));
    }
    if (keep == 0xFFFFFFFFu) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), bytes);
      out += 32;
    } else {
      out = pack(bytes, keep, out);
    }
    last = v;
    carry.after(lead, lead3);
  }
  read -= carry.unfinished;
  return false;
}

// The constants of the blocks of characters, built once (kept in registers, or reloaded, rather
// than rebuilt in the loop).
struct Constants {
  __m256i zero, top, lowerLeads, upperLeads, low4, bit, spread;
};

// A block of 32 characters gathered: the last byte of each (for ASCII the byte, for two bytes
// the index in `two`), which of them are of two bytes, and which of those have no row.
struct Gathered {
  alignas(32) std::uint8_t chars[64];
  std::uint32_t twoBytes, none;
  unsigned length;  // the bytes of the 32 characters
};

// Gathers the block at `q` (the start of a character), where its 64 bytes hold only
// well-formed characters of one and two bytes (and so 32 of them at least); false where they do
// not, or hold a lead C0 or C1.
HYCONV_AVX2_INLINE bool gather(const unsigned char* q, const Prepared& x, const Constants& c,
                               Gathered& to) {
  const __m256i v[2] = {_mm256_loadu_si256(reinterpret_cast<const __m256i*>(q)),
                        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q + 32))};
  const unsigned high0 = maskOf(v[0]);
  if (high0 == 0) {  // 32 ASCII characters
    _mm256_store_si256(reinterpret_cast<__m256i*>(to.chars), v[0]);
    to.twoBytes = to.none = 0;
    to.length = 32;
    return true;
  }
  const std::uint64_t high = high0 | std::uint64_t{maskOf(v[1])} << 32;
  const std::uint64_t bit6 = maskOf(_mm256_slli_epi16(v[0], 1)) |
                             std::uint64_t{maskOf(_mm256_slli_epi16(v[1], 1))} << 32;
  // No lead of three bytes or more (from E0).
  const __m256i e0 = splat(0xDF);
  const __m256i over = _mm256_or_si256(_mm256_subs_epu8(v[0], e0), _mm256_subs_epu8(v[1], e0));
  if (!_mm256_testz_si256(over, over)) return false;
  const std::uint64_t lead = high & bit6, cont = high & ~bit6;
  // Each lead is followed by its continuation byte, and no other (a lead in the last lane ends
  // its character past the block, which leaves it).
  if (cont != lead << 1) return false;
  // The last byte of each character, eight lanes a byte, and where each eight lanes' gathered
  // bytes go: the count of those before them (read back from memory, a byte each).
  const std::uint64_t endBits = ~lead;
  std::uint64_t count = endBits - (endBits >> 1 & 0x5555555555555555u);
  count = (count & 0x3333333333333333u) + (count >> 2 & 0x3333333333333333u);
  count = (count + (count >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
  const std::uint64_t starts = count * 0x0101010101010100u;
  alignas(8) std::uint8_t ends[8], at[8];
  std::memcpy(ends, &endBits, 8);
  std::memcpy(at, &starts, 8);
  asm("" : "+m"(ends), "+m"(at));
  // By lane: the byte for ASCII; for a continuation byte, its index in `two` (its lead's row
  // in the top two bits), or anything where the lead has no row.
  __m256i g[2];
  std::uint64_t noRow = 0;
  for (int h = 0; h < 2; ++h) {
    const __m256i before =
        h == 0 ? _mm256_alignr_epi8(v[0], _mm256_permute2x128_si256(v[0], v[0], 0x08), 15)
               : previous<1>(v[1], v[0]);
    // The 32 two-byte leads, shifted to 0-31 less 16: all take `rowsLow`, the upper sixteen
    // `rowsHigh` too.
    const __m256i row =
        _mm256_xor_si256(_mm256_shuffle_epi8(x.rowsLow, _mm256_add_epi8(before, c.lowerLeads)),
                         _mm256_shuffle_epi8(x.rowsHigh, _mm256_add_epi8(before, c.upperLeads)));
    g[h] = _mm256_xor_si256(v[h], _mm256_blendv_epi8(c.zero, row, v[h]));
    noRow |= std::uint64_t{maskOf(_mm256_slli_epi16(row, 7))} << (32 * h);
  }
  noRow &= cont;
  // C0 and C1 start only overlong forms: the blocks of bytes stop at them.
  if (noRow != 0) {
    const __m256i fe = splat(0xFE), overlong = splat(0xC0);
    const __m256i bad = _mm256_or_si256(_mm256_cmpeq_epi8(_mm256_and_si256(v[0], fe), overlong),
                                        _mm256_cmpeq_epi8(_mm256_and_si256(v[1], fe), overlong));
    if (!_mm256_testz_si256(bad, bad)) return false;
  }
#pragma GCC unroll 8
  for (int k = 0; k < 8; ++k) {
    const __m128i keep = _mm_loadl_epi64(
        reinterpret_cast<const __m128i*>((k % 2 == 0 ? kKeepLow : kKeepHigh)[ends[k]].data()));
    const __m128i piece =
        k % 4 < 2 ? _mm256_castsi256_si128(g[k / 4]) : _mm256_extracti128_si256(g[k / 4], 1);
    HYCONV_ASSUME(at[k] + 8u <= sizeof to.chars);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(to.chars + at[k]), _mm_shuffle_epi8(piece, keep));
  }
  HYCONV_ASSUME(at[7] + static_cast<unsigned>(__builtin_popcount(ends[7])) >= 32);
  // Of the first 32 characters.
  to.twoBytes = static_cast<std::uint32_t>(_pext_u64(cont, endBits));
  to.none = static_cast<std::uint32_t>(noRow != 0 ? _pext_u64(noRow, endBits) : 0);
  to.length =
      static_cast<unsigned>(_tzcnt_u64(_pdep_u64(std::uint64_t{1} << 31, endBits))) + 1;
  return true;
}

// What the 32 characters gathered write, at `out`; false where one of them is ASCII that the
// blocks of bytes read (it writes no byte, or more than one).
HYCONV_AVX2_INLINE bool write(const Gathered& from, const Prepared& x, const Constants& c,
                              char*& out, std::size_t& dropped) {
  const __m256i chars = _mm256_load_si256(reinterpret_cast<const __m256i*>(from.chars));
  const std::uint32_t twoBytes = from.twoBytes;
  const __m256i twoV = _mm256_cmpeq_epi8(
      _mm256_and_si256(
          _mm256_shuffle_epi8(_mm256_set1_epi32(static_cast<int>(twoBytes)), c.spread), c.bit),
      c.bit);
  const unsigned upper = maskOf(chars);
  __m256i fromTwo = c.zero;
  if ((twoBytes & ~upper) != 0) fromTwo = x.two[0](chars);
  if ((twoBytes & upper) != 0)
    fromTwo = _mm256_or_si256(fromTwo, x.two[1](_mm256_xor_si256(chars, c.top)));
  // ASCII: those that do not write themselves (in bits of `others`: byte b >> 3, bit b & 7).
  __m256i fromAscii = chars;
  const __m256i marked = _mm256_andnot_si256(
      twoV,
      _mm256_and_si256(
          _mm256_shuffle_epi8(x.others, _mm256_and_si256(_mm256_srli_epi16(chars, 3), c.low4)),
          _mm256_shuffle_epi8(c.bit, chars)));
  if (!_mm256_testz_si256(marked, marked)) {
    fromAscii = _mm256_xor_si256(chars, x.ascii(_mm256_andnot_si256(twoV, chars)));
    if ((~twoBytes & maskOf(_mm256_cmpeq_epi8(fromAscii, c.zero))) != 0) return false;
  }
  const __m256i bytes = _mm256_blendv_epi8(fromAscii, fromTwo, twoV);
  // Characters of two bytes with no code (a row's 0, or no row) are left out.
  const unsigned noCode = maskOf(_mm256_cmpeq_epi8(bytes, c.zero)) | from.none;
  if (noCode == 0) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), bytes);
    out += 32;
  } else {
    out = pack(bytes, ~noCode, out);
    dropped += static_cast<std::size_t>(_mm_popcnt_u32(noCode));
  }
  return true;
}

// A lane a character: blocks of 32 characters from `read` (the start of one), while the 64
// bytes from there hold only well-formed characters of one and two bytes (64 bytes hold 32 of
// them at least). The last byte of each character is gathered to the front with its row (eight
// lanes at a time, by shuffle tables), so that a block's rows are looked up once, in one vector,
// and its bytes are written as they stand unless some character is left out. Each block is
// gathered while the one before it is looked up, so that reading what was gathered never waits
// for the writing. Returns at the first block it does not read, with `read` at its start.
HYCONV_AVX2 void charBlocks(const unsigned char* p, std::size_t n, std::size_t& read, char*& out,
                            std::size_t& leftOut, const Prepared& x) {
  Constants c;
  c.zero = _mm256_setzero_si256();
  c.top = opaque(splat(0x80));
  c.lowerLeads = opaque(splat(0x40));
  c.upperLeads = opaque(splat(0x30));
  c.low4 = opaque(splat(0x0F));
  c.bit = opaque(_mm256_set1_epi64x(static_cast<long long>(0x8040201008040201u)));
  c.spread = opaque(_mm256_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2,
                                     2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3));
  Gathered first, second;
  std::size_t at = read, dropped = 0;
  char* o = out;
  // Gathers the block after `now`'s into `then`, and writes `now`'s; false at the last block.
  const auto step = [&](const Gathered& now, Gathered& then) HYCONV_AVX2_INLINE_LAMBDA {
    const std::size_t next = at + now.length;
    const bool more = n - next >= 64 && gather(p + next, x, c, then);
    if (!write(now, x, c, o, dropped)) return false;
    at = next;
    return more;
  };
  if (n - at >= 64 && gather(p + at, x, c, first))
    while (step(first, second) && step(second, first)) {
    }
  read = at;
  out = o;
  leftOut += dropped;
}

}  // namespace

// Blocks of characters while they hold only characters of one and two bytes; blocks of bytes
// where they do not, and for the last 32 to 63 bytes.
HYCONV_AVX2 Step convertUtf8ToArmSCII8(const unsigned char* p, std::size_t n, char* w,
                                       const Utf8ArmSCII8Tables& t) {
  if (n < 32) return {0, w, 0};
  Prepared x;
  prepare(x, t);
  char* out = w;
  std::size_t read = 0, leftOut = 0;
  do charBlocks(p, n, read, out, leftOut, x);
  while (byteBlocks(p, n, read, out, leftOut, x));
  return {read, out, leftOut};
}

}  // namespace hyconv::simd::avx2

#endif
