// What every romanisation shares: the letter table's shape, and the rows for everything that is
// not a letter (ASCII with "." and ":" changing places, line breaks, the Armenian signs).
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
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
    std::int32_t length = -1;  // -1 until filled
    bool operator==(const Written& o) const {  // one compare of the eight bytes
      static_assert(sizeof(Written) == sizeof(std::uint64_t));
      std::uint64_t a, b;
      std::memcpy(&a, this, sizeof a);
      std::memcpy(&b, &o, sizeof b);
      return a == b;
    }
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
    // Every key with the same digits writes the same: one key for each number, made of the
    // first class of each digit.
    int first[4][kClasses];
    int firsts[4] = {};
    for (int place = 0; place < 4; ++place)
      for (int c = 0; c < kClasses; ++c)
        if (digit[place][c] == firsts[place]) first[place][firsts[place]++] = c;
    for (int i0 = 0; i0 < firsts[0]; ++i0)
      for (int i1 = 0; i1 < firsts[1]; ++i1)
        for (int i2 = 0; i2 < firsts[2]; ++i2)
          for (int i3 = 0; i3 < firsts[3]; ++i3) {
            const int key = first[0][i0] << 9 | first[1][i1] << 6 | first[2][i2] << 3 | first[3][i3];
            const int number =
                next + i0 * stride[0] + i1 * stride[1] + i2 * stride[2] + i3 * stride[3];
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

// ---- From UTF-8 without the wide kernels: tables over bytes ----

// What a character of one or two bytes writes where it needs no context, in one word: the bytes
// (six at most) from the lowest, the count of them in bits 56-59; and the character's neighbour
// class in bits 48-50. kAside sets aside what the plain word does not say: a context letter (its
// number among the wide tables' letters in bits 0-2, the places its rules read in bits 3-6,
// kReadBefore2 to kReadAfter2), or where those tables cannot say what it writes, kByRules; or
// a character writing more than six bytes (kLong).
namespace plain_word {
inline constexpr std::uint64_t kAside = std::uint64_t{1} << 63;
inline constexpr std::uint64_t kLong = std::uint64_t{1} << 62;
inline constexpr std::uint64_t kByRules = std::uint64_t{1} << 61;
inline constexpr int kClassShift = 48, kLengthShift = 56, kReadsShift = 3;
inline constexpr unsigned kReadBefore2 = 1, kReadBefore1 = 2, kReadAfter1 = 4, kReadAfter2 = 8;
inline constexpr std::size_t kMostBytes = 6;

constexpr unsigned classOf(std::uint64_t word) { return (word >> kClassShift) & 7; }

// Stores the whole word, low byte first; the bytes past those it writes are written over next
// (the paths have room past their end for whole table entries).
[[gnu::always_inline]] inline char* put(char* w, std::uint64_t word) {
  const std::uint64_t little =
      std::endian::native == std::endian::little ? word : __builtin_bswap64(word);
  std::memcpy(w, &little, sizeof little);
  return w + (word >> kLengthShift);
}

// The word of bytes that write `length` bytes.
inline std::uint64_t of(const std::uint8_t* bytes, int length) {
  std::uint64_t word = std::uint64_t(length) << kLengthShift;
  for (int k = 0; k < length; ++k) word |= std::uint64_t{bytes[k]} << (8 * k);
  return word;
}
}  // namespace plain_word

struct Utf8WalkTables {
  std::uint64_t word[0x800];  // by code point
  // Where the wide tables serve the scheme: what a context letter writes, by its key there.
  std::uint64_t context[256];
  // A context letter's key is the sum of two numbers, read by the letter and the classes of the
  // two places on either side: `ahead` by letter << 6 | after1 << 3 | after2 (the letter's base
  // in it), `behind` by letter << 6 | before2 << 3 | before1.
  std::uint8_t ahead[512], behind[512];
  const simd::RomanUtf8Tables* wide;
  // Eight bytes of ASCII write themselves unless they hold one of these two (each repeated in
  // every byte); with `asciiRuns` false, more ASCII units than two write something else.
  std::uint64_t asciiOdd[2];
  bool asciiRuns;
};

template <const PlainTable<UnicodeSource>& Plain, auto Rules>
const Utf8WalkTables& utf8WalkTables() {
  static const std::unique_ptr<Utf8WalkTables> tables = [] {
    namespace pw = plain_word;
    using Wide = simd::RomanUtf8Tables;
    constexpr std::size_t kSize = PlainTable<UnicodeSource>::kSize;
    const auto& entries = utf8Table<UnicodeSource, Plain>();
    auto t = std::make_unique<Utf8WalkTables>();
    const Wide* wide = t->wide = wideTables<Plain, Rules>();
    if (wide != nullptr)
      for (std::size_t key = 0; key < 256; ++key) {
        std::uint8_t bytes[4];
        for (int k = 0; k < 4; ++k) bytes[k] = wide->contextOut[k][key];
        t->context[key] = pw::of(bytes, std::min<int>(wide->contextLength[key], 4));
      }
    if (wide != nullptr)
      for (unsigned i = 0; i < 512; ++i) {
        const unsigned letter = i >> 6, near = letter << 3 | (i >> 3 & 7), far = letter << 3 | (i & 7);
        t->ahead[i] = static_cast<std::uint8_t>(wide->base[letter] + wide->digit[2][near] +
                                                 wide->digit[3][far]);
        t->behind[i] = static_cast<std::uint8_t>(wide->digit[0][near] + wide->digit[1][far]);
      }
    for (std::size_t cp = 0; cp < 0x800; ++cp) {
      const engine::Entry e = cp < kSize ? entries[cp]
                                         : engine::entryOf(std::u16string(1, char16_t(cp)));
      const std::uint64_t cls = std::uint64_t{neighbourClass<UnicodeSource>(static_cast<int>(cp))}
                                << pw::kClassShift;
      std::uint64_t word;
      if (e.contextual) {
        word = pw::kAside | pw::kByRules;
        if (wide != nullptr && cp >= 0x530 && cp < 0x5B0) {
          const unsigned letter = wide->out[0][0x80 + cp - 0x530];
          unsigned reads = 0;  // the places where some class has a digit of its own
          for (unsigned place = 0; place < 4; ++place)
            for (unsigned c = 0; c < 8; ++c)
              if (wide->digit[place][letter << 3 | c] != 0) reads |= 1u << place;
          // A letter whose rules read no place writes one thing wherever it stands.
          word = reads == 0 ? t->context[wide->base[letter]]
                            : pw::kAside | reads << pw::kReadsShift | letter;
        }
      } else if (e.length > pw::kMostBytes) {
        word = pw::kAside | pw::kLong;
      } else {
        word = pw::of(reinterpret_cast<const std::uint8_t*>(e.bytes), e.length);
      }
      t->word[cp] = word | cls;
    }
    // 0x80 in every byte matches no ASCII byte.
    t->asciiOdd[0] = t->asciiOdd[1] = 0x8080808080808080u;
    int odd = 0;
    for (std::uint64_t b = 0; b < 0x80; ++b) {
      const std::uint64_t itself = (std::uint64_t{1} << pw::kLengthShift) | b;
      if ((t->word[b] & ~(std::uint64_t{7} << pw::kClassShift)) == itself) continue;
      if (odd < 2) t->asciiOdd[odd] = b * 0x0101010101010101u;
      ++odd;
    }
    t->asciiRuns = odd <= 2;
    return t;
  }();
  return *tables;
}

// The classes the rules read around a character, found from the bytes themselves. A character
// of four bytes is two units, which these do not count: kUnread sends the letter to the rules.
namespace around {
inline constexpr unsigned kUnread = 8;

// The class of the character that starts at `q`, and its length.
[[gnu::always_inline]] inline unsigned classAt(const Utf8WalkTables& t, const unsigned char* d,
                                               std::size_t q, std::size_t& length) {
  const unsigned b0 = d[q];
  if (b0 < 0x80) {
    length = 1;
    return plain_word::classOf(t.word[b0]);
  }
  if (b0 < 0xE0) {
    length = 2;
    return plain_word::classOf(t.word[((b0 & 0x1Fu) << 6) | (d[q + 1] & 0x3Fu)]);
  }
  length = 3;
  return b0 < 0xF0 ? unsigned{kOtherUnit} : kUnread;
}

// The class of the character that ends at `q` (kAtEdge at the text's start), and where it starts.
[[gnu::always_inline]] inline unsigned classBefore(const Utf8WalkTables& t, const unsigned char* d,
                                                   std::size_t& q) {
  if (q == 0) return kAtEdge;
  const unsigned last = d[q - 1];
  if (last < 0x80) {
    q -= 1;
    return plain_word::classOf(t.word[last]);
  }
  // Well formed: a continuation byte has its lead before it, in the window.
  const unsigned second = d[q - 2];
  if (second >= 0xC0) {
    q -= 2;
    return plain_word::classOf(t.word[((second & 0x1Fu) << 6) | (last & 0x3Fu)]);
  }
  if (d[q - 3] >= 0xC0) {
    q -= 3;
    return kOtherUnit;
  }
  return kUnread;
}
}  // namespace around

// A letter whose plain word is set aside, at `p` (`length` bytes, code point `cp`), through the
// rule list.
template <const PlainTable<UnicodeSource>& Plain, auto Rules>
[[gnu::noinline]] char* throughRulesAt(const unsigned char* d, std::size_t size, std::size_t p,
                                       std::size_t length, unsigned cp, char* w,
                                       engine::Scratch& s) {
  const engine::Utf8Cursor at(d, size, p);
  const engine::Neighbours near(d, size, p, length, static_cast<int>(cp), at.before(1),
                                at.before(2));
  return engine::throughRules<false>(
      [&](UnitBuffer& out) { Rules(engine::NeighbourCursor(near), out); }, w, s);
}

// The same for a context letter, from the wide tables: its key from the classes of the places
// its rules read. A place not read adds nothing to the key, whatever its class.
template <const PlainTable<UnicodeSource>& Plain, auto Rules>
[[gnu::always_inline]] inline char* writeAside(const Utf8WalkTables& t, const unsigned char* d,
                                                 std::size_t size, std::size_t p,
                                                 std::size_t length, unsigned cp,
                                                 std::uint64_t word, char* w, engine::Scratch& s) {
  namespace pw = plain_word;
  if ((word & (pw::kLong | pw::kByRules)) == 0) [[likely]] {
    const unsigned letter = static_cast<unsigned>(word) & 7;
    const unsigned reads = static_cast<unsigned>(word >> pw::kReadsShift) & 15;
    unsigned before1 = kAtEdge, before2 = kAtEdge, after1 = kAtEdge, after2 = kAtEdge;
    if ((reads & (pw::kReadBefore1 | pw::kReadBefore2)) != 0) {
      std::size_t q = p;
      before1 = around::classBefore(t, d, q);
      if (before1 != kAtEdge && (reads & pw::kReadBefore2) != 0)
        before2 = around::classBefore(t, d, q);
    }
    if ((reads & (pw::kReadAfter1 | pw::kReadAfter2)) != 0) {
      const std::size_t next = p + length;
      if (next < size) {
        std::size_t nextLength;
        after1 = around::classAt(t, d, next, nextLength);
        if ((reads & pw::kReadAfter2) != 0 && next + nextLength < size)
          after2 = around::classAt(t, d, next + nextLength, nextLength);
      }
    }
    if ((before1 | before2 | after1 | after2) < around::kUnread) [[likely]] {
      const unsigned row = letter << 6;
      return pw::put(w, t.context[t.ahead[row | after1 << 3 | after2] +
                                  t.behind[row | before2 << 3 | before1]]);
    }
  } else if ((word & pw::kLong) != 0) {
    return engine::put(w, utf8Table<UnicodeSource, Plain>()[cp]);
  }
  return throughRulesAt<Plain, Rules>(d, size, p, length, cp, w, s);
}

// The bytes of `x` that are the byte repeated in `repeated` (both ASCII, or `repeated` 0x80s),
// as their high bits: exact up to the first such byte (a borrow may mark bytes above it).
constexpr std::uint64_t bytesEqual(std::uint64_t x, std::uint64_t repeated) {
  const std::uint64_t v = x ^ repeated;
  return (v - 0x0101010101010101u) & ~v & 0x8080808080808080u;
}

struct Walked {
  std::size_t p;
  char* w;
};

// A context letter in a run of characters of two bytes: lane `j` of the `k` lanes from `p`,
// whose words are `e`. Its neighbours inside the run are read from their words, the others from
// the bytes. `unread` gathers kUnread where a neighbour is of four bytes.
template <int j>
[[gnu::always_inline]] inline std::uint64_t contextInRun(const Utf8WalkTables& t,
                                                         const unsigned char* d, std::size_t size,
                                                         std::size_t p, unsigned k,
                                                         const std::uint64_t (&e)[4],
                                                         unsigned& unread) {
  namespace pw = plain_word;
  const std::uint64_t word = e[j];
  const unsigned row = (static_cast<unsigned>(word) & 7) << 6;
  const unsigned reads = static_cast<unsigned>(word >> pw::kReadsShift) & 15;
  unsigned after1, after2;
  if (j + 2 < static_cast<int>(k)) {
    after1 = pw::classOf(e[(j + 1) & 3]);
    after2 = pw::classOf(e[(j + 2) & 3]);
  } else {
    after1 = after2 = kAtEdge;
    if ((reads & (pw::kReadAfter1 | pw::kReadAfter2)) != 0) {
      std::size_t next = p + 2 * (j + 1), length = 0;
      if (j + 1 < static_cast<int>(k)) {
        after1 = pw::classOf(e[(j + 1) & 3]);
        length = 2;
      } else if (next < size) {
        after1 = around::classAt(t, d, next, length);
      } else {
        next = size;
      }
      if (next + length < size) after2 = around::classAt(t, d, next + length, length);
      unread |= after1 | after2;
    }
  }
  unsigned key = t.ahead[row | (after1 & 7) << 3 | (after2 & 7)];
  if ((reads & (pw::kReadBefore1 | pw::kReadBefore2)) != 0) {
    unsigned before1, before2;
    std::size_t q = p;
    if constexpr (j >= 2) {
      before1 = pw::classOf(e[j - 1]);
      before2 = pw::classOf(e[j - 2]);
    } else if constexpr (j == 1) {
      before1 = pw::classOf(e[0]);
      before2 = around::classBefore(t, d, q);
    } else {
      before1 = around::classBefore(t, d, q);
      before2 = before1 == kAtEdge ? unsigned{kAtEdge} : around::classBefore(t, d, q);
    }
    unread |= before1 | before2;
    key += t.behind[row | (before2 & 7) << 3 | (before1 & 7)];
  }
  return t.context[key];
}

// A run of `k` characters of two bytes from `p` (code points in the lanes of `cps`, words `e`)
// among which some word is set aside.
template <const PlainTable<UnicodeSource>& Plain, auto Rules>
[[gnu::always_inline]] inline char* writeRunWithContext(const Utf8WalkTables& t, const unsigned char* d,
                                            std::size_t size, std::size_t p, unsigned k,
                                            std::uint64_t cps, const std::uint64_t (&e)[4],
                                            char* w, engine::Scratch& s) {
  namespace pw = plain_word;
  std::uint64_t o[4];
  unsigned unread = 0;
  const auto lane = [&]<int j>() {
    o[j] = (e[j] & pw::kAside) == 0 ? e[j] : contextInRun<j>(t, d, size, p, k, e, unread);
  };
  if (((e[0] | e[1] | e[2] | e[3]) & (pw::kLong | pw::kByRules)) == 0) {
    lane.template operator()<0>();
    lane.template operator()<1>();
    lane.template operator()<2>();
    lane.template operator()<3>();
    if (unread < around::kUnread) [[likely]] {
      w = pw::put(w, o[0]);
      w = pw::put(w, o[1]);
      w = pw::put(w, o[2]);
      return pw::put(w, o[3]);
    }
  }
  // What the wide tables do not say: lane by lane, through the rule list.
  for (unsigned i = 0; i < k; ++i)
    w = (e[i] & pw::kAside) == 0
            ? pw::put(w, e[i])
            : writeAside<Plain, Rules>(t, d, size, p + 2 * i, 2,
                                         static_cast<unsigned>(cps >> (16 * i)) & 0x7FF, e[i], w,
                                         s);
  return w;
}

// A character at `p` whose word is set aside.
template <const PlainTable<UnicodeSource>& Plain, auto Rules>
[[gnu::noinline]] char* writeOneWithContext(const Utf8WalkTables& t, const unsigned char* d,
                                            std::size_t size, std::size_t p, std::size_t length,
                                            unsigned cp, std::uint64_t word, char* w,
                                            engine::Scratch& s) {
  return writeAside<Plain, Rules>(t, d, size, p, length, cp, word, w, s);
}

// Converts the characters of well-formed UTF-8 that start in [p, stop): ASCII that writes itself
// up to eight bytes at a time, characters of two bytes up to four at a time (each one's word
// found from its code point, a context letter's from the wide tables, keyed by the classes read
// around it), the rest one at a time; what the tables do not say through the rule list.
// Copies the character of three or four bytes at `from` and those of three or four bytes after it
// that start before `stop` (a word of another script: a romanisation copies every unit it has no
// row for) to `w`; returns where they end and where writing stopped (values, so that the walk
// keeps its writing position in a register).
struct Copied {
  const unsigned char* to;
  char* w;
};
[[gnu::always_inline]] inline Copied copyOtherScript(const unsigned char* from,
                                                     const unsigned char* stop, char* w) {
  const unsigned char* to = from + (*from < 0xF0 ? 3 : 4);
  for (;;) {
    // Characters of three bytes step by a constant, which the next test need not wait for.
    while (to < stop && (*to & 0xF0) == 0xE0) to += 3;
    if (to >= stop || *to < 0xF0) break;
    to += 4;
  }
  std::memcpy(w, from, static_cast<std::size_t>(to - from));
  return {to, w + (to - from)};
}

template <const PlainTable<UnicodeSource>& Plain, auto Rules>
Walked walkUtf8Plain(const unsigned char* d, std::size_t size, std::size_t p, std::size_t stop,
                     char* w, engine::Scratch& s) {
  namespace pw = plain_word;
  const Utf8WalkTables& t = utf8WalkTables<Plain, Rules>();
  constexpr bool kLittle = std::endian::native == std::endian::little;
  while (p < stop) {
    if (kLittle && stop - p >= 8) {
      // Runs of characters of two bytes, four at a time: the text is well formed (no overlong
      // lead), so a lead of two bytes and a continuation byte in each lane of 16 bits are four
      // characters.
      for (const unsigned char *q = d + p, *const last = d + stop - 8;;) {
        std::uint64_t x = 0;
        if (q <= last) std::memcpy(&x, q, sizeof x);
        if (const std::uint64_t notPairs = (x & 0xC0E0C0E0C0E0C0E0u) ^ 0x80C080C080C080C0u;
            notPairs != 0) {
          if ((notPairs & 0xFFFF) != 0) {
            // One ASCII byte before a character of two bytes or more (the space before a word).
            if ((x & 0x8080) == 0x8000) {
              if (const std::uint64_t word = t.word[x & 0x7F]; (word & pw::kAside) == 0) {
                w = pw::put(w, word);
                ++q;
                continue;
              }
            }
            if ((x & 0xE0) == 0xE0) {  // a word of another script
              const Copied c = copyOtherScript(q, d + stop, w);
              q = c.to;
              w = c.w;
              continue;
            }
            p = static_cast<std::size_t>(q - d);
            break;
          }
          // The first `k` lanes (fewer than four) are characters of two bytes, the end of a
          // word, taken one at a time; an ASCII byte after them (the space after it) goes with
          // them.
          unsigned k = static_cast<unsigned>(std::countr_zero(notPairs)) >> 4;
          do {
            const unsigned cp = ((q[0] & 0x1Fu) << 6) | (q[1] & 0x3Fu);
            const std::uint64_t word = t.word[cp];
            w = (word & pw::kAside) == 0
                    ? pw::put(w, word)
                    : writeOneWithContext<Plain, Rules>(t, d, size, static_cast<std::size_t>(q - d),
                                                        2, cp, word, w, s);
            q += 2;
          } while (--k != 0);
          if (const unsigned next = q[0]; next < 0x80) {
            const std::uint64_t word = t.word[next];
            if ((word & pw::kAside) == 0) {
              w = pw::put(w, word);
              ++q;
            }
          }
          continue;
        }
        const std::uint64_t cps =
            ((x & 0x001F001F001F001Fu) << 6) | ((x >> 8) & 0x003F003F003F003Fu);
        const std::uint64_t e0 = t.word[cps & 0xFFFF], e1 = t.word[(cps >> 16) & 0xFFFF],
                            e2 = t.word[(cps >> 32) & 0xFFFF], e3 = t.word[cps >> 48];
        if (((e0 | e1 | e2 | e3) & pw::kAside) == 0) [[likely]] {
          w = pw::put(w, e0);
          w = pw::put(w, e1);
          w = pw::put(w, e2);
          w = pw::put(w, e3);
        } else {
          const std::uint64_t e[4] = {e0, e1, e2, e3};
          w = writeRunWithContext<Plain, Rules>(t, d, size, static_cast<std::size_t>(q - d), 4,
                                                cps, e, w, s);
        }
        q += 8;
      }
      if (p >= stop || stop - p < 8) continue;  // a run copied may end past `stop`
      std::uint64_t x;
      std::memcpy(&x, d + p, sizeof x);
      if ((x & 0x8080) == 0x8000) {
        // One ASCII byte before a character of more (the space before a word).
        const std::uint64_t word = t.word[x & 0x7F];
        if ((word & pw::kAside) == 0) {
          w = pw::put(w, word);
          ++p;
          continue;
        }
      } else if ((x & 0x80) == 0 && t.asciiRuns) {
        // The first `n` bytes are ASCII: copied up to the first that does not write itself.
        const std::uint64_t odd = bytesEqual(x, t.asciiOdd[0]) | bytesEqual(x, t.asciiOdd[1]) |
                                  (x & 0x8080808080808080u);
        const unsigned n = static_cast<unsigned>(std::countr_zero(odd)) >> 3;
        if (n > 0) {
          std::memcpy(w, &x, sizeof x);
          w += n;
          p += n;
          continue;
        }
      }
    }
    const unsigned b0 = d[p];
    unsigned cp;
    std::size_t length;
    if (b0 < 0x80) {
      cp = b0;
      length = 1;
    } else if (b0 < 0xE0) {
      cp = ((b0 & 0x1Fu) << 6) | (d[p + 1] & 0x3Fu);
      length = 2;
    } else {
      const Copied c = copyOtherScript(d + p, d + stop, w);
      p = static_cast<std::size_t>(c.to - d);
      w = c.w;
      continue;
    }
    const std::uint64_t word = t.word[cp];
    w = (word & pw::kAside) == 0
            ? pw::put(w, word)
            : writeOneWithContext<Plain, Rules>(t, d, size, p, length, cp, word, w, s);
    p += length;
  }
  return {p, w};
}

// The same from well-formed UTF-8 (the walk above: characters of three bytes and more copied, a
// romanisation copying every unit it has no row for). Where the wide kernels run, 64-byte blocks
// without characters of four bytes go through the kernel and the walk takes what it leaves, 64
// bytes at a time.
template <const PlainTable<UnicodeSource>& Plain, auto Rules>
char* walkUtf8(const unsigned char* d, std::size_t size, std::size_t begin, std::size_t end,
               char* w, engine::Scratch& s) {
  static_assert(PlainTable<UnicodeSource>::kSize <= 0x800,
                "characters of three bytes and more are copied");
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
    const Walked walked = walkUtf8Plain<Plain, Rules>(d, size, p, stop, w, s);
    p = walked.p;
    w = walked.w;
    if (p >= end) break;
  }
  return w;
}

}  // namespace hyconv::romanise
