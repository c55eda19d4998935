// UTF-8 -> a romanisation, 64 bytes a block (two vectors of 32), from tables compiled from the
// scheme's rule list. The block stays in byte order: each character's lane is its first byte.
// What every character is (its class, and for a context letter its number) comes from one
// look-up of 256 bytes; a context letter's key from the classes of the two characters on either
// side of it, found by moving the classes over each character's further bytes; and what each
// character writes is a word of eight bytes (its bytes and their count), written by a loop over
// the characters from a table of words built when the kernel is called (the plain outputs, the
// context letters' by key, the characters copied).
#include "simd/avx2/blocks.hpp"

#if HYCONV_SIMD_AVX2

namespace hyconv::simd::avx2 {
namespace {

// The tables of one call, from RomanUtf8Tables. A character's entry: its index (below 256), 256 +
// its key for a context letter, 512 + its lane for a character copied.
struct RomanTables {
  static constexpr int kContext = 256, kCopied = 512;
  // What an entry writes: its bytes (bits 0-31, the first lowest) and their count (from bit 32).
  alignas(32) std::uint64_t entries[kCopied + 64];
  // By index: the class (bits 0-2); for a context letter 8 and its number << 4.
  ChainedRows<16> kind;
  ChainedRows<4> digit[4];  // the four places' digits, by letter << 3 | class
  alignas(16) std::uint8_t base[16];
  unsigned places;  // bit k where a letter's digit in place k is ever nonzero
};

HYCONV_AVX2 void prepare(RomanTables& x, const RomanUtf8Tables& t) {
  alignas(32) std::uint8_t kind[256];
  const __m256i seven = splat(7);
  for (int i = 0; i < 256; i += 32) {
    const auto at = [i](const std::uint8_t* table) HYCONV_AVX2 {
      return _mm256_load_si256(reinterpret_cast<const __m256i*>(table + i));
    };
    const __m256i lengthClass = at(t.lengthClass);
    const __m256i letter = _mm256_slli_epi16(_mm256_and_si256(at(t.out[0]), seven), 4);
    const __m256i context = _mm256_cmpgt_epi8(_mm256_setzero_si256(), lengthClass);
    const __m256i cls = _mm256_and_si256(_mm256_srli_epi16(lengthClass, 3), seven);
    _mm256_store_si256(
        reinterpret_cast<__m256i*>(kind + i),
        _mm256_or_si256(cls, _mm256_and_si256(context, _mm256_or_si256(letter, splat(8)))));
    storeEntries(x.entries + i, at(t.out[0]), at(t.out[1]), at(t.out[2]), at(t.out[3]),
                 _mm256_and_si256(lengthClass, seven));
    storeEntries(x.entries + RomanTables::kContext + i, at(t.contextOut[0]), at(t.contextOut[1]),
                 at(t.contextOut[2]), at(t.contextOut[3]), at(t.contextLength));
  }
  x.kind.prepare(kind);
  x.places = 0;
  for (int k = 0; k < 4; ++k) {
    x.digit[k].prepare(t.digit[k]);
    __m256i any = _mm256_setzero_si256();
    for (int i = 0; i < 64; i += 32)
      any = _mm256_or_si256(
          any, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(t.digit[k] + i)));
    if (_mm256_testz_si256(any, any) == 0) x.places |= 1u << k;
  }
  std::memcpy(x.base, t.base, 16);
}

// Where every lane of a continuation byte takes the value of the lane before it (lane 0 that of
// lane 31 of `before`): each lane then holds what its character's first byte held (`twice` where
// a character has three bytes). `before` is the vector before this one, already moved so.
HYCONV_AVX2 inline __m256i forward(__m256i x, __m256i before, __m256i continuation, bool twice) {
  const __m256i once = _mm256_blendv_epi8(x, previous1(x, before), continuation);
  return twice ? _mm256_blendv_epi8(x, previous1(once, before), continuation) : once;
}

// The other way: each lane whose next lane continues its character takes that lane's value, so
// that a first byte holds what its character's last byte held; `after` is the vector after this
// one, already moved so.
HYCONV_AVX2 inline __m256i backward(__m256i x, __m256i after, __m256i continued, bool twice) {
  const __m256i once = _mm256_blendv_epi8(x, next1(x, after), continued);
  return twice ? _mm256_blendv_epi8(x, next1(once, after), continued) : once;
}

// The constants, built once (kept from being folded into each use and rebuilt in the loop).
struct Constants {
  __m256i seven, eight, two, low6, minus64, minus65, minus33, lastLow, lead4, lead5, lead6;
  __m256i fromLetters, copyClass, lane, fourBytes;
};

// One half of a block: 32 bytes from `q`, lanes from `first` of the block's 64.
struct Half {
  __m256i kind;  // by lane: the class, and for a context letter 8 and its number << 4
  __m256i entryLow, entryHigh, cls, continuation;
  std::uint32_t starts, lead3;
};

HYCONV_AVX2 inline Half classify(const unsigned char* q, int first, RomanTables& x,
                                 const Constants& c) {
  Half h;
  const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q));
  const __m256i next = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q + 1));
  // Continuation bytes are those from 0x80 to 0xBF, below -64 as signed bytes.
  h.continuation = _mm256_cmpgt_epi8(c.minus64, v);
  h.starts = ~static_cast<std::uint32_t>(_mm256_movemask_epi8(h.continuation));
  const __m256i leadV = _mm256_cmpgt_epi8(v, c.minus65);  // or ASCII
  const __m256i lead3V = _mm256_cmpgt_epi8(v, c.minus33);
  const auto high = static_cast<std::uint32_t>(_mm256_movemask_epi8(v));
  h.lead3 = static_cast<std::uint32_t>(_mm256_movemask_epi8(lead3V)) & high;
  // U+0530..U+05AF: leads 0xD4 (last byte from 0xB0), 0xD5, 0xD6 (last byte below 0xB0).
  const __m256i last6 = _mm256_and_si256(next, c.low6);
  const __m256i upper = _mm256_cmpgt_epi8(last6, c.lastLow);
  const __m256i inRange = _mm256_or_si256(
      _mm256_or_si256(_mm256_and_si256(_mm256_cmpeq_epi8(v, c.lead4), upper),
                      _mm256_cmpeq_epi8(v, c.lead5)),
      _mm256_andnot_si256(upper, _mm256_cmpeq_epi8(v, c.lead6)));
  const __m256i row =
      _mm256_and_si256(_mm256_slli_epi16(_mm256_sub_epi8(v, c.lead4), 6), c.minus64);
  const __m256i index = _mm256_blendv_epi8(
      v, _mm256_add_epi8(_mm256_add_epi8(row, last6), c.fromLetters), inRange);
  // Most blocks of Armenian text hold no ASCII from 0x30 (letters, digits) and no index from 0xE0
  // (U+0590 on): the rows of those are left out of the look-up.
  const auto beyondArmenian = static_cast<std::uint32_t>(
      _mm256_movemask_epi8(_mm256_and_si256(_mm256_cmpgt_epi8(index, c.minus33), index)));
  const auto asciiLetters =
      static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpgt_epi8(index, c.lastLow)));
  h.kind = beyondArmenian != 0 ? lookUp256(x.kind, index)
           : asciiLetters != 0 ? lookUp256<8, 6>(x.kind, index)
                               : lookUp256<3, 6>(x.kind, index);
  h.entryLow = index;
  h.entryHigh = _mm256_setzero_si256();
  // Characters beyond the table write themselves: their bytes are their output.
  const __m256i copyV = _mm256_andnot_si256(
      inRange, _mm256_and_si256(leadV, _mm256_cmpgt_epi8(_mm256_setzero_si256(), v)));
  if (_mm256_movemask_epi8(copyV) != 0) {
    const __m256i third = h.lead3 != 0
                              ? _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q + 2))
                              : _mm256_setzero_si256();
    storeEntries(x.entries + RomanTables::kCopied + first, v, next, third,
                 _mm256_setzero_si256(), _mm256_sub_epi8(c.two, lead3V));
    h.kind = _mm256_blendv_epi8(h.kind, c.copyClass, copyV);
    h.entryLow = _mm256_blendv_epi8(
        h.entryLow, _mm256_add_epi8(c.lane, _mm256_set1_epi8(static_cast<char>(first))), copyV);
    h.entryHigh = _mm256_and_si256(copyV, c.two);
  }
  h.cls = _mm256_and_si256(h.kind, c.seven);
  return h;
}

// The context letters of a half take their entries from their keys: base[letter] and the digits
// of the classes before2, before1, after1 and after2 of each.
HYCONV_AVX2 inline void keyContext(Half& h, const RomanTables& x, const Constants& c,
                                   __m256i b2, __m256i b1, __m256i a1, __m256i a2) {
  const __m256i letter = _mm256_and_si256(_mm256_srli_epi16(h.kind, 4), c.seven);
  const __m256i letterRow = _mm256_slli_epi16(letter, 3);
  // A place no letter tells apart adds nothing.
  const auto digit = [&](int place, __m256i cls) HYCONV_AVX2 {
    return (x.places >> place & 1) != 0 ? lookUp(x.digit[place], _mm256_or_si256(letterRow, cls))
                                        : _mm256_setzero_si256();
  };
  const __m256i key = _mm256_add_epi8(
      _mm256_add_epi8(_mm256_shuffle_epi8(rowOf(x.base), letter), digit(0, b2)),
      _mm256_add_epi8(_mm256_add_epi8(digit(1, b1), digit(2, a1)), digit(3, a2)));
  const __m256i contextV = _mm256_cmpeq_epi8(_mm256_and_si256(h.kind, c.eight), c.eight);
  h.entryLow = _mm256_blendv_epi8(h.entryLow, key, contextV);
  h.entryHigh = _mm256_blendv_epi8(h.entryHigh, _mm256_srli_epi16(c.two, 1), contextV);
}

}  // namespace

// 64 bytes a block, in two halves of 32. Reads [p + read, p + read + 66) a block (its last
// character's further bytes), so n - read >= 66; a block converts all but the last two
// characters that start in it, at least twenty. Writes four bytes a character and eight past the
// last.
HYCONV_AVX2 Step romaniseUtf8(const unsigned char* p, std::size_t n, std::size_t convert,
                              char* w, const RomanUtf8Tables& t, unsigned before1,
                              unsigned before2) {
  HYCONV_ASSUME(convert <= n);
  Constants c;
  c.fourBytes = opaque(splat(0xEF));
  const auto blockOk = [&](std::size_t read) HYCONV_AVX2 {
    if (n - read < 66 || convert - read < 64) return false;
    // Characters of four bytes are two units each: the walk takes them.
    const __m256i over = _mm256_or_si256(
        _mm256_subs_epu8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + read)),
                         c.fourBytes),
        _mm256_subs_epu8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + read + 32)),
                         c.fourBytes));
    return _mm256_testz_si256(over, over) != 0;
  };
  if (!blockOk(0)) return {0, w};
  RomanTables x;
  prepare(x, t);
  c.seven = opaque(splat(7));
  c.eight = opaque(splat(8));
  c.two = opaque(splat(2));
  c.low6 = opaque(splat(0x3F));
  c.minus64 = opaque(splat(0xC0));
  c.minus65 = opaque(splat(0xBF));
  c.minus33 = opaque(splat(0xDF));
  c.lastLow = opaque(splat(0x2F));
  c.lead4 = opaque(splat(0xD4));
  c.lead5 = opaque(splat(0xD5));
  c.lead6 = opaque(splat(0xD6));
  c.fromLetters = opaque(splat(0x50));
  c.copyClass = opaque(splat(t.copyClass));
  c.lane = _mm256_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19,
                            20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31);
  alignas(32) std::uint16_t entry[64];
  alignas(32) std::uint8_t classes[64];
  char* out = w;
  std::size_t read = 0;
  for (; blockOk(read);) {
    const unsigned char* q = p + read;
    Half a = classify(q, 0, x, c), b = classify(q + 32, 32, x, c);
    _mm256_store_si256(reinterpret_cast<__m256i*>(classes), a.cls);
    _mm256_store_si256(reinterpret_cast<__m256i*>(classes + 32), b.cls);
    // All but the last two characters.
    std::uint64_t committed = a.starts | std::uint64_t{b.starts} << 32;
    committed &= ~(std::uint64_t{1} << (63 - __builtin_clzll(committed)));
    const int end = 63 - __builtin_clzll(committed);
    committed &= ~(std::uint64_t{1} << end);
    const auto contextOf = [](const Half& h) HYCONV_AVX2 {
      return static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_slli_epi16(h.kind, 4)));
    };
    if (((contextOf(a) | std::uint64_t{contextOf(b)} << 32) & committed) != 0) {
      // The classes of the two characters before each first byte and the two after it.
      const bool twice = (a.lead3 | b.lead3) != 0;
      const __m256i zero = _mm256_setzero_si256();
      const __m256i ownA = forward(a.cls, zero, a.continuation, twice);
      const __m256i ownB = forward(b.cls, ownA, b.continuation, twice);
      const __m256i b1A = previous1(ownA, _mm256_set1_epi8(static_cast<char>(before1)));
      const __m256i b1B = previous1(ownB, ownA);
      const __m256i movedA = forward(b1A, zero, a.continuation, twice);
      const __m256i movedB = forward(b1B, movedA, b.continuation, twice);
      const __m256i b2A = previous1(movedA, _mm256_set1_epi8(static_cast<char>(before2)));
      const __m256i b2B = previous1(movedB, movedA);
      const __m256i continuedA = next1(a.continuation, b.continuation);
      const __m256i continuedB = next1(b.continuation, zero);
      const __m256i a1B = backward(next1(ownB, zero), zero, continuedB, twice);
      const __m256i a1A = backward(next1(ownA, ownB), a1B, continuedA, twice);
      const __m256i a2B = backward(next1(a1B, zero), zero, continuedB, twice);
      const __m256i a2A = backward(next1(a1A, a1B), a2B, continuedA, twice);
      keyContext(a, x, c, b2A, b1A, a1A, a2A);
      keyContext(b, x, c, b2B, b1B, a1B, a2B);
    }
    storeHalfwords(entry, a.entryLow, a.entryHigh);
    storeHalfwords(entry + 32, b.entryLow, b.entryHigh);
    // Eight bytes a character: its own and what the next characters write over.
    for (std::uint64_t m = committed; m != 0; m &= m - 1) {
      const std::uint64_t e = x.entries[entry[__builtin_ctzll(m)]];
      std::memcpy(out, &e, 8);
      out += e >> 32;
    }
    // The last two characters converted are the next block's two before.
    const int last = 63 - __builtin_clzll(committed);
    before1 = classes[last];
    before2 = classes[63 - __builtin_clzll(committed & ~(std::uint64_t{1} << last))];
    read += static_cast<std::size_t>(end);
  }
  return {read, out};
}

}  // namespace hyconv::simd::avx2

#endif
