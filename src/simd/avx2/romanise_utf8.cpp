// UTF-8 -> a romanisation, 128 bytes a block (then 64 for the rest), from tables compiled from the
// scheme's rule list. The first bytes of a block's characters are gathered to the front, eight
// lanes at a time by shuffle tables (as simdutf packs its output), so that each character has one
// lane of a vector of 32: what every character is (its class, and for a context letter its
// number) comes from one look-up of 256 bytes, and a context letter's key from the classes in the
// lanes either side of it. What each character writes is a word of eight bytes (its bytes and
// their count), written by a loop of a fixed count (64 or 32, the characters not converted
// writing nothing) from a table of words built when the kernel is called (the plain outputs, the
// context letters' by key, the characters copied). Each block is gathered while the one before
// it is converted.
#include "simd/avx2/blocks.hpp"
#include "simd/compaction.hpp"

#include <algorithm>

#if HYCONV_SIMD_AVX2

namespace hyconv::simd::avx2 {
namespace {

#define HYCONV_AVX2_INLINE HYCONV_AVX2 inline __attribute__((always_inline))

// Eight lanes, those of the mask kept, in order (the rest read 0x80, zero).
alignas(64) constexpr auto kKeepLow = compaction::keepLanes<0x80>();
alignas(64) constexpr auto kKeepHigh = compaction::keepLanes<0x80, 8>();

// The tables of one call, from RomanUtf8Tables. A character's entry: its index (below 256), 256 +
// its key for a context letter, 512 + its number in the block for a character copied; kNothing
// for a character not converted.
struct RomanTables {
  static constexpr int kContext = 256, kCopied = 512, kNothing = kCopied + 64;
  // What an entry writes: its bytes (bits 0-31, the first lowest) and their count (from bit 32).
  alignas(32) std::uint64_t entries[kNothing + 4];
  // By index: the class (bits 0-2); for a context letter 8 and its number << 4.
  ChainedRows<16> kind;
  ChainedRows<4> digit[4];  // the four places' digits, by letter << 3 | class
  alignas(16) std::uint8_t base[16];
  unsigned places;  // bit k where a letter's digit in place k is ever nonzero
  // Whether the ASCII from 0x2F on is all of one kind (in every scheme: of no class the rules
  // name), so that its indexes may be read as 0x2F.
  bool asciiOfOneKind;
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
  x.entries[RomanTables::kNothing] = 0;
  x.asciiOfOneKind =
      std::all_of(kind + 0x30, kind + 0x80, [&](std::uint8_t k) { return k == kind[0x2F]; });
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

// The constants, built once (kept from being folded into each use and rebuilt in the loop).
struct Constants {
  __m256i seven, eight, two, four, sixteen, low6, minus1, minus64, minus65, minus33, lastLow;
  __m256i lead3, copyClass, lane, fourBytes;
};

// Lane j <- lane j - 2 (lanes 0 and 1 <- lanes 30 and 31 of `before`); lane j <- lane j + 2
// (lanes 30 and 31 <- lanes 0 and 1 of `after`).
HYCONV_AVX2_INLINE __m256i previous2(__m256i x, __m256i before) {
  return _mm256_alignr_epi8(x, _mm256_permute2x128_si256(before, x, 0x21), 14);
}
HYCONV_AVX2_INLINE __m256i next2(__m256i x, __m256i after) {
  return _mm256_alignr_epi8(_mm256_permute2x128_si256(x, after, 0x21), x, 2);
}

// The index of each of the 32 bytes from `q` (a lead's, for a lead; 0 for the characters copied,
// which write themselves), and which are the leads of characters copied.
HYCONV_AVX2_INLINE __m256i indexOf(const unsigned char* q, const Constants& c, __m256i& copyV) {
  const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q));
  const __m256i next = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q + 1));
  // U+0530..U+05AF: leads 0xD4 (last byte from 0xB0), 0xD5, 0xD6 (last byte below 0xB0). With
  // t = the lead less 0xD3 (0 below, at most 4), 64 t + the last byte's low six bits, plus 16,
  // is from 0x80 exactly there (and is then the index); 64 t wraps to 0 for t = 4.
  const __m256i t = _mm256_min_epu8(_mm256_subs_epu8(v, c.lead3), c.four);
  const __m256i letter = _mm256_add_epi8(
      _mm256_add_epi8(_mm256_and_si256(_mm256_slli_epi16(t, 6), c.minus64),
                      _mm256_and_si256(next, c.low6)),
      c.sixteen);
  const __m256i inRange = _mm256_cmpgt_epi8(_mm256_setzero_si256(), letter);
  // Leads (from 0xC0: above -65 as signed bytes, and negative) beyond the table.
  copyV = _mm256_andnot_si256(
      _mm256_or_si256(inRange, _mm256_cmpgt_epi8(v, c.minus1)), _mm256_cmpgt_epi8(v, c.minus65));
  return _mm256_andnot_si256(copyV, _mm256_blendv_epi8(v, letter, letter));
}

// What gathering a block of 32 kHalves bytes leaves: by character (the first byte of each, in
// order), its index, its lead and the two bytes after it, and 0xFF where it is copied; and the
// block's starts.
template <int kHalves>
struct Gathered {
  alignas(32) std::uint8_t chars[5][32 * kHalves + 16];
  std::uint64_t starts[kHalves / 2];
  int count;     // of characters
  int countLow;  // of those in the first 64 bytes
  bool copies;
};

// Gathers the block at `q`: eight lanes at a time, from the registers (and the text's bytes);
// writes eight bytes from every eight lanes. Reads [q, q + 32 kHalves + 2).
template <bool kCopies, int kHalves>
HYCONV_AVX2_INLINE void gatherLeads(const unsigned char* q, const __m256i (&index)[kHalves],
                                    const __m256i (&copied)[kHalves], Gathered<kHalves>& g) {
  unsigned at = 0;
#pragma GCC unroll 16
  for (int k = 0; k < 4 * kHalves; ++k) {
    const unsigned m = static_cast<unsigned>(g.starts[k / 8] >> (8 * (k % 8))) & 0xFF;
    const __m128i keep = _mm_loadl_epi64(
        reinterpret_cast<const __m128i*>((k % 2 == 0 ? kKeepLow : kKeepHigh)[m].data()));
    const auto piece = [&](__m256i v) HYCONV_AVX2 {
      return k % 4 < 2 ? _mm256_castsi256_si128(v) : _mm256_extracti128_si256(v, 1);
    };
    const auto put = [&](int stream, __m128i from) HYCONV_AVX2 {
      _mm_storel_epi64(reinterpret_cast<__m128i*>(g.chars[stream] + at),
                       _mm_shuffle_epi8(from, keep));
    };
    put(0, piece(index[k / 4]));
    if (kCopies) {
      for (int s = 0; s < 3; ++s)
        put(1 + s, _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + 16 * (k / 2) + s)));
      put(4, piece(copied[k / 4]));
    }
    at += static_cast<unsigned>(__builtin_popcount(m));
  }
}

template <int kHalves>
HYCONV_AVX2_INLINE void gatherBlock(const unsigned char* q, const Constants& c,
                                    Gathered<kHalves>& g) {
  __m256i index[kHalves], copied[kHalves];
  __m256i copyAny = _mm256_setzero_si256();
  for (int h = 0; h < kHalves; ++h) {
    index[h] = indexOf(q + 32 * h, c, copied[h]);
    copyAny = _mm256_or_si256(copyAny, copied[h]);
  }
  // Continuation bytes are those from 0x80 to 0xBF, below -64 as signed bytes.
  const auto continuation = [&](int from) HYCONV_AVX2 {
    return std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpgt_epi8(
        c.minus64, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q + from)))))};
  };
  g.count = 0;
  for (int k = 0; k < kHalves / 2; ++k) {
    g.starts[k] = ~(continuation(64 * k) | continuation(64 * k + 32) << 32);
    g.count += __builtin_popcountll(g.starts[k]);
  }
  g.countLow = __builtin_popcountll(g.starts[0]);
  g.copies = _mm256_testz_si256(copyAny, copyAny) == 0;
  if (g.copies)
    gatherLeads<true>(q, index, copied, g);
  else
    gatherLeads<false>(q, index, copied, g);
}

// By lane (a character each) of 32 characters.
struct Chars {
  __m256i kind;  // the class, and for a context letter 8 and its number << 4
  __m256i entryLow, entryHigh, cls;
};

// The characters of `index` (their entries those of their indexes, for now).
HYCONV_AVX2_INLINE Chars classify(__m256i index, const RomanTables& x, const Constants& c) {
  Chars h;
  // Most blocks of Armenian text hold no index from 0xE0 (U+0590 on), and the ASCII from 0x30
  // (letters, digits, the markup around the text) is read as 0x2F, of the same kind: the rows of
  // those are left out of the look-up. (The signed minimum leaves the indexes from 0x80 as they
  // are.)
  const auto beyondArmenian = static_cast<std::uint32_t>(
      _mm256_movemask_epi8(_mm256_and_si256(_mm256_cmpgt_epi8(index, c.minus33), index)));
  if (beyondArmenian != 0) {
    h.kind = lookUp256(x.kind, index);
  } else if (x.asciiOfOneKind) [[likely]] {
    h.kind = lookUp256<3, 6>(x.kind, _mm256_min_epi8(index, c.lastLow));
  } else {
    const auto asciiLetters =
        static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpgt_epi8(index, c.lastLow)));
    h.kind = asciiLetters != 0 ? lookUp256<8, 6>(x.kind, index) : lookUp256<3, 6>(x.kind, index);
  }
  h.entryLow = index;
  h.entryHigh = _mm256_setzero_si256();
  return h;
}

// Characters beyond the table write themselves: their bytes are their output, in entries of their
// own. `chars` holds by character the lead, the two bytes after it, and 0xFF where copied.
template <std::size_t kRow>
HYCONV_AVX2_INLINE void copy(Chars& h, RomanTables& x, const std::uint8_t (*chars)[kRow],
                             int first, const Constants& c) {
  const auto at = [&](int stream) HYCONV_AVX2 {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(chars[stream] + first));
  };
  const __m256i copyV = at(4), lead = at(1);
  storeEntries(x.entries + RomanTables::kCopied + first, lead, at(2), at(3),
               _mm256_setzero_si256(), _mm256_sub_epi8(c.two, _mm256_cmpgt_epi8(lead, c.minus33)));
  h.kind = _mm256_blendv_epi8(h.kind, c.copyClass, copyV);
  h.entryLow = _mm256_blendv_epi8(
      h.entryLow, _mm256_add_epi8(c.lane, _mm256_set1_epi8(static_cast<char>(first))), copyV);
  h.entryHigh = _mm256_and_si256(copyV, c.two);
}

// The context letters of 32 characters take their entries from their keys: base[letter] and the
// digits of the classes before2, before1, after1 and after2 of each.
HYCONV_AVX2_INLINE void keyContext(Chars& h, const RomanTables& x, const Constants& c,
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

// Writes the entries of eight characters (eight bytes each: its own and what the next write
// over).
HYCONV_AVX2_INLINE char* writeEntries(char* out, const std::uint16_t* entry, const RomanTables& x) {
#pragma GCC unroll 8
  for (int k = 0; k < 8; ++k) {
    const std::uint64_t e = x.entries[entry[k]];
    std::memcpy(out, &e, 8);
    out += e >> 32;
  }
  return out;
}

// Blocks of 32 kHalves bytes (64 or 128) from `read` while they are whole and hold no character
// of four bytes. A block reads [p + read, p + read + 32 kHalves + 2), and converts its first 16
// kHalves characters but the last two (the characters of a block are rarely more).
template <int kHalves>
HYCONV_AVX2 char* romaniseBlocks(const unsigned char* p, std::size_t n, std::size_t convert,
                                 std::size_t& read, char* out, RomanTables& x,
                                 const Constants& c, unsigned& before1, unsigned& before2) {
  constexpr std::size_t kBytes = 32 * kHalves;
  constexpr int kChars = 16 * kHalves;
  const auto blockOk = [&](std::size_t at) HYCONV_AVX2 {
    if (n - at < kBytes + 2 || convert - at < kBytes) return false;
    // Characters of four bytes are two units each: the walk takes them.
    __m256i over = _mm256_setzero_si256();
    for (int h = 0; h < kHalves; ++h)
      over = _mm256_or_si256(
          over, _mm256_subs_epu8(
                    _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + at + 32 * h)),
                    c.fourBytes));
    return _mm256_testz_si256(over, over) != 0;
  };
  if (!blockOk(read)) return out;
  const __m256i lastLane = _mm256_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                            0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, -1);
  // Each block is gathered one step ahead of its conversion, so that reading what was gathered
  // never waits for the writing.
  Gathered<kHalves> gathered[2];
  alignas(32) std::uint16_t entry[kChars];
  alignas(32) std::uint8_t classes[kChars];
  gatherBlock(p + read, c, gathered[0]);
  for (int cur = 0;; cur ^= 1) {
    const Gathered<kHalves>& g = gathered[cur];
    const auto& chars = g.chars;
    const int count = g.count;
    const bool copies = g.copies;
    const int commit = std::min(count, kChars) - 2;
    // Up to the first byte of the first character not converted.
    const auto nth = [](std::uint64_t starts, int k) HYCONV_AVX2 {
      return static_cast<std::size_t>(__builtin_ctzll(_pdep_u64(std::uint64_t{1} << k, starts)));
    };
    const std::size_t next =
        read + (kHalves == 2 || commit < g.countLow
                    ? nth(g.starts[0], commit)
                    : 64 + nth(g.starts[kHalves / 2 - 1], commit - g.countLow));
    const bool again = blockOk(next);
    if (again) gatherBlock(p + next, c, gathered[cur ^ 1]);
    // Lanes past the block's characters read 0. (A block of 128 ASCII bytes has 128 characters,
    // which as a signed byte would read as none.)
    const auto indexAt = [&](int first) HYCONV_AVX2 {
      return _mm256_and_si256(
          _mm256_load_si256(reinterpret_cast<const __m256i*>(chars[0] + first)),
          _mm256_cmpgt_epi8(_mm256_set1_epi8(static_cast<char>(std::min(count - first, 32))),
                            c.lane));
    };
    Chars h[kHalves / 2];
    for (int k = 0; k < kHalves / 2; ++k) {
      h[k] = classify(indexAt(32 * k), x, c);
      if (copies) copy(h[k], x, chars, 32 * k, c);
      h[k].cls = _mm256_and_si256(h[k].kind, c.seven);
    }
    std::uint64_t context = 0;
    for (int k = 0; k < kHalves / 2; ++k)
      context |= std::uint64_t{static_cast<std::uint32_t>(
                     _mm256_movemask_epi8(_mm256_slli_epi16(h[k].kind, 4)))}
                 << (32 * k);
    context &= (std::uint64_t{1} << commit) - 1;
    if (context != 0) {
      // Lane 31: the class of the unit just before the block, lane 30 the one before it.
      const __m256i carry = _mm256_blendv_epi8(_mm256_set1_epi8(static_cast<char>(before2)),
                                               _mm256_set1_epi8(static_cast<char>(before1)),
                                               lastLane);
      const __m256i zero = _mm256_setzero_si256();
      for (int k = 0; k < kHalves / 2; ++k) {
        if (static_cast<std::uint32_t>(context >> (32 * k)) == 0) continue;
        const __m256i before = k == 0 ? carry : h[k - 1].cls;
        const __m256i after = k + 1 < kHalves / 2 ? h[k + 1].cls : zero;
        keyContext(h[k], x, c, previous2(h[k].cls, before), previous1(h[k].cls, before),
                   next1(h[k].cls, after), next2(h[k].cls, after));
      }
    }
    for (int k = 0; k < kHalves / 2; ++k) {
      _mm256_store_si256(reinterpret_cast<__m256i*>(classes + 32 * k), h[k].cls);
      // The characters not converted write nothing.
      const __m256i past = _mm256_cmpgt_epi8(
          c.lane, _mm256_set1_epi8(static_cast<char>(commit - 1 - 32 * k)));
      storeHalfwords(entry + 32 * k,
                     _mm256_blendv_epi8(h[k].entryLow,
                                        _mm256_set1_epi8(
                                            static_cast<char>(RomanTables::kNothing & 0xFF)),
                                        past),
                     _mm256_blendv_epi8(h[k].entryHigh,
                                        _mm256_set1_epi8(
                                            static_cast<char>(RomanTables::kNothing >> 8)),
                                        past));
    }
    // The entries are read back from memory (one load each, rather than a move out of a vector).
    asm volatile("" : : "r"(entry) : "memory");
#pragma GCC unroll 8
    for (int k = 0; k < kChars; k += 8) out = writeEntries(out, entry + k, x);
    // The last two characters converted are the next block's two before.
    before1 = classes[commit - 1];
    before2 = classes[commit - 2];
    read = next;
    if (!again) return out;
  }
}

}  // namespace

// Blocks of 128 bytes, then of 64 for the rest. Reads [p + read, p + read + 66) a block of 64
// (130 for one of 128), so n - read >= 66; a block converts all but the last two characters that
// start in it, up to 30 (62), at least twenty. Writes four bytes a character and eight past the
// last.
HYCONV_AVX2 Step romaniseUtf8(const unsigned char* p, std::size_t n, std::size_t convert,
                              char* w, const RomanUtf8Tables& t, unsigned before1,
                              unsigned before2) {
  HYCONV_ASSUME(convert <= n);
  if (n < 66 || convert < 64) return {0, w};
  RomanTables x;
  prepare(x, t);
  Constants c;
  c.fourBytes = opaque(splat(0xEF));
  c.seven = opaque(splat(7));
  c.eight = opaque(splat(8));
  c.two = opaque(splat(2));
  c.four = opaque(splat(4));
  c.sixteen = opaque(splat(16));
  c.low6 = opaque(splat(0x3F));
  c.minus1 = opaque(splat(0xFF));
  c.minus64 = opaque(splat(0xC0));
  c.minus65 = opaque(splat(0xBF));
  c.minus33 = opaque(splat(0xDF));
  c.lastLow = opaque(splat(0x2F));
  c.lead3 = opaque(splat(0xD3));
  c.copyClass = opaque(splat(t.copyClass));
  c.lane = _mm256_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19,
                            20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31);
  std::size_t read = 0;
  char* out = romaniseBlocks<4>(p, n, convert, read, w, x, c, before1, before2);
  out = romaniseBlocks<2>(p, n, convert, read, out, x, c, before1, before2);
  return {read, out};
}

}  // namespace hyconv::simd::avx2

#endif
