// What every romanisation shares: the letter table's shape, and the rows for everything that is
// not a letter (ASCII with "." and ":" changing places, line breaks, the Armenian signs).
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "encoding/armenian.hpp"
#include "engine/engine.hpp"
#include "engine/byte_cursors.hpp"
#include "simd/kernels.hpp"

namespace hyconv::romanise {

using armenian::Glyph;
using armenian::ArmSCII8Source;
using armenian::UnicodeSource;
using armenian::Letter;
using engine::UnitBuffer;

// How a letter is written when no context rule applies: capital and small.
struct Spelling {
  engine::ShortUnits capital;
  engine::ShortUnits small;
};
// Indexed by letter, AYB to FEH.
using LetterTable = std::array<Spelling, armenian::kLetterCount>;

inline void writeLetter(UnitBuffer& out, const LetterTable& table, Glyph g) {
  if (!g.isLetter()) __builtin_unreachable();  // said for the compiler, which cannot see it
  out.append(g.capital ? table[g.letter].capital : table[g.letter].small);
}

// ECH joins a YIWN of either case only as the very next unit.
template <class Source, class Cursor>
bool yiwnNext(Cursor c) {
  return Source::decode(c.after(1)).is(armenian::YIWN);
}

// VO joins a YIWN of the given case standing next or two after it, whatever is between them.
template <class Source, class Cursor>
bool yiwnAhead(Cursor c, bool capital) {
  const auto isYiwn = [capital](Glyph g) { return g.is(armenian::YIWN) && g.capital == capital; };
  return isYiwn(Source::decode(c.after(1))) || isYiwn(Source::decode(c.after(2)));
}

// Where the romanisations differ on signs.
struct SignStyle {
  char16_t unicodeFullStop;  // what U+0589 writes (an ArmSCII-8 full stop always writes ".")
  bool keepsQuestionMark;    // whether the Armenian question mark is written as U+055E
};

inline constexpr char16_t kAbbreviationOut = 0x0098;  // the one unit written for the mark

// Every unit that is neither a letter nor the ligature writes at most one unit: this one, or
// nothing (kNoUnit). The ASCII range is copied except that "." and ":" change places (":" being
// how the Armenian full stop is typed in ArmSCII-8 text); control units are copied; Armenian
// signs become ASCII signs. From Unicode, everything else beyond ASCII (punctuation of real
// documents, other scripts) is copied; from ArmSCII-8, the standard's punctuation codes give
// the characters they stand for, and the codes without a character give nothing.
template <class Source>
constexpr int signOutput(int unit, SignStyle style) {
  namespace a = armenian;
  if (unit >= 0x20 && unit <= 0x7E) return unit == u'.' ? u':' : unit == u':' ? u'.' : unit;
  if (a::isControl(unit)) return unit;
  if constexpr (Source::kIsArmSCII8) {
    switch (unit) {
      case a::armscii8::kFullStop: return u'.';
      case a::armscii8::kDot: return u':';
      case a::armscii8::kComma: return u'`';
      case a::armscii8::kAsciiComma: return u',';
      case a::armscii8::kAbbreviationMark:
      case a::armscii8::kAbbreviationMarkAlt: return kAbbreviationOut;
      case a::armscii8::kExclamationMark: return u'~';
      case a::armscii8::kQuestionMark:
        return style.keepsQuestionMark ? a::kQuestionMark : engine::kNoUnit;
      case a::armscii8::kNoBreakSpace: return a::kNoBreakSpace;
      case a::armscii8::kRightParenthesis: return u')';
      case a::armscii8::kLeftParenthesis: return u'(';
      case a::armscii8::kRightGuillemet: return a::kRightGuillemet;
      case a::armscii8::kLeftGuillemet: return a::kLeftGuillemet;
      case a::armscii8::kHyphen: return u'-';
      case a::armscii8::kEllipsis: return a::kEllipsis;
      default:
        return engine::kNoUnit;  // the emphasis mark, the apostrophe, codes without a character
    }
  } else {
    switch (unit) {
      case a::kFullStop: return style.unicodeFullStop;
      case a::kComma: return u'`';
      case a::kAbbreviationMark: return kAbbreviationOut;
      case a::kExclamationMark: return u'~';
      case a::kQuestionMark: return style.keepsQuestionMark ? a::kQuestionMark : engine::kNoUnit;
      case a::kHyphen: return u'-';
      default:
        // The Armenian signs without a row of their own write nothing: the modifier letter left
        // half ring, the apostrophe, the emphasis mark.
        if (unit >= 0x0559 && unit <= 0x055F) return engine::kNoUnit;
        return unit >= 0x80 ? unit : engine::kNoUnit;
    }
  }
}

template <class Source>
void writeSign(int unit, UnitBuffer& out, SignStyle style) {
  const int written = signOutput<Source>(unit, style);
  if (written != engine::kNoUnit) out.AppendUnit(static_cast<char16_t>(written));
}

// A shortcut past a scheme's rule list: for every unit a source can hold, what the unit writes
// when its output does not depend on its neighbours, compiled once from the scheme's letter
// table, ligature and signs; the rule list gives the same. ECH, VO and YIWN (and the ligature,
// where a scheme's rules decide it) are left to the rule list.
template <class Source>
class PlainTable {
 public:
  // Every unit beyond these writes nothing from ArmSCII-8 and is copied from Unicode, in every
  // romanisation.
  static constexpr std::size_t kSize = Source::kIsArmSCII8 ? 0x100 : 0x590;

  // `ligature` is null where the scheme's rules write the ligature.
  constexpr PlainTable(const LetterTable& letters, const engine::ShortUnits* ligature,
                       SignStyle style) {
    for (std::size_t u = 0; u < kSize; ++u) {
      Row& row = rows_[u];
      row = Row{};  // spelt out: the compiler does not keep default members in a constant table
      const Glyph g = Source::decode(static_cast<int>(u));
      if (g.is(armenian::ECH) || g.is(armenian::VO) || g.is(armenian::YIWN) ||
          (g.isLigature() && ligature == nullptr)) {
        row.contextual = true;
      } else if (g.isLigature()) {
        row.units = *ligature;
      } else if (g.isLetter()) {
        row.units = g.capital ? letters[g.letter].capital : letters[g.letter].small;
      } else if (const int w = signOutput<Source>(static_cast<int>(u), style);
                 w != engine::kNoUnit) {
        row.units.units[0] = static_cast<char16_t>(w);
        row.units.size = 1;
      }
    }
  }

  // Writes the units from `p` on for as long as they need no context, and returns the position
  // of the first one that does (or `end`). A tight loop: most text is such units.
  std::ptrdiff_t writeRun(const engine::Input& in, std::ptrdiff_t p, std::ptrdiff_t end,
                          UnitBuffer& out) const {
    char16_t* w =
        out.claim(engine::checkedMul(engine::ShortUnits::kMax, static_cast<std::size_t>(end - p)));
    for (; p < end; ++p) {
      const auto unit = static_cast<std::size_t>(in.inside(p));
      if (unit >= kSize) {
        if constexpr (!Source::kIsArmSCII8) *w++ = static_cast<char16_t>(unit);
        continue;
      }
      const Row& row = rows_[unit];
      if (row.contextual) break;
      std::copy_n(row.units.units, engine::ShortUnits::kMax, w);
      w += row.units.size;
    }
    out.commit(w);
    return p;
  }

  struct Row {
    engine::ShortUnits units;
    bool contextual = false;
  };
  constexpr const Row& operator[](std::size_t unit) const { return rows_[unit]; }

 private:
  std::array<Row, kSize> rows_{};
};

// The walk of a romanisation: runs of units that need no context go through the shortcut, and
// the scheme's rule list is evaluated at every other position.
template <auto Rules, class Source>
void walk(const PlainTable<Source>& plain, const engine::Input& in, std::ptrdiff_t begin,
          std::ptrdiff_t end, UnitBuffer& out) {
  for (std::ptrdiff_t p = begin; p < end;) {
    p = plain.writeRun(in, p, end, out);
    if (p < end) Rules(engine::Cursor(in, p++), out);
  }
}

// What the shortcut writes for each unit, compiled to UTF-8.
template <class Source, const PlainTable<Source>& Plain>
const std::array<engine::Entry, PlainTable<Source>::kSize>& utf8Table() {
  using Table = std::array<engine::Entry, PlainTable<Source>::kSize>;
  static const Table table = [] {
    Table t{};
    for (std::size_t u = 0; u < t.size(); ++u)
      if (!Plain[u].contextual) t[u] = engine::entryOf(Plain[u].units.view());
    return t;
  }();
  return table;
}

// The walk of a romanisation from ArmSCII-8 straight to UTF-8: what the shortcut writes for each
// byte, compiled to UTF-8, and the rule list, reading the bytes as its units, at every other
// position. `Rules` is the scheme's rule list over engine::ByteCursor.
template <const PlainTable<ArmSCII8Source>& Plain, auto Rules>
char* walkBytes(const unsigned char* d, std::size_t size, std::size_t begin, std::size_t end,
                char* w, engine::Scratch& s) {
  const auto& table = utf8Table<ArmSCII8Source, Plain>();
  for (std::size_t p = begin; p < end; ++p) {
    const engine::Entry& e = table[d[p]];
    w = e.contextual ? engine::throughRules<false>(
                           [&](UnitBuffer& out) { Rules(engine::ByteCursor(d, size, p), out); }, w, s)
                     : engine::put(w, e);
  }
  return w;
}

// What the context rules can tell apart about a unit one or two before or after a letter: eight
// classes. Any two units of a class give the same output from every scheme's context rules, in
// any of the four places (the word starts, YIWN of either case, the vowel letters that make a
// "ye"); fast_paths_test puts every character of up to two bytes of UTF-8 there.
enum NeighbourClass : std::uint8_t {
  kAtEdge,  // nothing: the text starts or ends there
  kSpace,
  kCarriageReturn,
  kLineFeed,
  kSmallYiwn,
  kCapitalYiwn,
  kVowelLetter,
  kOtherUnit,
};
// A unit of each class, in that order.
inline constexpr int kClassSample[] = {engine::kNoUnit, u' ',   u'\r',  u'\n',
                                       0x0582,          0x0552, 0x0561, u'b'};

template <class Source>
constexpr std::uint8_t neighbourClass(int unit) {
  switch (unit) {
    case engine::kNoUnit: return kAtEdge;
    case u' ': return kSpace;
    case u'\r': return kCarriageReturn;
    case u'\n': return kLineFeed;
    default: break;
  }
  const Glyph g = Source::decode(unit);
  if (g.is(armenian::YIWN)) return g.capital ? kCapitalYiwn : kSmallYiwn;
  switch (g.letter) {
    case armenian::AYB:
    case armenian::ECH:
    case armenian::EH:
    case armenian::ET:
    case armenian::INI:
    case armenian::VO:
    case armenian::OH: return kVowelLetter;
    default: return kOtherUnit;
  }
}

// The tables of the wide kernel for one scheme, compiled from its shortcut and its rule list: the
// rules are run once for every context letter and every class of its four neighbours, on a sample
// unit of each class. Null where the scheme does not fit the kernel (a rule looking farther than
// two units, an output longer than four bytes); its text then takes the walk below.
template <const PlainTable<UnicodeSource>& Plain, auto Rules>
std::unique_ptr<simd::RomanUtf8Tables> compileWide() {
  using Tables = simd::RomanUtf8Tables;
  constexpr std::size_t kSize = PlainTable<UnicodeSource>::kSize;
  const auto& table = utf8Table<UnicodeSource, Plain>();
  const auto entryOfUnit = [&](int u) {
    return static_cast<std::size_t>(u) < kSize ? table[static_cast<std::size_t>(u)]
                                               : engine::entryOf(std::u16string(1, char16_t(u)));
  };
  auto t = std::make_unique<Tables>();
  int letterUnits[Tables::kLetters];
  int letters = 0;
  t->longest = 0;
  for (int i = 0; i < 256; ++i) {
    const int u = i < 0x80 ? i : 0x530 + (i - 0x80);
    const std::uint8_t cls = neighbourClass<UnicodeSource>(u);
    const engine::Entry e = entryOfUnit(u);
    for (int k = 0; k < 4; ++k) t->out[k][i] = 0;
    if (e.contextual) {
      if (letters == Tables::kLetters) return nullptr;
      letterUnits[letters] = u;
      t->out[0][i] = static_cast<std::uint8_t>(letters++);
      t->lengthClass[i] = static_cast<std::uint8_t>(0x80 | cls << 3);
    } else {
      if (e.length > 4) return nullptr;
      for (int k = 0; k < e.length; ++k) t->out[k][i] = static_cast<std::uint8_t>(e.bytes[k]);
      t->longest = std::max<int>(t->longest, e.length);
      t->lengthClass[i] = static_cast<std::uint8_t>(e.length | cls << 3);
    }
  }
  // The other characters of two bytes must write themselves and be of one class. Those of three
  // bytes do, as in the walk below, and are of no class the rules name.
  t->copyClass = kOtherUnit;
  for (int u = 0x80; u < 0x800; ++u) {
    if (u >= 0x530 && u < 0x5B0) continue;
    const engine::Entry e = entryOfUnit(u);
    if (e.contextual || e.length != 2 ||
        static_cast<unsigned char>(e.bytes[0]) != (0xC0 | (u >> 6)) ||
        static_cast<unsigned char>(e.bytes[1]) != (0x80 | (u & 0x3F)) ||
        neighbourClass<UnicodeSource>(u) != kOtherUnit)
      return nullptr;
  }
  // What each context letter writes beside neighbours of every class. A run of the rules that
  // reads only some of the four places gives the same wherever the others change: every key
  // that agrees with it there is filled from that one run.
  struct Written {
    std::uint8_t bytes[4] = {};
    int length = -1;  // -1 until filled
    bool operator==(const Written&) const = default;
  };
  constexpr int kClasses = 1 << Tables::kClassBits;
  constexpr int kKeys = kClasses * kClasses * kClasses * kClasses;  // before2 before1 after1 after2
  constexpr unsigned kPlaceRead[4] = {engine::Neighbours::kReadBefore2, engine::Neighbours::kReadBefore1,
                                      engine::Neighbours::kReadAfter1, engine::Neighbours::kReadAfter2};
  const auto classIn = [](int key, int place) {
    return (key >> (Tables::kClassBits * (3 - place))) & (kClasses - 1);
  };
  std::vector<Written> written(static_cast<std::size_t>(letters) * kKeys);
  static constexpr unsigned char kNothing[1] = {'x'};
  engine::UnitBuffer units;
  int next = 0;
  for (int letter = 0; letter < letters; ++letter) {
    Written* mine = &written[static_cast<std::size_t>(letter * kKeys)];
    unsigned everRead = 0;
    for (int key = 0; key < kKeys; ++key) {
      if (mine[key].length >= 0) continue;
      engine::Neighbours near(kNothing, 1, 0, 1, letterUnits[letter], kClassSample[classIn(key, 1)],
                      kClassSample[classIn(key, 0)]);
      near.after1 = kClassSample[classIn(key, 2)];
      near.after2 = kClassSample[classIn(key, 3)];
      unsigned reads = 0;
      near.reads = &reads;
      units.clear();
      Rules(engine::NeighbourCursor(near), units);
      const engine::Entry e = engine::entryOf(units.view());
      if ((reads & engine::Neighbours::kReadFarther) != 0 || e.length > 4) return nullptr;
      everRead |= reads;
      Written w;
      w.length = e.length;
      for (int k = 0; k < e.length; ++k) w.bytes[k] = static_cast<std::uint8_t>(e.bytes[k]);
      t->longest = std::max(t->longest, w.length);
      int from[4], to[4];  // each place: its class where read, every class where not
      for (int place = 0; place < 4; ++place) {
        const bool read = (reads & kPlaceRead[place]) != 0;
        from[place] = read ? classIn(key, place) : 0;
        to[place] = read ? from[place] : kClasses - 1;
      }
      for (int b2 = from[0]; b2 <= to[0]; ++b2)
        for (int b1 = from[1]; b1 <= to[1]; ++b1)
          for (int a1 = from[2]; a1 <= to[2]; ++a1)
            for (int a2 = from[3]; a2 <= to[3]; ++a2) mine[b2 << 9 | b1 << 6 | a1 << 3 | a2] = w;
    }
    // A letter tells apart only some classes in each place (YIWN none at all). Numbering those
    // in a mixed radix, letter by letter, gives every key that matters a number below 256.
    int digit[4][kClasses];
    int stride[4];
    int combinations = 1;
    for (int place = 0; place < 4; ++place) {
      const int shift = Tables::kClassBits * (3 - place);
      const auto sameIn = [&](int c, int d) {
        for (int rest = 0; rest < kKeys / kClasses; ++rest) {
          // The other three places, `rest`, with `c` or `d` put in this one.
          const int low = rest & ((1 << shift) - 1), high = (rest >> shift) << (shift + 3);
          if (!(mine[high | c << shift | low] == mine[high | d << shift | low])) return false;
        }
        return true;
      };
      int distinct = 0;
      for (int c = 0; c < kClasses; ++c) {
        digit[place][c] = -1;
        if ((everRead & kPlaceRead[place]) == 0 && c > 0) digit[place][c] = 0;
        for (int d = 0; d < c && digit[place][c] < 0; ++d)
          if (sameIn(c, d)) digit[place][c] = digit[place][d];
        if (digit[place][c] < 0) digit[place][c] = distinct++;
      }
      stride[place] = combinations;
      combinations *= distinct;
    }
    if (next + combinations > 256) return nullptr;
    t->base[letter] = static_cast<std::uint8_t>(next);
    for (int place = 0; place < 4; ++place)
      for (int c = 0; c < kClasses; ++c)
        t->digit[place][letter << 3 | c] =
            static_cast<std::uint8_t>(digit[place][c] * stride[place]);
    for (int key = 0; key < kKeys; ++key) {
      int number = next;
      for (int place = 0; place < 4; ++place)
        number += digit[place][classIn(key, place)] * stride[place];
      for (int k = 0; k < 4; ++k) t->contextOut[k][number] = mine[key].bytes[k];
      t->contextLength[number] = static_cast<std::uint8_t>(mine[key].length);
    }
    next += combinations;
  }
  return t;
}

template <const PlainTable<UnicodeSource>& Plain, auto Rules>
const simd::RomanUtf8Tables* wideTables() {
  static const std::unique_ptr<simd::RomanUtf8Tables> tables = compileWide<Plain, Rules>();
  return tables.get();
}

// The same from well-formed UTF-8: ASCII and two-byte characters from the table, the characters
// beyond it copied (a romanisation copies every unit it has no row for), and the rule list over
// engine::NeighbourCursor at every other position. The walk keeps the last two units it passed. Where
// the wide kernels run, 64-byte blocks without characters of four bytes go through the kernel
// and the walk takes what it leaves, 64 bytes at a time.
template <const PlainTable<UnicodeSource>& Plain, auto Rules>
char* walkUtf8(const unsigned char* d, std::size_t size, std::size_t begin, std::size_t end,
               char* w, engine::Scratch& s) {
  constexpr std::size_t kSize = PlainTable<UnicodeSource>::kSize;
  static_assert(kSize <= 0x800, "characters of three bytes and more are copied");
  const auto& table = utf8Table<UnicodeSource, Plain>();
  const auto kernel = simd::kernels().romaniseUtf8;
  const simd::RomanUtf8Tables* wide = kernel != nullptr ? wideTables<Plain, Rules>() : nullptr;
  std::size_t p = begin;
  for (;;) {
    std::size_t stop = end;
    if (wide != nullptr) {
      if (end - p >= 64 && size - p >= 66) {
        const engine::Utf8Cursor at(d, size, p);
        const simd::Step step = kernel(
            d + p, size - p, end - p, w, *wide, neighbourClass<UnicodeSource>(at.before(1)),
            neighbourClass<UnicodeSource>(at.before(2)));
        p += step.read;
        w = step.w;
      }
      stop = std::min(end, p + 64);
    }
    if (p >= end) break;
    int before1, before2;
    {
      const engine::Utf8Cursor at(d, size, p);
      before1 = at.before(1);
      before2 = at.before(2);
    }
    while (p < stop) {
      const unsigned b0 = d[p];
      if (b0 < 0x80) {
        const engine::Entry& e = table[b0];
        if (!e.contextual) [[likely]] {
          w = engine::put(w, e);
        } else {
          const engine::Neighbours near(d, size, p, 1, static_cast<int>(b0), before1, before2);
          w = engine::throughRules<false>(
              [&](UnitBuffer& out) { Rules(engine::NeighbourCursor(near), out); }, w, s);
        }
        before2 = before1;
        before1 = static_cast<int>(b0);
        ++p;
      } else if (b0 < 0xE0) {
        const unsigned cp = ((b0 & 0x1Fu) << 6) | (d[p + 1] & 0x3Fu);
        if (cp < kSize) {
          const engine::Entry& e = table[cp];
          if (!e.contextual) [[likely]] {
            w = engine::put(w, e);
          } else {
            const engine::Neighbours near(d, size, p, 2, static_cast<int>(cp), before1, before2);
            w = engine::throughRules<false>(
                [&](UnitBuffer& out) { Rules(engine::NeighbourCursor(near), out); }, w, s);
          }
        } else {
          w[0] = static_cast<char>(b0);
          w[1] = static_cast<char>(d[p + 1]);
          w += 2;
        }
        before2 = before1;
        before1 = static_cast<int>(cp);
        p += 2;
      } else {
        const unicode::Decoded c = unicode::decodeAt(d, p);
        for (std::size_t k = 0; k < c.length; ++k) w[k] = static_cast<char>(d[p + k]);
        w += c.length;
        if (c.cp < 0x10000) {
          before2 = before1;
          before1 = static_cast<int>(c.cp);
        } else {
          before2 = unicode::highOf(c.cp);
          before1 = unicode::lowOf(c.cp);
        }
        p += c.length;
      }
    }
    if (p >= end) break;
  }
  return w;
}

}  // namespace hyconv::romanise
