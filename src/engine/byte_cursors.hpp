// Conversion straight from bytes to bytes, without the UTF-16 stage: the same rule lists, read
// through cursors over the bytes themselves, with the units that need no context written from
// tables compiled from those rule lists. The walk over UTF-16 units stays the reference; these
// paths must give exactly what it gives, whole and in pieces.
//
// A path converts the characters that start in [begin, end) of a window of bytes. The window
// holds whole characters only; it starts at the text's first byte or with at least the row's
// reach of history before `begin` (kLookBehind units, or kWordReach for the rules that judge a
// word), and ends at the text's end or at least the reach ahead after the last character
// converted. UTF-8 in the window is well formed, and
// a Latin source is in normalization form C (the byte stream makes it so, byte_stream.hpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

#include "engine/engine.hpp"
#include "simd/kernels.hpp"
#include "simd/memo.hpp"
#include "unicode/utf8.hpp"

namespace hyconv::engine {

using unicode::decodeAt;
using unicode::Decoded;
using unicode::highOf;
using unicode::lowOf;
using unicode::putUnits;

// What a byte path did with what it was given: converted it (or holds it for what comes next), or
// met something it does not read, so that the text goes on over units from there (falls back).
enum class Outcome { Converted, FallBack };

// What a byte path keeps from one call to the next, owned by the converter it serves: rule output
// before it is encoded (with the count of characters left out), and for a reverse
// transliteration the memos it shares with the other converters of its pair, with how well they
// serve this text.
struct Scratch {
  UnitBuffer units;
  UnitBuffer decoded;  // a word path's text around what it walks, decoded (word_bytes.hpp)
  std::shared_ptr<simd::ReverseMemos> memos;  // taken on first use, released with the converter
  // Learning what the rules wrote pays where the same neighbourhoods come back. Over each
  // kLearningPeriod look-ups of the memo of five bytes, the misses are counted; where more than
  // half missed, and the misses came thick (the period spanned fewer than kDenseBytes bytes:
  // where the memos serve a text, the kernel reads most of it and the few positions left over
  // are the new ones, which miss), the hashed memos learn nothing for the next kRestBytes bytes
  // (they are still read, and the rules run where they miss), so that text whose neighbourhoods
  // do not repeat takes no other text's places in them; then they learn again.
  static constexpr unsigned kLearningPeriod = 256;
  static constexpr std::size_t kDenseBytes = std::size_t{1} << 13;
  static constexpr std::size_t kRestBytes = std::size_t{1} << 15;
  unsigned lookUps = 0, misses = 0;
  std::size_t periodFrom = 0;  // bytes converted when the period began
  std::size_t restUntil = 0;   // bytes converted, below which nothing is learnt
  std::size_t converted = 0;   // bytes converted by this path since the converter opened

  bool learning() const { return converted >= restUntil; }
  void noteLookUp(bool missed) {
    misses += missed;
    if (++lookUps < kLearningPeriod) return;
    if (2 * misses > lookUps && converted - periodFrom < kDenseBytes)
      restUntil = converted + kRestBytes;
    lookUps = misses = 0;
    periodFrom = converted;
  }
};

// Writes into `w`, which has room for kMostBytesPerByte bytes for every byte converted and
// kSlack more; returns where writing stopped.
using ByteRun = char* (*)(const unsigned char* data, std::size_t size, std::size_t begin,
                          std::size_t end, char* w, Scratch& scratch);

// The most bytes any path writes for one byte read (four units of three bytes each), and the
// room past the end that the paths may overwrite with whole table entries.
inline constexpr std::size_t kMostBytesPerByte = 12;
inline constexpr std::size_t kSlack = 64;

// ---- Cursors: the rules' view of a position, read from bytes ----

// Words end at the text's start, a space, CR or LF: the same test as Cursor.
constexpr bool endsWord(int unit) {
  return unit == kNoUnit || unit == u' ' || unit == u'\r' || unit == u'\n';
}

// One unit per byte: ArmSCII-8.
class ByteCursor {
 public:
  ByteCursor(const unsigned char* d, std::size_t size, std::size_t p) : d_(d), size_(size), p_(p) {}
  int unit() const { return d_[p_]; }
  int before(int k = 1) const {
    return p_ >= static_cast<std::size_t>(k) ? d_[p_ - static_cast<std::size_t>(k)] : kNoUnit;
  }
  int after(int k = 1) const {
    return p_ + static_cast<std::size_t>(k) < size_ ? d_[p_ + static_cast<std::size_t>(k)]
                                                    : kNoUnit;
  }
  bool atTextStart() const { return before() == kNoUnit; }
  bool atWordStart() const { return endsWord(before()); }

  // The bytes themselves, for a rule that reads a window at once.
  const unsigned char* data() const { return d_; }
  std::size_t size() const { return size_; }
  std::size_t position() const { return p_; }

 private:
  const unsigned char* d_;
  std::size_t size_, p_;
};

// Well-formed UTF-8 seen as UTF-16 units: a character beyond the BMP is two positions, its high
// and its low surrogate, and counts as two units for the neighbours.
class Utf8Cursor {
 public:
  Utf8Cursor(const unsigned char* d, std::size_t size, std::size_t p, bool low = false)
      : d_(d), size_(size), p_(p), low_(low) {}

  int unit() const {
    const char32_t cp = decodeAt(d_, p_).cp;
    if (cp < 0x10000) return static_cast<int>(cp);
    return low_ ? lowOf(cp) : highOf(cp);
  }
  int after(int k = 1) const {
    std::size_t q = p_;
    Decoded here = decodeAt(d_, q);
    if (here.cp >= 0x10000 && !low_) {
      if (k == 1) return lowOf(here.cp);
      --k;
    }
    q += here.length;
    for (;;) {
      if (q >= size_) return kNoUnit;
      const Decoded c = decodeAt(d_, q);
      if (c.cp < 0x10000) {
        if (k == 1) return static_cast<int>(c.cp);
        --k;
      } else {
        if (k == 1) return highOf(c.cp);
        if (k == 2) return lowOf(c.cp);
        k -= 2;
      }
      q += c.length;
    }
  }
  int before(int k = 1) const {
    std::size_t q = p_;
    if (low_) {
      if (k == 1) return highOf(decodeAt(d_, q).cp);
      --k;
    }
    for (;;) {
      if (q == 0) return kNoUnit;
      do --q;
      while ((d_[q] & 0xC0) == 0x80);
      const char32_t cp = decodeAt(d_, q).cp;
      if (cp < 0x10000) {
        if (k == 1) return static_cast<int>(cp);
        --k;
      } else {
        if (k == 1) return lowOf(cp);
        if (k == 2) return highOf(cp);
        k -= 2;
      }
    }
  }
  bool atTextStart() const { return before() == kNoUnit; }
  bool atWordStart() const { return endsWord(before()); }

 private:
  const unsigned char* d_;
  std::size_t size_, p_;
  bool low_;
};

// A position of well-formed UTF-8 with its two units before and after read already: the walk
// keeps the units it has passed, and the two ahead are decoded once, so the rules, which look
// mostly that far, find them at hand. Farther reads go through Utf8Cursor. `unit` is the
// character of the BMP at `at`, `length` bytes long. The cursor is a pointer to all this, passed
// in a register.
struct Neighbours {
  const unsigned char* d;
  std::size_t size, p;
  int unit, before1, before2, after1 = kNoUnit, after2 = kNoUnit;
  // Where not null, what the rules read is noted here: kReadBefore1 and the others.
  unsigned* reads = nullptr;
  static constexpr unsigned kReadBefore1 = 1, kReadBefore2 = 2, kReadAfter1 = 4, kReadAfter2 = 8,
                            kReadFarther = 16;

  Neighbours(const unsigned char* data, std::size_t n, std::size_t at, std::size_t length, int u,
       int b1, int b2)
      : d(data), size(n), p(at), unit(u), before1(b1), before2(b2) {
    std::size_t q = at + length;
    if (q >= n) return;
    const Decoded c = decodeAt(d, q);
    if (c.cp >= 0x10000) {
      after1 = highOf(c.cp);
      after2 = lowOf(c.cp);
      return;
    }
    after1 = static_cast<int>(c.cp);
    q += c.length;
    if (q < n) {
      const Decoded c2 = decodeAt(d, q);
      after2 = c2.cp >= 0x10000 ? highOf(c2.cp) : static_cast<int>(c2.cp);
    }
  }
};
class NeighbourCursor {
 public:
  explicit NeighbourCursor(const Neighbours& near) : n_(&near) {}
  int unit() const { return n_->unit; }
  int before(int k = 1) const {
    if (k == 1) return note(Neighbours::kReadBefore1, n_->before1);
    if (k == 2) return note(Neighbours::kReadBefore2, n_->before2);
    return note(Neighbours::kReadFarther, far().before(k));
  }
  int after(int k = 1) const {
    if (k == 1) return note(Neighbours::kReadAfter1, n_->after1);
    if (k == 2) return note(Neighbours::kReadAfter2, n_->after2);
    return note(Neighbours::kReadFarther, far().after(k));
  }
  bool atTextStart() const { return before() == kNoUnit; }
  bool atWordStart() const { return endsWord(before()); }

 private:
  const Neighbours* n_;
  Utf8Cursor far() const { return Utf8Cursor(n_->d, n_->size, n_->p); }
  int note(unsigned place, int unit) const {
    if (n_->reads != nullptr) *n_->reads |= place;
    return unit;
  }
};

// Whether the bytes that the rules may read around `p` (kLookBehind before it, kLookAhead after
// it) are all ASCII, so that each is one unit: found with two eight-byte reads, away from the
// window's edges.
[[gnu::always_inline]] inline bool asciiAround(const unsigned char* d, std::size_t size,
                                               std::size_t p) {
  static_assert(kLookBehind <= 4 && kLookAhead <= 5);
  if (p < 4 || p + 6 > size) return false;
  std::uint64_t a, b;
  std::memcpy(&a, d + p - 4, 8);
  std::memcpy(&b, d + p - 2, 8);
  return ((a | b) & 0x8080808080808080u) == 0;
}

// A unit alone, with a note of whether the rules looked at any neighbour. A rule list that reads
// no neighbour for a unit writes the same for it wherever it stands: its path through the rules
// cannot depend on what it never read.
class RecordingCursor {
 public:
  RecordingCursor(int unit, bool* read) : unit_(unit), read_(read) {}
  int unit() const { return unit_; }
  int before(int = 1) const { return look(); }
  int after(int = 1) const { return look(); }
  bool atTextStart() const { return look() == kNoUnit; }
  bool atWordStart() const { return look() == kNoUnit; }

 private:
  int unit_;
  bool* read_;
  int look() const {
    *read_ = true;
    return kNoUnit;
  }
};

// ---- Writing ----

// What one unit writes, as UTF-8, when it needs no context; `contextual` units go through the
// rules. Sixteen bytes, copied whole.
struct Entry {
  char bytes[14] = {};
  std::uint8_t length = 0;
  bool contextual = true;
};
static_assert(sizeof(Entry) == 16);

inline Entry entryOf(std::u16string_view units) {
  Entry e;
  char buffer[kMostPerUnit * 3 + 4];
  const char* end = putUnits(buffer, units);
  e.length = static_cast<std::uint8_t>(end - buffer);
  std::memcpy(e.bytes, buffer, e.length);
  e.contextual = false;
  return e;
}
[[gnu::always_inline]] inline char* put(char* w, const Entry& e) {
  std::memcpy(w, e.bytes, sizeof e.bytes);
  return w + e.length;
}

// Runs a rule list for one position and writes its units. The rule output goes through the
// scratch buffer, as UTF-16, then to UTF-8 or to ArmSCII-8 bytes.
template <bool kBytesOut, class Rules>
[[gnu::always_inline]] inline char* throughRules(Rules rules, char* w, Scratch& s) {
  s.units.clear();
  rules(s.units);
  const std::u16string_view units = s.units.view();
  if constexpr (kBytesOut) {
    for (const char16_t u : units) *w++ = static_cast<char>(u);
    return w;
  } else {
    return putUnits(w, units);
  }
}

}  // namespace hyconv::engine
