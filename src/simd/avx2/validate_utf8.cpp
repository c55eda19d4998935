// The check of UTF-8, 64 bytes a block (two vectors of 32), for text of characters of one to
// three bytes whose leads are among `leads` (bit k for the lead 0xC0 + k): each block's
// continuation bytes must be exactly those its leads call for, each lead among `leads`, and the
// second byte after E0 (no overlong form) and ED (no surrogate) in range. The lanes are checked
// as vectors and gathered into 64-bit masks (movemask); where a block fails, the masks give how
// far it was read.
#include "simd/avx2/avx2.hpp"
#include "simd/utf8_blocks.hpp"

#if HYCONV_SIMD_AVX2

namespace hyconv::simd::avx2 {
namespace {

HYCONV_AVX2 inline __m256i splat(unsigned char b) { return _mm256_set1_epi8(static_cast<char>(b)); }

// Lane j <- lane j - 1; lane 0 <- lane 31 of `before`.
HYCONV_AVX2 inline __m256i previous1(__m256i x, __m256i before) {
  return _mm256_alignr_epi8(x, _mm256_permute2x128_si256(before, x, 0x21), 15);
}

// The top bit of each lane of a block's two halves, as 64 bits.
HYCONV_AVX2 inline std::uint64_t maskOf(__m256i low, __m256i high) {
  return std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(low))} |
         std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(high))} << 32;
}

// Bit 7 - `bit` of each lane of the two halves, as 64 bits.
template <int bit>
HYCONV_AVX2 inline std::uint64_t bitOf(__m256i low, __m256i high) {
  return maskOf(_mm256_slli_epi16(low, bit), _mm256_slli_epi16(high, bit));
}

// 0xFF in the lanes of 0xC0 and up whose lead is not accepted: `leadBytes` holds the 64 bits of
// `leads` in every eight lanes, and lead b has bit b & 7 of byte (b >> 3) & 7.
HYCONV_AVX2 inline __m256i refused(__m256i v, __m256i leadBytes) {
  const __m256i seven = _mm256_set1_epi8(7);
  const __m256i bits = _mm256_set1_epi64x(static_cast<long long>(0x8040201008040201u));
  const __m256i byte =
      _mm256_shuffle_epi8(leadBytes, _mm256_and_si256(_mm256_srli_epi16(v, 3), seven));
  const __m256i bit = _mm256_shuffle_epi8(bits, _mm256_and_si256(v, seven));
  return _mm256_cmpeq_epi8(_mm256_and_si256(byte, bit), _mm256_setzero_si256());
}

// Every lead of a character below U+10000 (C2 to EF): the leads refused are then C0, C1 and those
// from F0, found by two compares rather than looked up.
constexpr std::uint64_t kEveryLead = ((std::uint64_t{1} << 48) - 1) & ~std::uint64_t{3};

HYCONV_AVX2 inline __m256i refusedOfEvery(__m256i v) {
  // Above -17 as signed bytes: from F0 (or ASCII); below -62: up to C1 (or a continuation byte).
  return _mm256_or_si256(_mm256_cmpgt_epi8(v, _mm256_set1_epi8(static_cast<char>(0xEF))),
                         _mm256_cmpgt_epi8(_mm256_set1_epi8(static_cast<char>(0xC2)), v));
}

// Where there is no byte from E0: 0xFF at the leads (from C0: above -65 as signed bytes, and
// negative).
HYCONV_AVX2 inline __m256i twoByteLeads(__m256i v) {
  return _mm256_andnot_si256(_mm256_cmpgt_epi8(v, splat(0xFF)), _mm256_cmpgt_epi8(v, splat(0xBF)));
}

// 0xFF where a continuation byte (below -64) is not due (`due`: after a lead) or due and missing,
// and at the leads C0 and C1.
HYCONV_AVX2 inline __m256i badOf(__m256i v, __m256i lead, __m256i due) {
  return _mm256_or_si256(_mm256_xor_si256(_mm256_cmpgt_epi8(splat(0xC0), v), due),
                         _mm256_and_si256(lead, _mm256_cmpgt_epi8(splat(0xC2), v)));
}

template <bool kEvery>
HYCONV_AVX2 std::size_t validateBlocks(const unsigned char* p, std::size_t n,
                                       std::uint64_t leads) {
  const __m256i leadBytes = _mm256_set1_epi64x(static_cast<long long>(leads));
  const __m256i e0Byte = _mm256_set1_epi8(static_cast<char>(0xE0));
  const __m256i edByte = _mm256_set1_epi8(static_cast<char>(0xED));
  std::size_t read = 0;
  Utf8Carry carry;  // what the block before leaves this one
  std::uint64_t afterE0 = 0, afterED = 0;  // lane 0 follows an E0 or an ED
  for (; n - read >= 64; read += 64) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + read));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + read + 32));
    const std::uint64_t high = maskOf(a, b);
    if (!high && !carry.due) {
      carry.unfinished = 0;
      afterE0 = afterED = 0;
      continue;
    }
    if (kEvery && !carry.inThree) {
      // A block of characters of one and two bytes (none from E0), after one of them: each
      // continuation byte must follow a lead, and no lead be C0 or C1; checked as vectors.
      const __m256i over = _mm256_or_si256(_mm256_subs_epu8(a, splat(0xDF)),
                                           _mm256_subs_epu8(b, splat(0xDF)));
      if (_mm256_testz_si256(over, over) != 0) {
        const __m256i leadA = twoByteLeads(a), leadB = twoByteLeads(b);
        const __m256i before = _mm256_set1_epi8(static_cast<char>(carry.due != 0 ? 0xFF : 0));
        const __m256i badV = _mm256_or_si256(badOf(a, leadA, previous1(leadA, before)),
                                             badOf(b, leadB, previous1(leadB, leadA)));
        if (_mm256_testz_si256(badV, badV) != 0) {
          const std::uint64_t last = static_cast<std::uint32_t>(_mm256_movemask_epi8(leadB)) >> 31;
          carry.due = last;
          carry.unfinished = last;
          continue;
        }
      }
    }
    // Bits 6 and 5: a lead has both top bits, a lead of three bytes (or more) the third too; a
    // continuation byte from A0 up has bit 5.
    const std::uint64_t bit5 = bitOf<2>(a, b);
    const std::uint64_t lead = high & bitOf<1>(a, b);
    const std::uint64_t lead3 = lead & bit5;
    const std::uint64_t cont = high & ~lead;
    std::uint64_t bad = (cont ^ ((lead << 1) | (lead3 << 2) | carry.due)) |
                        (lead & (kEvery ? maskOf(refusedOfEvery(a), refusedOfEvery(b))
                                        : maskOf(refused(a, leadBytes), refused(b, leadBytes))));
    std::uint64_t e0 = 0, ed = 0;
    if ((lead3 | afterE0 | afterED) != 0) {  // the second bytes after E0 and ED
      e0 = maskOf(_mm256_cmpeq_epi8(a, e0Byte), _mm256_cmpeq_epi8(b, e0Byte));
      ed = maskOf(_mm256_cmpeq_epi8(a, edByte), _mm256_cmpeq_epi8(b, edByte));
      // Those lanes are due continuation bytes (a lane that is not one is bad already): below A0
      // after E0, above 9F after ED, is bad.
      bad |= (((e0 << 1) | afterE0) & ~bit5) | (((ed << 1) | afterED) & bit5);
    }
    if (bad != 0) {
      return readBeforeBad(p, read, bad, lead, carry);
    }
    carry.after(lead, lead3);
    afterE0 = e0 >> 63;
    afterED = ed >> 63;
  }
  return read - carry.unfinished;
}

}  // namespace

HYCONV_AVX2 std::size_t validateUtf8(const unsigned char* p, std::size_t n, std::uint64_t leads) {
  return leads == kEveryLead ? validateBlocks<true>(p, n, leads)
                             : validateBlocks<false>(p, n, leads);
}

}  // namespace hyconv::simd::avx2

#endif
