#include "engine/nfc.hpp"

#include <utf8proc.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "engine/utf8.hpp"

namespace hyconv::engine {
namespace {

constexpr bool isHighSurrogate(char32_t u) { return u >= 0xD800 && u <= 0xDBFF; }
constexpr bool isLowSurrogate(char32_t u) { return u >= 0xDC00 && u <= 0xDFFF; }
constexpr char32_t combine(char32_t high, char32_t low) {
  return 0x10000 + ((high - 0xD800) << 10) + (low - 0xDC00);
}

// No code point below U+0300 combines with its neighbours or changes under NFC.
constexpr char32_t kFirstUnstable = 0x0300;

// UTF-16 without lone surrogates as UTF-8, for the normalizer.
std::string utf8Of(std::u16string_view units) {
  std::string out;
  Utf8Encoder encoder;
  encoder.encode(units, out);
  encoder.finish(out);
  return out;
}

// NFC of well-formed UTF-8 by the library, as UTF-16 appended to `out`.
void normalizeUtf8(const std::string& utf8, UnitBuffer& out) {
  utf8proc_uint8_t* result = nullptr;
  const utf8proc_ssize_t n =
      utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(utf8.data()),
                   static_cast<utf8proc_ssize_t>(utf8.size()), &result,
                   static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE));
  const std::unique_ptr<utf8proc_uint8_t, decltype(&std::free)> owned(result, &std::free);
  if (n < 0) {
    if (n == UTF8PROC_ERROR_NOMEM) throw std::bad_alloc();
    throw std::logic_error(std::string("hyconv: normalization failed: ") + utf8proc_errmsg(n));
  }
  utf8proc_ssize_t i = 0;
  while (i < n) {
    utf8proc_int32_t cp = 0;
    const utf8proc_ssize_t len = utf8proc_iterate(result + i, n - i, &cp);
    if (len <= 0) throw std::logic_error("hyconv: normalization gave ill-formed UTF-8");
    i += len;
    if (cp < 0x10000) {
      out.AppendUnit(static_cast<char16_t>(cp));
    } else {
      out.AppendUnit(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
      out.AppendUnit(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
    }
  }
}

// Whether normalization leaves a code point alone wherever it stands and never reaches back
// across it: it is its own NFC form, has combining class 0, and never joins the character before
// it. Text can be normalized in pieces cut just before such a code point.
bool computeStable(char32_t cp) {
  if (cp < kFirstUnstable) return true;
  const utf8proc_property_t* p = utf8proc_get_property(static_cast<utf8proc_int32_t>(cp));
  if (p->combining_class != 0) return false;
  // The second character of a canonical composition.
  if (p->comb_index != UINT16_MAX && p->comb_index >= 0x8000) return false;
  // Hangul vowels and trailing consonants join the syllable before them.
  if ((cp >= 0x1161 && cp <= 0x1175) || (cp >= 0x11A8 && cp <= 0x11C2)) return false;
  if (p->decomp_seqindex == UINT16_MAX) return true;
  // A canonical decomposition that does not compose back (a singleton, an exclusion) changes.
  const char16_t pair[2] = {static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)),
                            static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF))};
  const char16_t single = static_cast<char16_t>(cp);
  UnitBuffer normalized;
  normalizeUtf8(utf8Of(cp < 0x10000 ? std::u16string_view(&single, 1)
                                    : std::u16string_view(pair, 2)),
                normalized);
  const std::u16string_view v = normalized.view();
  return cp < 0x10000 ? (v.size() == 1 && v[0] == cp)
                      : (v.size() == 2 && combine(v[0], v[1]) == cp);
}

// computeStable for every code point of the Basic Multilingual Plane, one bit each.
class StableTable {
 public:
  StableTable() {
    for (char32_t cp = 0; cp < 0x10000; ++cp)
      if (isHighSurrogate(cp) || isLowSurrogate(cp) || computeStable(cp))
        bits_[cp >> 6] |= std::uint64_t{1} << (cp & 63);
  }
  bool operator()(char32_t cp) const { return (bits_[cp >> 6] >> (cp & 63)) & 1; }

 private:
  std::array<std::uint64_t, 0x10000 / 64> bits_{};
};

const StableTable& stableTable() {
  static const StableTable table;
  return table;
}

// Whether the character starting at `i` is stable (above), and its length in units. A lone
// surrogate is kept as it stands and counts as stable.
struct Char {
  bool stable;
  std::size_t length;
};
Char charAt(std::u16string_view t, std::size_t i, const StableTable& table) {
  const char16_t u = t[i];
  if (u < kFirstUnstable) return {true, 1};
  if (isHighSurrogate(u) && i + 1 < t.size() && isLowSurrogate(t[i + 1]))
    return {computeStable(combine(u, t[i + 1])), 2};
  return {table(u), 1};
}

// Where the text after `from` first reaches a stable character: its start, or the text's end.
std::size_t nextStable(std::u16string_view t, std::size_t from, const StableTable& table) {
  while (from < t.size()) {
    const Char c = charAt(t, from, table);
    if (c.stable) return from;
    from += c.length;
  }
  return t.size();
}

}  // namespace

void appendNfc(std::u16string_view text, UnitBuffer& out) {
  const StableTable& table = stableTable();
  std::size_t copied = 0;     // text before this is written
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
    // The stretch from the last stable character to the next one is normalized as a whole.
    std::size_t from = lastStable;
    const bool pairAtFrom = from + 1 < text.size() && isHighSurrogate(text[from]) &&
                            isLowSurrogate(text[from + 1]);
    if (from < i && (isHighSurrogate(text[from]) || isLowSurrogate(text[from])) && !pairAtFrom)
      ++from;  // a lone surrogate has no NFC form: it stays, and the stretch starts after it
    const std::size_t to = nextStable(text, i + c.length, table);
    char16_t* w = out.claim(from - copied);
    std::copy(text.begin() + static_cast<std::ptrdiff_t>(copied),
              text.begin() + static_cast<std::ptrdiff_t>(from), w);
    out.commit(w + (from - copied));
    // No lone surrogate lies inside: each counts as stable.
    normalizeUtf8(utf8Of(text.substr(from, to - from)), out);
    copied = i = lastStable = to;
  }
  char16_t* w = out.claim(text.size() - copied);
  std::copy(text.begin() + static_cast<std::ptrdiff_t>(copied), text.end(), w);
  out.commit(w + (text.size() - copied));
}

bool isStableCharacter(char32_t cp) {
  if (cp < kFirstUnstable) return true;
  if (cp < 0x10000) return !isHighSurrogate(cp) && !isLowSurrogate(cp) && stableTable()(cp);
  return computeStable(cp);
}

bool isNfc(std::u16string_view text) {
  const StableTable& table = stableTable();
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
      plain &= table(u) & !isHighSurrogate(u) & !isLowSurrogate(u);
    }
    if (plain)
      i += 8;
    else if (!checkEach(i, i + 8))
      return false;
  }
  return checkEach(i, text.size());
}

std::size_t lastNfcBoundary(std::u16string_view text) {
  const StableTable& table = stableTable();
  for (std::size_t j = text.size(); j-- > 0;) {
    const char16_t u = text[j];
    if (u < kFirstUnstable) return j;
    if (j + 1 == text.size() && isHighSurrogate(u)) continue;
    if (isLowSurrogate(u) && j > 0 && isHighSurrogate(text[j - 1])) {
      if (computeStable(combine(text[j - 1], u))) return j - 1;
      --j;
      continue;
    }
    if (table(u)) return j;
  }
  return 0;
}

}  // namespace hyconv::engine
