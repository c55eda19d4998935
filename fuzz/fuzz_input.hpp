// What the fuzz targets share: how an input becomes choices and a text, and the checks against
// the whole-text conversion of UTF-16 units (the rule walk), which is the reference.
//
// An input is three bytes of choices, then the text, a character per byte:
//
//   byte 0     the pair, an index into hyconv::pairs() (modulo their number)
//   byte 1     bits 0-2: the way of feeding (Way); bits 3-4: the form of the text (Form);
//              bits 5-6: the tier of kernels: 0 the run's, 1 the scalar one, 2 and 3 the
//              other tiers the processor has (AVX2 on a processor with AVX-512)
//   byte 2     the seed of the piece sizes
//   the rest   the text (unitsOf): bytes below 0x80 are ASCII, controls among them; 0x80-0xD6
//              are U+0531-U+0587, the Armenian letters, signs and the ligature; 0xD7-0xFE name
//              a character of kSpecial; 0xFF and the two bytes after it are one UTF-16 unit
//              (high byte first), any unit at all, lone surrogates included.
//
// The slow target runs every pair and every way on each input, so of the choices it reads only
// the kernels and the seed; the same seeds and reproducers serve every target.
// fuzz/make_seeds.py writes seeds in this form and reads kSpecial from this file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "simd/kernels.hpp"
#include "hyconv/hyconv.hpp"
#include "spelt_utf8.hpp"

namespace hyconv::fuzz {

inline constexpr std::size_t kHeader = 3;

// Characters the schemes care about beyond ASCII and the Armenian block, one input byte each:
// the letters with diacritics that the romanisations write and the reverses read, the marks
// that compose into them (Latin text is normalized before it is read), Armenian punctuation
// outside the block, and the quotation marks of real documents. Anything else is three bytes
// away (0xFF and the unit).
constexpr std::u16string_view kSpecial[] = {
    u"\u0112", u"\u0113", u"\u011A", u"\u011B", u"\u014C", u"\u014D", u"\u1E5A", u"\u1E5B",
    u"\u00CB", u"\u00EB", u"\u00C7", u"\u00E7", u"\u017D", u"\u017E", u"\u0120", u"\u0121",
    u"\u010C", u"\u010D", u"\u0160", u"\u0161", u"\u00D2", u"\u00F2", u"\u1E58", u"\u1E59",
    u"\u018E", u"\u018F", u"\u0141", u"\u0142", u"\u01F0", u"\uE14B", u"\u030C", u"\u0304",
    u"\u0307", u"\u0308", u"\u0323", u"\u0327", u"\u0300", u"\u0589", u"\u058A", u"\u00AB",
};
static_assert(std::size(kSpecial) == 0xFF - 0xD7, "every byte from 0xD7 to 0xFE names one");

inline std::u16string unitsOf(std::string_view data) {
  std::u16string text;
  for (std::size_t i = 0; i < data.size(); ++i) {
    const auto b = static_cast<std::uint8_t>(data[i]);
    if (b < 0x80) {
      text.push_back(b);
    } else if (b <= 0xD6) {
      text.push_back(static_cast<char16_t>(0x0531 + (b - 0x80)));
    } else if (b < 0xFF) {
      text += kSpecial[b - 0xD7];
    } else if (i + 2 < data.size()) {
      text.push_back(static_cast<char16_t>(static_cast<std::uint8_t>(data[i + 1]) << 8 |
                                           static_cast<std::uint8_t>(data[i + 2])));
      i += 2;
    } else {
      break;  // a unit cut short by the end of the input
    }
  }
  return text;
}

// Each byte as the unit of its value, as ArmSCII-8 text is held.
inline std::u16string rawUnits(std::string_view data) {
  std::u16string units;
  for (const char c : data) units.push_back(static_cast<std::uint8_t>(c));
  return units;
}

// Units as the byte faces take and give them: ArmSCII-8 a byte a unit, anything else UTF-8.
inline std::string bytesOf(std::u16string_view units, bool armscii8) {
  if (!armscii8) return hyconv::test::speltUtf8(units);
  std::string out;
  for (const char16_t u : units) out += static_cast<char>(u);
  return out;
}

// The pairs whose source is read from UTF-8 or ArmSCII-8 bytes: all but utf16's, which read
// UTF-16 bytes (fuzz_all.cpp checks those by themselves).
inline const std::vector<hyconv::Pair>& bytePairs() {
  static const auto& list = *new std::vector<hyconv::Pair>([] {
    std::vector<hyconv::Pair> v;
    for (const hyconv::Pair& p : hyconv::pairs())
      if (p.from != hyconv::Scheme::UTF16) v.push_back(p);
    return v;
  }());
  return list;
}

// Units as UTF-16 bytes after a byte order mark, in either order.
inline std::string utf16Bytes(std::u16string_view units, bool bigEndian) {
  std::string out;
  const auto put = [&](char16_t u) {
    const char high = static_cast<char>(u >> 8), low = static_cast<char>(u & 0xFF);
    out += bigEndian ? high : low;
    out += bigEndian ? low : high;
  };
  put(0xFEFF);
  for (const char16_t u : units) put(u);
  return out;
}

inline void check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "mismatch: %s\n", what);
    std::abort();
  }
}

// Any bytes read as UTF-8, apart from the library's decoder, by the rules it promises: a byte
// order mark that opens the text is dropped; each maximal ill-formed subpart (a byte that cannot
// start a sequence, or a start that the next byte does not continue) is one U+FFFD.
struct Utf8Read {
  std::u16string units;
  std::size_t replaced = 0;
  std::size_t firstError = SIZE_MAX;  // offset of the first ill-formed sequence, if any
};

inline Utf8Read readUtf8(std::string_view bytes) {
  Utf8Read r;
  const auto* d = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  std::size_t i = bytes.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
  while (i < n) {
    const unsigned b = d[i];
    if (b < 0x80) {
      r.units.push_back(static_cast<char16_t>(b));
      ++i;
      continue;
    }
    // How many bytes follow the lead, and the range of the first of them.
    std::size_t more = 0;
    unsigned lo = 0x80, hi = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) more = 1;
    else if (b == 0xE0) more = 2, lo = 0xA0;
    else if (b == 0xED) more = 2, hi = 0x9F;
    else if (b >= 0xE1 && b <= 0xEF) more = 2;
    else if (b == 0xF0) more = 3, lo = 0x90;
    else if (b == 0xF4) more = 3, hi = 0x8F;
    else if (b >= 0xF1 && b <= 0xF3) more = 3;
    std::size_t good = 1;  // bytes of the sequence that fit so far
    if (more > 0) {
      while (good <= more && i + good < n) {
        const unsigned c = d[i + good];
        if (c < (good == 1 ? lo : 0x80) || c > (good == 1 ? hi : 0xBF)) break;
        ++good;
      }
    }
    if (more == 0 || good <= more) {
      if (r.firstError == SIZE_MAX) r.firstError = i;
      ++r.replaced;
      r.units.push_back(0xFFFD);
      i += good;
      continue;
    }
    char32_t cp = b & (0x3F >> more);
    for (std::size_t k = 1; k <= more; ++k) cp = cp << 6 | (d[i + k] & 0x3F);
    if (cp < 0x10000) {
      r.units.push_back(static_cast<char16_t>(cp));
    } else {
      r.units.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
      r.units.push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
    }
    i += more + 1;
  }
  return r;
}

// The kernels for one input (`choice`, bits 5-6 of its byte 1): the tier of the run (the best
// the processor has, or the one HYCONV_KERNELS names), the scalar tier, or another the processor
// has, so that fuzzing covers every tier it can run. Converters read the choice when they are
// made, so it is made before any of them.
inline void chooseKernels(unsigned choice) {
  using hyconv::simd::Tier;
  static const Tier ofTheRun = hyconv::simd::kernels().tier;
  static const std::vector<Tier> others = [] {
    std::vector<Tier> found;
    for (const Tier t : hyconv::simd::kTiers)
      if (t != Tier::Scalar && t != ofTheRun && hyconv::simd::available(t)) found.push_back(t);
    return found;
  }();
  const Tier tier = choice == 1                      ? Tier::Scalar
                    : choice >= 2 && !others.empty() ? others[(choice - 2) % others.size()]
                                                     : ofTheRun;
  hyconv::simd::use(tier);
}

// Piece sizes taken from a seed: mostly small, some empty, some larger than the text (with
// `large`, 1 MiB). On a long text the small pieces grow with it, so that a run stays quick.
class Cuts {
 public:
  Cuts(std::uint8_t seed, std::size_t textSize, bool large)
      : state_(seed | 1u),
        scale_(1 + textSize / 1024),
        past_(large ? std::size_t{1} << 20 : textSize + 1) {}
  std::size_t next() {
    state_ = state_ * 1103515245u + 12345u;
    const unsigned r = (state_ >> 16) & 0xFF;
    if (r < 16) return 0;
    if (r < 24) return past_;
    return (1 + r % 13) * scale_ - (r & 1);  // odd sizes too, to cut inside sequences
  }

 private:
  unsigned state_;
  std::size_t scale_;
  std::size_t past_;
};

// The byte converters promise a bound on what each call appends.
template <class Converter, class Text>
void feedChecked(Converter& c, std::basic_string_view<typename Text::value_type> piece,
                 Text& out) {
  if constexpr (std::is_same_v<Converter, hyconv::ByteStreamConverter>) {
    const std::size_t bound = c.maxOutput(piece.size());
    const std::size_t before = out.size();
    c.feed(piece, out);
    check(out.size() - before <= bound, "output bound of feed");
  } else {
    c.feed(piece, out);
  }
}

template <class Converter, class Text>
void finishChecked(Converter& c, Text& out) {
  if constexpr (std::is_same_v<Converter, hyconv::ByteStreamConverter>) {
    const std::size_t bound = c.maxOutput(0);
    const std::size_t before = out.size();
    c.finish(out);
    check(out.size() - before <= bound, "output bound of finish");
  } else {
    c.finish(out);
  }
}

// The text fed in pieces cut by `cuts`, then finished.
template <class Converter, class Text>
Text streamed(Converter& c, const Text& text, Cuts& cuts) {
  using View = std::basic_string_view<typename Text::value_type>;
  Text out;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t n = cuts.next();
    feedChecked(c, View(text).substr(at, n), out);
    at += n < text.size() - at ? n : text.size() - at;
  }
  finishChecked(c, out);
  return out;
}

}  // namespace hyconv::fuzz
