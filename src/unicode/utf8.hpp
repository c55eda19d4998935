// The one UTF-8 core: reading a character (decodeAt, charLength), checking a text (checkUtf8, with
// the kernels where the processor has them), decoding into UTF-16 units (characters beyond the
// BMP become surrogate pairs, Utf8Decoder, decodeWellFormed) and encoding back (putUnits,
// encodeUnits, Utf8Encoder). Every path of the library reads and writes UTF-8 through these.
#pragma once

#include <bit>
#include <cstddef>
#include <cstring>
#include <cstdint>
#include <string>
#include <string_view>

#include "unicode/units.hpp"

namespace hyconv::unicode {

// A byte order mark, skipped where it opens a text.
inline constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Decodes UTF-8 that may arrive in pieces; a sequence may be cut anywhere. A byte order mark at
// the very start is skipped. By default throws hyconv::InvalidUtf8 with the offset of the first
// byte of the first ill-formed sequence; with `replace`, writes U+FFFD for each maximal
// ill-formed subpart instead (as WHATWG decoders do) and counts them.
class Utf8Decoder {
 public:
  Utf8Decoder() = default;
  explicit Utf8Decoder(bool replace) : replace_(replace) {}

  void decode(std::string_view bytes, UnitBuffer& out);
  // Ends the text; throws if it ended inside a sequence. The decoder is then ready for a new text.
  void finish(UnitBuffer& out);
  // Goes on with a text whose first `offset` bytes were read elsewhere: no byte order mark can
  // follow, and offsets count from there.
  void resumeAt(std::size_t offset) {
    reset();
    offset_ = offset;
    started_ = true;
  }
  // Forgets the text being decoded; the count stays.
  void reset() { *this = Utf8Decoder(replace_, replaced_); }
  std::size_t replaced() const { return replaced_; }
  // Bytes held back: a cut sequence, or the first bytes of the text until it is known whether
  // they are a byte order mark.
  std::size_t held() const { return pendingCount_ + head_.size(); }

 private:
  Utf8Decoder(bool replace, std::size_t replaced) : replace_(replace), replaced_(replaced) {}

  bool replace_ = false;
  std::size_t replaced_ = 0;
  std::size_t offset_ = 0;  // bytes taken so far, pending ones included
  unsigned char pending_[4] = {};
  std::size_t pendingCount_ = 0;
  std::string head_;      // the text's first bytes, until it is known whether they are a BOM
  bool started_ = false;  // past the place where a byte order mark may stand

  void decodeBody(std::string_view bytes, UnitBuffer& out);
};

// Writes the UTF-8 of the units [p, end) at `w`, which has room for three bytes a unit: blocks
// without surrogates through the wide kernel where there is one, Latin and Armenian four units a
// step. A surrogate pair becomes one four-byte character, a lone surrogate U+FFFD; a high
// surrogate that ends the units is kept in `*heldHigh` where it is given (its partner may follow
// in the next piece). Returns where writing stopped.
char* encodeUnits(const char16_t* p, const char16_t* end, char* w, char16_t* heldHigh = nullptr);

// Appends the UTF-8 form of UTF-16 units. A surrogate pair becomes one four-byte character; the
// converters never write a lone surrogate, and one would become U+FFFD.
class Utf8Encoder {
 public:
  void encode(std::u16string_view units, std::string& out);
  void finish(std::string& out);

 private:
  char16_t high_ = 0;  // a high surrogate waiting for its partner
};

// ---- One character ----

struct Decoded {
  char32_t cp;
  std::size_t length;
};
[[gnu::always_inline]] inline Decoded decodeAt(const unsigned char* d, std::size_t q) {
  const unsigned b0 = d[q];
  if (b0 < 0x80) return {b0, 1};
  if (b0 < 0xE0) return {((b0 & 0x1Fu) << 6) | (d[q + 1] & 0x3Fu), 2};
  if (b0 < 0xF0)
    return {((b0 & 0x0Fu) << 12) | ((d[q + 1] & 0x3Fu) << 6) | (d[q + 2] & 0x3Fu), 3};
  return {((b0 & 0x07u) << 18) | ((d[q + 1] & 0x3Fu) << 12) | ((d[q + 2] & 0x3Fu) << 6) |
              (d[q + 3] & 0x3Fu),
          4};
}
// Appends the UTF-8 of one code point (a scalar value).
inline void appendUtf8(char32_t cp, std::string& out) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

constexpr int highOf(char32_t cp) { return 0xD800 + static_cast<int>((cp - 0x10000) >> 10); }
constexpr int lowOf(char32_t cp) { return 0xDC00 + static_cast<int>((cp - 0x10000) & 0x3FF); }

// The length of the longest start of `bytes` made of whole well-formed UTF-8 characters, with
// `stableOnly` all stable under normalization (a Latin source's text that needs nothing done),
// and whether what stops it is ill-formed or unstable (rather than a character cut by the end of
// the bytes).
struct Utf8Check {
  std::size_t valid;
  bool illFormed;
};
Utf8Check checkUtf8(const unsigned char* d, std::size_t n, bool stableOnly);

// The length of the well-formed character at `i` of `d` (n bytes), 0 if it is ill-formed, or the
// bytes left if it is cut short by the end (a well-formed start); `cut` tells the last case.
std::size_t charLength(const unsigned char* d, std::size_t i, std::size_t n, bool& cut);

// The length of the maximal ill-formed subpart at `i` (at least 1): what a decoder replaces with
// one U+FFFD.
std::size_t illFormedLength(const unsigned char* d, std::size_t i, std::size_t n);

// The code point of the well-formed character of three bytes at `i` of `d` (`n` bytes), or 0
// where none stands there: the loops that read other scripts inline take it from here.
inline char32_t threeByteAt(const unsigned char* d, std::size_t i, std::size_t n) {
  if (i + 2 >= n) return 0;
  const unsigned b0 = d[i], b1 = d[i + 1], b2 = d[i + 2];
  if (b0 < 0xE0 || b0 > 0xEF || (b1 & 0xC0) != 0x80 || (b2 & 0xC0) != 0x80) return 0;
  if ((b0 == 0xE0 && b1 < 0xA0) || (b0 == 0xED && b1 > 0x9F)) return 0;  // overlong, surrogate
  return ((b0 & 0x0Fu) << 12) | ((b1 & 0x3Fu) << 6) | (b2 & 0x3Fu);
}

// ---- Eight bytes at a time ----

// With the four lanes of 16 bits in a word, whether every lane is non-zero.
inline constexpr bool everyLaneNonZero(std::uint64_t lanes) {  // each lane below 0x8000
  constexpr std::uint64_t kHigh = 0x8000800080008000u;
  return ((lanes + 0x7FFF7FFF7FFF7FFFu) & kHigh) == kHigh;
}

// Decodes eight bytes that are four two-byte sequences (lead 0xC2-0xDF, continuation) into
// four units at once; returns false, writing nothing, for any other eight bytes.
inline bool decodeFourPairs(const unsigned char* q, char16_t* w) {
  if constexpr (std::endian::native != std::endian::little) return false;
  std::uint64_t x;
  std::memcpy(&x, q, sizeof x);  // pair k: lead in bits 16k..16k+7, continuation above it
  if ((x & 0xC0E0C0E0C0E0C0E0u) != 0x80C080C080C080C0u) return false;
  if (!everyLaneNonZero(x & 0x001E001E001E001Eu)) return false;  // leads 0xC0, 0xC1: overlong
  const std::uint64_t units = ((x & 0x001F001F001F001Fu) << 6) | ((x >> 8) & 0x003F003F003F003Fu);
  std::memcpy(w, &units, sizeof units);
  return true;
}

// Whether eight bytes are all ASCII.
inline bool allAscii(const unsigned char* q) {
  std::uint64_t v;
  std::memcpy(&v, q, sizeof v);
  return (v & 0x8080808080808080u) == 0;
}

// Decodes well-formed UTF-8 (`n` bytes, whole characters) into UTF-16 units at `w`, which has
// room for `n` units (a character beyond the BMP becomes a surrogate pair); returns the end.
inline char16_t* decodeWellFormed(const unsigned char* d, std::size_t n, char16_t* w) {
  for (std::size_t q = 0; q < n;) {
    // Latin and Armenian text: eight ASCII bytes, or four two-byte characters, at a time.
    while (n - q >= 8 && allAscii(d + q)) {
      for (int i = 0; i < 8; ++i) w[i] = d[q + i];
      w += 8;
      q += 8;
    }
    while (n - q >= 8 && decodeFourPairs(d + q, w)) {
      w += 4;
      q += 8;
    }
    if (q == n) break;
    const Decoded c = decodeAt(d, q);
    if (c.cp < 0x10000) {
      *w++ = static_cast<char16_t>(c.cp);
    } else {
      *w++ = static_cast<char16_t>(highOf(c.cp));
      *w++ = static_cast<char16_t>(lowOf(c.cp));
    }
    q += c.length;
  }
  return w;
}
// The same, appended to a string.
inline void appendWellFormed(const unsigned char* d, std::size_t n, std::u16string& out) {
  const std::size_t base = out.size();
  out.resize(base + n);
  out.resize(static_cast<std::size_t>(decodeWellFormed(d, n, out.data() + base) - out.data()));
}

// ---- Writing ----

// Appends the UTF-8 of units a rule list wrote for one character: a surrogate pair as one
// four-byte character, a lone surrogate as U+FFFD, as the UTF-8 encoder does.
char* putUnitsSlowly(char* w, std::u16string_view units);
[[gnu::always_inline]] inline char* putUnits(char* w, std::u16string_view units) {
  char* const start = w;
  for (const char16_t u : units) {
    if (u < 0x80) {
      *w++ = static_cast<char>(u);
    } else if (u < 0x800) {
      w[0] = static_cast<char>(0xC0 | (u >> 6));
      w[1] = static_cast<char>(0x80 | (u & 0x3F));
      w += 2;
    } else {
      return putUnitsSlowly(start, units);
    }
  }
  return w;
}

}  // namespace hyconv::unicode
