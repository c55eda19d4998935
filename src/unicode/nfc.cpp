#include "unicode/nfc.hpp"

#include <utf8proc.h>

#include <algorithm>
#include <atomic>
#include <array>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace hyconv::unicode {
namespace {

constexpr bool isHighSurrogate(char32_t u) { return u >= 0xD800 && u <= 0xDBFF; }
constexpr bool isLowSurrogate(char32_t u) { return u >= 0xDC00 && u <= 0xDFFF; }
constexpr bool isSurrogate(char32_t u) { return u >= 0xD800 && u <= 0xDFFF; }
constexpr char32_t combine(char32_t high, char32_t low) {
  return 0x10000 + ((high - 0xD800) << 10) + (low - 0xDC00);
}

// No code point below U+0300 combines with its neighbours or changes under NFC.
constexpr char32_t kFirstUnstable = 0x0300;

// Hangul jamo that join the syllable before them: vowels join a leading consonant, trailing
// consonants a syllable of a consonant and a vowel. The library composes them by arithmetic, so
// its tables do not list them.
constexpr bool isHangulVowel(char32_t cp) { return cp >= 0x1161 && cp <= 0x1175; }
constexpr bool isHangulTrailing(char32_t cp) { return cp >= 0x11A8 && cp <= 0x11C2; }
constexpr bool isHangulLeading(char32_t cp) { return cp >= 0x1100 && cp <= 0x1112; }
constexpr bool isHangulSyllable(char32_t cp) { return cp >= 0xAC00 && cp <= 0xD7A3; }

constexpr auto kNfcOptions = static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE);

[[noreturn]] void normalizationFailed(utf8proc_ssize_t code) {
  if (code == UTF8PROC_ERROR_NOMEM) throw std::bad_alloc();
  throw std::logic_error(std::string("hyconv: normalization failed: ") + utf8proc_errmsg(code));
}

int combiningClass(char32_t cp) {
  return utf8proc_get_property(static_cast<utf8proc_int32_t>(cp))->combining_class;
}

// Whether a starter may be the second character of a canonical composition.
bool mayBeSecond(char32_t cp) {
  if (isHangulVowel(cp) || isHangulTrailing(cp)) return true;
  const utf8proc_property_t* p = utf8proc_get_property(static_cast<utf8proc_int32_t>(cp));
  return p->comb_index != UINT16_MAX && p->comb_index >= 0x8000;
}

// The full canonical decomposition of a code point (the code point itself when it has none).
struct Decomposed {
  std::array<utf8proc_int32_t, 8> points;
  std::size_t size;
};
Decomposed decompose(char32_t cp) {
  Decomposed d{};
  int boundclass = 0;
  const utf8proc_ssize_t n =
      utf8proc_decompose_char(static_cast<utf8proc_int32_t>(cp), d.points.data(),
                              static_cast<utf8proc_ssize_t>(d.points.size()),
                              UTF8PROC_DECOMPOSE, &boundclass);
  if (n < 0) normalizationFailed(n);
  if (n == 0 || static_cast<std::size_t>(n) > d.points.size())
    throw std::logic_error("hyconv: a decomposition longer than expected");
  d.size = static_cast<std::size_t>(n);
  return d;
}

// Normalizes short pieces of text with the library, reusing its buffers from piece to piece.
class Normalizer {
 public:
  // Appends the NFC form of `piece` to `out`. A lone surrogate at its start (the only place one
  // can stand, see NfcCuts) has no NFC form and is kept as it stands.
  void append(std::u16string_view piece, UnitBuffer& out) {
    if (!piece.empty() && isSurrogate(piece[0]) &&
        !(piece.size() > 1 && isHighSurrogate(piece[0]) && isLowSurrogate(piece[1]))) {
      out.AppendUnit(piece[0]);
      piece.remove_prefix(1);
    }
    utf8_.clear();
    for (std::size_t i = 0; i < piece.size(); ++i) {
      char32_t cp = piece[i];
      if (isHighSurrogate(cp) && i + 1 < piece.size() && isLowSurrogate(piece[i + 1]))
        cp = combine(cp, piece[++i]);
      utf8proc_uint8_t bytes[4];
      const utf8proc_ssize_t n = utf8proc_encode_char(static_cast<utf8proc_int32_t>(cp), bytes);
      utf8_.append(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(n));
    }
    if (points_.empty()) points_.resize(64);
    utf8proc_ssize_t n = 0;
    for (;;) {
      n = utf8proc_decompose_custom(reinterpret_cast<const utf8proc_uint8_t*>(utf8_.data()),
                                    static_cast<utf8proc_ssize_t>(utf8_.size()), points_.data(),
                                    static_cast<utf8proc_ssize_t>(points_.size()), kNfcOptions,
                                    nullptr, nullptr);
      if (n < 0) normalizationFailed(n);
      if (static_cast<std::size_t>(n) <= points_.size()) break;
      points_.resize(static_cast<std::size_t>(n));  // the library asks for more room
    }
    n = utf8proc_normalize_utf32(points_.data(), n, kNfcOptions);
    if (n < 0) normalizationFailed(n);
    for (utf8proc_ssize_t k = 0; k < n; ++k) {
      const char32_t cp = static_cast<char32_t>(points_[static_cast<std::size_t>(k)]);
      if (cp < 0x10000) {
        out.AppendUnit(static_cast<char16_t>(cp));
      } else {
        out.AppendUnit(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
        out.AppendUnit(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
      }
    }
  }

 private:
  std::string utf8_;
  std::vector<utf8proc_int32_t> points_;  // the decomposition, then the composed form
};

// Whether a code point's decomposition composes back to it.
bool composesBack(char32_t cp, Decomposed d) {
  const utf8proc_ssize_t n = utf8proc_normalize_utf32(
      d.points.data(), static_cast<utf8proc_ssize_t>(d.size), kNfcOptions);
  if (n < 0) normalizationFailed(n);
  return n == 1 && static_cast<char32_t>(d.points[0]) == cp;
}

// Whether normalization leaves a code point alone wherever it stands and never reaches back
// across it: it is its own NFC form, has combining class 0, and never joins the character before
// it. Text can be normalized in pieces cut just before such a code point.
bool computeStable(char32_t cp) {
  if (cp < kFirstUnstable) return true;
  const utf8proc_property_t* p = utf8proc_get_property(static_cast<utf8proc_int32_t>(cp));
  if (p->combining_class != 0) return false;
  if (mayBeSecond(cp)) return false;
  if (p->decomp_seqindex == UINT16_MAX) return true;
  // A canonical decomposition that does not compose back (a singleton, an exclusion) changes.
  return composesBack(cp, decompose(cp));
}

// What the cuts need to know of a code point, from its decomposition.
struct Traits {
  bool stable = true;
  std::uint8_t leading = 0;    // non-starters that open the decomposition
  std::uint8_t trailing = 0;   // non-starters that close it: all of it when it has no starter
  bool allNonStarters = false;
  bool joinsPrevious = false;  // opens with a starter that the character before may join

  // One byte for the table; no decomposition holds more than three non-starters.
  std::uint8_t packed() const {
    return static_cast<std::uint8_t>(stable | leading << 1 | trailing << 3 | allNonStarters << 5 |
                                     joinsPrevious << 6);
  }
  static Traits unpacked(std::uint8_t b) {
    return {(b & 1) != 0, static_cast<std::uint8_t>(b >> 1 & 3),
            static_cast<std::uint8_t>(b >> 3 & 3), (b >> 5 & 1) != 0, (b >> 6 & 1) != 0};
  }
};

Traits computeTraits(char32_t cp) {
  Traits t;
  t.stable = computeStable(cp);
  // Most code points have no decomposition and combining class 0: nothing to count.
  const utf8proc_property_t* p = utf8proc_get_property(static_cast<utf8proc_int32_t>(cp));
  if (p->combining_class == 0 && p->decomp_seqindex == UINT16_MAX && !mayBeSecond(cp)) return t;
  const Decomposed d = decompose(cp);
  std::size_t leading = 0, trailing = 0;
  while (leading < d.size && combiningClass(static_cast<char32_t>(d.points[leading])) != 0)
    ++leading;
  while (trailing < d.size &&
         combiningClass(static_cast<char32_t>(d.points[d.size - 1 - trailing])) != 0)
    ++trailing;
  if (trailing > 3) throw std::logic_error("hyconv: a decomposition with more marks than expected");
  t.leading = static_cast<std::uint8_t>(leading);
  t.trailing = static_cast<std::uint8_t>(trailing);
  t.allNonStarters = leading == d.size;
  t.joinsPrevious = leading == 0 && mayBeSecond(static_cast<char32_t>(d.points[0]));
  return t;
}

// Stability (one bit) and traits (one byte) of every code point of the Basic Multilingual Plane;
// the rest are computed when met. A surrogate reads as stable with no traits: a pair is looked up
// as its code point, and a lone surrogate is kept as it stands. Filled a page of 256 code points
// at a time, the first time one of them is asked for, so that a text pays only for the scripts it
// holds; a page is written once, before it is marked ready, and read only after.
class CharTable {
 public:
  bool operator()(char32_t cp) const {
    ensure(cp);
    return (stable_[cp >> 6] >> (cp & 63)) & 1;
  }
  Traits traits(char32_t cp) const {
    ensure(cp);
    return Traits::unpacked(traits_[cp]);
  }

 private:
  static constexpr unsigned kPageBits = 8;
  void ensure(char32_t cp) const {
    const unsigned page = static_cast<unsigned>(cp >> kPageBits);
    if ((ready_[page >> 6].load(std::memory_order_acquire) >> (page & 63) & 1) == 0) fill(page);
  }
  void fill(unsigned page) const {
    const std::lock_guard<std::mutex> hold(lock_);
    if ((ready_[page >> 6].load(std::memory_order_relaxed) >> (page & 63) & 1) != 0) return;
    for (char32_t cp = page << kPageBits; cp < (page + 1) << kPageBits; ++cp) {
      const Traits t = isSurrogate(cp) ? Traits{} : computeTraits(cp);
      if (t.stable) stable_[cp >> 6] |= std::uint64_t{1} << (cp & 63);
      traits_[cp] = t.packed();
    }
    ready_[page >> 6].fetch_or(std::uint64_t{1} << (page & 63), std::memory_order_release);
  }
  mutable std::array<std::atomic<std::uint64_t>, (0x10000 >> kPageBits) / 64> ready_{};
  mutable std::mutex lock_;
  mutable std::array<std::uint64_t, 0x10000 / 64> stable_{};
  mutable std::array<std::uint8_t, 0x10000> traits_{};
};

const CharTable& charTable() {
  static const CharTable table;
  return table;
}

Traits traitsOf(char32_t cp) {
  return cp < 0x10000 ? charTable().traits(cp) : computeTraits(cp);
}

// The pairs of starters that join outside Hangul: the last character of the first one's
// decomposition, and the second. Found once, from every canonical composite whose decomposition
// ends in a starter and composes back.
std::vector<std::pair<char32_t, char32_t>> findStarterPairs() {
  std::vector<std::pair<char32_t, char32_t>> pairs;
  for (char32_t cp = 0; cp < 0x110000; ++cp) {
    if (isSurrogate(cp) || isHangulSyllable(cp)) continue;
    const utf8proc_property_t* p = utf8proc_get_property(static_cast<utf8proc_int32_t>(cp));
    if (p->decomp_seqindex == UINT16_MAX || p->decomp_type != 0) continue;
    const Decomposed d = decompose(cp);
    if (d.size < 2 || combiningClass(static_cast<char32_t>(d.points[d.size - 1])) != 0) continue;
    if (composesBack(cp, d))
      pairs.emplace_back(static_cast<char32_t>(d.points[d.size - 2]),
                         static_cast<char32_t>(d.points[d.size - 1]));
  }
  std::sort(pairs.begin(), pairs.end());
  return pairs;
}

// Whether `cp`, which opens with a starter that may join the one before, can join what `last`
// leaves: NFC joins two starters only where they stand side by side, so it is the last character
// of `last`'s decomposition that counts (a syllable of a consonant and a vowel ends in its vowel).
bool joins(char32_t last, char32_t cp) {
  const Decomposed before = decompose(last), here = decompose(cp);
  const char32_t x = static_cast<char32_t>(before.points[before.size - 1]);
  const char32_t second = static_cast<char32_t>(here.points[0]);
  if (isHangulVowel(second)) return isHangulLeading(x);
  if (isHangulTrailing(second)) return isHangulVowel(x);
  static const std::vector<std::pair<char32_t, char32_t>> pairs = findStarterPairs();
  return std::binary_search(pairs.begin(), pairs.end(), std::make_pair(x, second));
}

// The character starting at `i`: its code point (a lone surrogate as it stands), its length in
// units, and whether it is stable (above). A lone surrogate counts as stable.
struct Char {
  char32_t cp;
  std::size_t length;
  bool stable;
};
Char charAt(std::u16string_view t, std::size_t i, const CharTable& table) {
  const char16_t u = t[i];
  if (u < kFirstUnstable) return {u, 1, true};
  if (isHighSurrogate(u) && i + 1 < t.size() && isLowSurrogate(t[i + 1])) {
    const char32_t cp = combine(u, t[i + 1]);
    return {cp, 2, computeStable(cp)};
  }
  return {u, 1, table(u)};
}

}  // namespace

bool NfcCuts::before(char32_t cp) {
  const Traits t = isSurrogate(cp) ? Traits{} : traitsOf(cp);
  bool cut;
  if (t.leading > 0) {
    // A non-starter first: cut only where the run would grow too long.
    cut = nonStarters_ + t.leading > kMostNonStarters;
    if (cut) nonStarters_ = 0;
  } else {
    cut = t.stable || !t.joinsPrevious || last_ == kNone || !joins(last_, cp);
  }
  nonStarters_ = t.allNonStarters ? nonStarters_ + t.trailing : t.trailing;
  last_ = isSurrogate(cp) ? kNone : cp;
  return cut;
}

void appendNfc(std::u16string_view text, UnitBuffer& out) {
  const CharTable& table = charTable();
  Normalizer normalizer;
  std::size_t copied = 0;      // text before this is written
  std::size_t lastStable = 0;  // start of the last stable character seen (0: the text's start)
  std::size_t i = 0;
  while (i < text.size()) {
    // Most text: units below U+0300, copied at the end in one go.
    if (text[i] < kFirstUnstable) {
      while (i + 1 < text.size() && text[i + 1] < kFirstUnstable) ++i;
      lastStable = i++;
      continue;
    }
    const Char c = charAt(text, i, table);
    if (c.stable) {
      lastStable = i;
      i += c.length;
      continue;
    }
    // From the last stable character to the next one, the text goes to the normalizer in pieces,
    // cut where NfcCuts says. The last stable character is a cut, so the cuts read from there
    // are those of the whole text.
    const std::size_t from = lastStable;
    char16_t* w = out.claim(from - copied);
    std::copy(text.begin() + static_cast<std::ptrdiff_t>(copied),
              text.begin() + static_cast<std::ptrdiff_t>(from), w);
    out.commit(w + (from - copied));
    NfcCuts cuts;
    std::size_t piece = from, j = from;
    while (j < text.size()) {
      const Char here = charAt(text, j, table);
      if (j > from && here.stable) break;
      if (cuts.before(here.cp) && j > piece) {
        normalizer.append(text.substr(piece, j - piece), out);
        piece = j;
      }
      j += here.length;
    }
    normalizer.append(text.substr(piece, j - piece), out);
    copied = i = lastStable = j;
  }
  char16_t* w = out.claim(text.size() - copied);
  std::copy(text.begin() + static_cast<std::ptrdiff_t>(copied), text.end(), w);
  out.commit(w + (text.size() - copied));
}

static_assert(kFirstUnstable == 0x300, "isStableCharacter answers below it inline");

bool isStableFromU0300(char32_t cp) {
  if (cp < 0x10000) return !isSurrogate(cp) && charTable()(cp);
  return computeStable(cp);
}

namespace {

// The letters and marks of composeLetterAndMark, and their composites: a hash of the pairs, each
// slot holding letter << 32 | mark << 16 | composite (0: empty).
class LetterMarkPairs {
 public:
  LetterMarkPairs() {
    const auto itself = [](char32_t cp) {
      const Decomposed d = decompose(cp);
      return d.size == 1 && static_cast<char32_t>(d.points[0]) == cp;
    };
    for (char32_t cp = 0; cp < 0x10000; ++cp) {
      if (isSurrogate(cp) || isHangulSyllable(cp)) continue;
      const std::uint64_t bit = std::uint64_t{1} << (cp & 63);
      if (isStableCharacter(cp) && itself(cp))
        letters_[cp >> 6] |= bit;
      else if (combiningClass(cp) != 0 && itself(cp))
        marks_[cp >> 6] |= bit;
    }
    for (char32_t cp = 0; cp < 0x10000; ++cp) {
      if (isSurrogate(cp) || isHangulSyllable(cp)) continue;
      Decomposed d = decompose(cp);
      if (d.size != 2) continue;
      const auto letter = static_cast<char32_t>(d.points[0]);
      const auto mark = static_cast<char32_t>(d.points[1]);
      if (letter >= 0x10000 || mark >= 0x10000 || !has(letters_, letter) || !has(marks_, mark) ||
          !composesBack(cp, d))
        continue;
      std::size_t slot = slotOf(letter, mark);
      while (slots_[slot] != 0) slot = (slot + 1) % kSlots;
      slots_[slot] = std::uint64_t{letter} << 32 | std::uint64_t{mark} << 16 | cp;
    }
  }
  bool compose(char32_t letter, char32_t mark, char32_t& composite) const {
    if (letter >= 0x10000 || mark >= 0x10000 || !has(letters_, letter) || !has(marks_, mark))
      return false;
    const std::uint64_t want = std::uint64_t{letter} << 32 | std::uint64_t{mark} << 16;
    composite = 0;
    for (std::size_t slot = slotOf(letter, mark); slots_[slot] != 0; slot = (slot + 1) % kSlots) {
      if ((slots_[slot] & ~std::uint64_t{0xFFFF}) == want) {
        composite = static_cast<char32_t>(slots_[slot] & 0xFFFF);
        break;
      }
    }
    return true;
  }

 private:
  // About a thousand pairs: a quarter of the slots.
  static constexpr std::size_t kSlots = 4096;
  using Bits = std::array<std::uint64_t, 0x10000 / 64>;
  static bool has(const Bits& bits, char32_t cp) { return (bits[cp >> 6] >> (cp & 63)) & 1; }
  static std::size_t slotOf(char32_t letter, char32_t mark) {
    return static_cast<std::size_t>(((letter << 16 | mark) * 0x9E3779B1u) >> 20);
  }
  Bits letters_{}, marks_{};
  std::array<std::uint64_t, kSlots> slots_{};
};

}  // namespace

bool composeLetterAndMark(char32_t letter, char32_t mark, char32_t& composite) {
  static const LetterMarkPairs pairs;
  return pairs.compose(letter, mark, composite);
}

bool isNfc(std::u16string_view text) {
  const CharTable& table = charTable();
  // Checks the units of [i, to) one by one; false at the first unstable character.
  const auto checkEach = [&](std::size_t& i, std::size_t to) {
    while (i < to) {
      if (text[i] < kFirstUnstable) {
        ++i;
        continue;
      }
      const Char c = charAt(text, i, table);
      if (!c.stable) return false;
      i += c.length;
    }
    return true;
  };
  // Eight units below U+0300 at a time, tested together as one vector. A vector that fails goes
  // unit by unit.
  using Units = std::uint16_t __attribute__((vector_size(16)));
  using Words = std::uint64_t __attribute__((vector_size(16)));
  std::size_t i = 0;
  while (i + 8 <= text.size()) {
    Units v;
    std::memcpy(&v, text.data() + i, sizeof v);
    const Words above = reinterpret_cast<Words>(v >= static_cast<std::uint16_t>(kFirstUnstable));
    if ((above[0] | above[1]) == 0) {
      i += 8;
      continue;
    }
    // Letters with diacritics above U+0300 (Latin text is full of them): looked up without a
    // branch a unit; surrogates and unstable units go one by one.
    bool plain = true;
    for (std::size_t k = 0; k < 8; ++k) {
      const char16_t u = text[i + k];
      plain &= table(u) & !isSurrogate(u);
    }
    if (plain)
      i += 8;
    else if (!checkEach(i, i + 8))
      return false;
  }
  return checkEach(i, text.size());
}

void NfcCutScan::readOn(std::u16string_view text) {
  std::size_t end = text.size();
  if (end > read_ && isHighSurrogate(text[end - 1])) --end;  // its low half may follow
  if (end <= read_) return;
  // The last stable character among the new units is a cut, and the cuts after it depend on
  // nothing before it, so reading starts over there. In most text it is the last character, and
  // only it is read; after a run of marks, only the run.
  const CharTable& table = charTable();
  for (std::size_t j = end; j-- > read_;) {
    const char16_t u = text[j];
    if (isLowSurrogate(u) && j > read_ && isHighSurrogate(text[j - 1])) {
      if (computeStable(combine(text[j - 1], u))) {
        restartAt(j - 1);
        break;
      }
      --j;
      continue;
    }
    if (u < kFirstUnstable || isSurrogate(u) || table(u)) {
      restartAt(j);
      break;
    }
  }
  for (std::size_t j = read_; j < end;) {
    const Char c = charAt(text.substr(0, end), j, table);
    if (cuts_.before(c.cp)) lastCut_ = j;
    j += c.length;
  }
  read_ = end;
}

}  // namespace hyconv::unicode
