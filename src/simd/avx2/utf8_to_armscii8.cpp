// UTF-8 -> ArmSCII-8, 32 bytes a block, while every character of a block is of one to three
// bytes, well formed, and writes one byte or none (left out, counted): ASCII, the two-byte rows
// of the tables, U+2026, and the characters of two and three bytes that have no code. The
// tables are looked up sixteen entries at a time (vpshufb); the bytes written are packed eight
// lanes at a time by a shuffle chosen by which of them are kept.
#include "simd/avx2/avx2.hpp"
#include "simd/utf8_blocks.hpp"
#include "simd/compaction.hpp"

#if HYCONV_SIMD_AVX2

#include <array>

namespace hyconv::simd::avx2 {
namespace {

// Eight lanes, those of the mask kept, in order; the rest read 0x80 (0). `kKeepHigh` takes the
// same lanes of the upper eight of sixteen.
alignas(64) constexpr auto kKeepLow = compaction::keepLanes<0x80>();
alignas(64) constexpr auto kKeepHigh = compaction::keepLanes<0x80, 8>();

HYCONV_AVX2 inline __m256i splat(unsigned char b) { return _mm256_set1_epi8(static_cast<char>(b)); }

HYCONV_AVX2 inline __m256i rowOf(const std::uint8_t* table) {
  return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(table)));
}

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

}  // namespace

HYCONV_AVX2 Step convertUtf8ToArmSCII8(const unsigned char* p, std::size_t n, char* w,
                                       const Utf8ArmSCII8Tables& t) {
  if (n < 32) return {0, w, 0};
  // What ASCII writes, less the byte itself (0 for most of it), and which ASCII does not write
  // itself.
  Steps128 ascii;
  ascii.prepare(t.ascii, true);
  const __m256i others = othersOf(t.ascii);
  // A two-byte lead (C0 + k) as one byte: its row times 64, and 1 where it has one.
  alignas(32) std::uint8_t leads[32];
  for (int k = 0; k < 32; ++k)
    leads[k] = static_cast<std::uint8_t>((t.leadRow[k] & 0xC0) | (t.leadOk[k] != 0 ? 1 : 0));
  const __m256i leadsLow = rowOf(leads), leadsHigh = _mm256_xor_si256(rowOf(leads + 16), leadsLow);
  // The rows of two bytes, by row * 64 + the last byte's low six bits, in two halves of 128.
  Steps128 two[2];
  two[0].prepare(t.two, false);
  two[1].prepare(t.two + 128, false);

  const __m256i low5 = splat(0x1F), low6 = splat(0x3F), top = splat(0x80);
  const __m256i ellipsisByte = splat(t.ellipsis);
  char* out = w;
  std::size_t read = 0, leftOut = 0;
  __m256i last = _mm256_setzero_si256();
  BlockCarry<32> carry;  // what the block before leaves this one
  // Every block is read whole: a character cut by the block's end is written (or counted) at its
  // last byte, in the next block, and given back if that block is not read.
  for (; n - read >= 32; read += 32) {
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
    // The last byte of each character of two bytes, and of three. Most blocks (Armenian, Latin)
    // hold no character of three bytes, and skip what only those need.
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
    }
    // An ASCII character that writes anything but one byte (and NUL, whose byte is 0) reads 0.
    // Most blocks hold only ASCII that writes itself.
    __m256i fromAscii = v;
    if (const __m256i marked = markedIn(others, v); !_mm256_testz_si256(marked, marked)) {
      fromAscii = _mm256_xor_si256(v, ascii(v));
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
      if ((inRowBits & ~upper) != 0) fromTwo = two[0](index);
      if ((inRowBits & upper) != 0)
        fromTwo = _mm256_or_si256(fromTwo, two[1](_mm256_xor_si256(index, top)));
      const __m256i twoWritten =
          _mm256_andnot_si256(_mm256_cmpeq_epi8(fromTwo, _mm256_setzero_si256()), inRow);
      const unsigned twoWrittenBits = maskOf(twoWritten);
      const unsigned ellipsisBits = maskOf(ellipsis);
      bytes = _mm256_blendv_epi8(_mm256_blendv_epi8(fromAscii, fromTwo, twoWritten), ellipsisByte,
                                 ellipsis);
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
  return {read - carry.unfinished, out, leftOut};
}

}  // namespace hyconv::simd::avx2

#endif
