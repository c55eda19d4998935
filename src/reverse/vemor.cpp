// The informal ASCII web transliteration ("translit vemor standart") -> Armenian.
//
// The text reads the letter groups the romanisation writes: one to three Latin letters whose first
// letter carries the case and whose further letters are small ("Zh", "Tch"), an apostrophe after
// E, Y, T, R and P, "ye" for ECH at a word start, "yev" for ECH with YIWN, "u" for VO with YIWN,
// "vo" for VO at a word start and "o" for OH at a word start and for VO elsewhere.
//
// Each Latin letter has a few rows, one per context. The rows of one letter exclude each other,
// so they are written as one if/else-if chain whose conditions are the rows' own: a position
// writes the output of at most one row. Where a form can stand for several Armenian spellings,
// the rows pick one reading:
//   "o"   OH at a word start, VO inside a word
//   "vo"  VO at a word start, VEW then VO inside a word (VO alone right after "ev")
//   "ye"  ECH at a word start, YI then ECH inside a word; "ye'" is YI then EH anywhere
//   "Ye"  capital ECH at a word start, nothing inside a word; "Ye'" is capital YI then EH
//   "yev" small ECH then small YIWN; "Yev" capital ECH then small VEW, wherever they stand
//   "ev"  small ECH then small YIWN inside a word, nothing at a word start
//   "u"   VO then small YIWN
//   "kh", "ts", "dz", "gh", "zh", "sh", "ch", "tch": one letter each ("dzh" is DA then ZHE)
#include "reverse/vemor.hpp"

#include "encoding/armenian.hpp"
#include "reverse/common.hpp"

namespace hyconv {
namespace {

using namespace armenian;
using engine::kNoUnit;
using engine::UnitBuffer;

// `unit` is the Latin letter `small` in either case.
constexpr bool either(int unit, char16_t small) {
  return unit == small || unit == small - (u'a' - u'A');
}

constexpr bool isCapitalLatin(int unit) { return unit >= u'A' && unit <= u'Z'; }

// What ends a word before a position: the start of the text, a space, CR or LF.
constexpr bool endsWord(int unit) {
  return unit == kNoUnit || unit == u' ' || unit == u'\r' || unit == u'\n';
}

template <class Cursor>
bool insideWord(const Cursor& c) { return !c.atWordStart(); }

// The units that an apostrophe completes into EH, ET, TO, REH or PIWR.
constexpr bool takesApostrophe(int unit) {
  return either(unit, u'e') || either(unit, u'y') || either(unit, u't') || either(unit, u'r') ||
         either(unit, u'p');
}

// "tch" that reads as TIWN then CHA: in "havatchya", in "matcheli" and before "yan". Each test
// reads only the units around the "t" (the "c" and "h" are next and two after), not the word
// boundaries, so they also hold inside longer words.
template <class Cursor>
bool inHavatchya(const Cursor& c) {
  return either(c.before(4), u'h') && c.before(3) == u'a' && c.before(2) == u'v' &&
         c.before(1) == u'a' && c.after(3) == u'y' && c.after(4) == u'a';
}
template <class Cursor>
bool inMatcheli(const Cursor& c) {
  return either(c.before(2), u'm') && c.before(1) == u'a' && c.after(3) == u'e' &&
         c.after(4) == u'l' && c.after(5) == u'i';
}
template <class Cursor>
bool beforeYan(const Cursor& c) {
  return c.after(3) == u'y' && c.after(4) == u'a' && c.after(5) == u'n';
}
template <class Cursor>
bool tchReadsTiwnCha(const Cursor& c) { return inHavatchya(c) || inMatcheli(c) || beforeYan(c); }

// A "c" then an "h" follow: the "t" begins "tch".
template <class Cursor>
bool chFollows(const Cursor& c) { return c.after() == u'c' && c.after(2) == u'h'; }

// The "e" before this unit stands inside a word, so it has already written ECH with YIWN (or
// capital ECH with VEW after "Y") when a "v" follows it.
template <class Cursor>
bool afterInnerE(const Cursor& c) { return c.before() == u'e' && !endsWord(c.before(2)); }

// "e'" follows the "y": YI then EH, wherever it stands.
template <class Cursor>
bool ehFollows(const Cursor& c) { return c.after() == u'e' && c.after(2) == u'\''; }

// An "h" after these letters completes "gh", "kh", "zh", "sh" or "ch" and writes nothing itself.
constexpr bool hCompletes(int unit) {
  return either(unit, u'g') || either(unit, u'k') || either(unit, u'z') || either(unit, u's') ||
         either(unit, u'c');
}

// The "s" before this unit closes "ts" (CA), so an "h" after it is HO: "tsh" is CA then HO.
template <class Cursor>
bool afterTs(const Cursor& c) { return c.before() == u's' && either(c.before(2), u't'); }

template <class Target>
struct Writer {
  UnitBuffer& out;
  bool capital;  // the case of the current Latin letter

  // The Armenian letter in the case of the Latin one, or small, or capital.
  void write(Letter l) const { Target::letter(out, l, capital); }
  void small(Letter l) const { Target::letter(out, l, false); }
  void capitalLetter(Letter l) const { Target::letter(out, l, true); }
  void ascii(char16_t u) const { out.AppendUnit(u); }
};

// Units that no letter row names: spaces, digits, ASCII marks (with "." and ":" changing places
// back), control units and the Armenian comma read as the grave accent. The rest of ASCII writes
// nothing; beyond it, a unit the scheme does not read is carried to the target.
template <class Target, class Cursor>
void writeOther(Cursor c, UnitBuffer& out) {
  const int u = c.unit();
  const bool copied = (u >= 0x20 && u <= 0x26) || (u >= 0x28 && u <= 0x2D) ||
                      (u >= 0x2F && u <= 0x39) || (u >= 0x3B && u <= 0x40);
  if (copied || armenian::isControl(u)) {
    out.AppendUnit(static_cast<char16_t>(u));
    return;
  }
  switch (u) {
    case u':': out.AppendUnit(u'.'); break;
    case u'.': out.AppendUnit(u':'); break;
    case kComma: out.AppendUnit(u'`'); break;  // U+055D, for both targets
    case armscii8::kComma:                     // 0xAA, for the ArmSCII-8 target only
      if constexpr (Target::kIsArmSCII8)
        out.AppendUnit(u'`');
      else
        reverse::carryAlone<Target>(c, u, out);
      break;
    default:
      if (u > 0x7F) reverse::carryUnread<Target>(c, out);
      break;
  }
}

template <class Target, class Cursor = engine::Cursor>
void rules(Cursor c, UnitBuffer& out) {
  const int u = c.unit();
  // The neighbours, read only where a row asks for them.
  const auto prev = [&c] { return c.before(); };
  const auto next = [&c] { return c.after(); };
  const auto next2 = [&c] { return c.after(2); };
  const Writer<Target> w{out, isCapitalLatin(u)};

  switch (u) {
    case u'A': case u'a': w.write(AYB); break;
    case u'B': case u'b': w.write(BEN); break;

    case u'C': case u'c':
      if (next() == u'h' && !either(prev(), u't')) w.write(CHA);
      else if (!either(next(), u'h')) w.write(CO);
      break;

    case u'D': case u'd':
      if (!either(next(), u'z')) w.write(DA);
      else if (next() == u'z' && !either(next2(), u'h')) w.write(JA);
      else if (next() == u'z' && next2() == u'h') { w.write(DA); w.small(ZHE); }
      break;

    case u'E':
      if (next() != u'\'' && !either(next(), u'v') && prev() != u'Y') w.capitalLetter(ECH);
      else if (next() == u'\'') w.capitalLetter(EH);
      break;

    case u'e':
      if (next() != u'\'' && next() != u'v' && prev() != u'Y') w.small(ECH);
      else if (prev() == u'Y' && next() == u'v') { w.capitalLetter(ECH); w.small(VEW); }
      else if (prev() == u'y' && next() == u'v') { w.small(ECH); w.small(YIWN); }
      else if (next() == u'v' && insideWord(c) && !either(prev(), u'y')) {
        w.small(ECH); w.small(YIWN);
      }
      else if (next() == u'\'') w.small(EH);
      break;

    case u'F': case u'f': w.write(FEH); break;

    case u'G':
      if (!either(next(), u'h')) w.capitalLetter(GIM);
      else if (next() == u'h') w.capitalLetter(GHAD);
      break;

    case u'g':
      if (next() != u'h') w.small(GIM);
      else w.small(GHAD);
      break;

    case u'H': case u'h':
      if (!hCompletes(prev()) || afterTs(c)) w.write(HO);
      break;

    case u'I': case u'i': w.write(INI); break;
    case u'J': case u'j': w.write(JHEH); break;

    case u'K': case u'k':
      if (next() == u'h') w.write(XEH);
      else if (!either(next(), u'h')) w.write(KEN);
      break;

    case u'L': case u'l': w.write(LIWN); break;
    case u'M': case u'm': w.write(MEN); break;
    case u'N': case u'n': w.write(NOW); break;

    case u'O': case u'o':
      if (c.atWordStart()) w.write(OH);
      else if (insideWord(c) && !either(prev(), u'v')) w.write(VO);
      break;

    case u'P': case u'p':
      if (next() == u'\'') w.write(PIWR);
      else w.write(PEH);
      break;

    case u'Q': case u'q': w.write(KEH); break;

    case u'R': case u'r':
      if (next() == u'\'') w.write(REH);
      else w.write(RA);
      break;

    case u'S': case u's':
      if (next() == u'h' && !either(prev(), u't')) w.write(SHA);
      else if (!either(next(), u'h') && !either(prev(), u't')) w.write(SEH);
      break;

    case u'T':
      if (next() == u'\'') w.write(TO);
      else if (next() == u's') w.write(CA);
      else if (chFollows(c)) w.write(CHEH);
      else if (next() != u'\'' && !either(next(), u's') && next() != u'C' && !chFollows(c))
        w.write(TIWN);
      break;

    case u't':
      if (next() == u'\'') w.write(TO);
      else if (next() == u's') w.write(CA);
      else if (chFollows(c) && tchReadsTiwnCha(c)) { w.small(TIWN); w.small(CHA); }
      else if (chFollows(c)) w.small(CHEH);
      else if (next() != u'\'' && !either(next(), u's') && next() != u'C' && !chFollows(c))
        w.write(TIWN);
      break;

    case u'U': case u'u': w.write(VO); w.small(YIWN); break;

    case u'V': case u'v':
      if (next() == u'o' && c.atWordStart()) w.write(VO);
      else if (!either(prev(), u'e') && !either(next(), u'o')) w.write(VEW);
      // After "ev" inside a word the VEW is already written.
      else if (u == u'v' && next() == u'o' && insideWord(c) && afterInnerE(c)) w.small(VO);
      else if (u == u'v' && next() == u'o' && insideWord(c)) { w.small(VEW); w.small(VO); }
      break;

    case u'W': case u'w': case u'X': case u'x': break;

    case u'Y': case u'y':
      if (next() == u'\'') w.write(ET);
      else if (next() != u'E' && next() != u'e') w.write(YI);
      else if (ehFollows(c)) w.write(YI);  // "ye'", "Ye'": YI then EH, wherever they stand
      else if (u == u'Y' && c.atWordStart() && either(next(), u'e') && next2() != u'v')
        w.write(ECH);
      else if (u == u'y' && insideWord(c) && next() == u'e' && next2() != u'v') w.write(YI);
      break;

    case u'Z': case u'z':
      if (next() == u'h' && !either(prev(), u'd')) w.write(ZHE);
      else if (!either(next(), u'h') && !either(prev(), u'd')) w.write(ZA);
      break;

    case u'\'':
      if (!takesApostrophe(prev())) w.ascii(u'\'');
      break;

    case u'`': w.ascii(u'`'); break;

    default: writeOther<Target>(c, out); break;
  }
}

}  // namespace

void VemorToArmSCII8(const engine::Input& in, std::ptrdiff_t begin, std::ptrdiff_t end,
                     engine::UnitBuffer& out) {
  engine::walk<rules<ArmSCII8Target>>(in, begin, end, out);
}

void VemorToUnicode(const engine::Input& in, std::ptrdiff_t begin, std::ptrdiff_t end,
                    engine::UnitBuffer& out) {
  engine::walk<rules<UnicodeTarget>>(in, begin, end, out);
}

char* VemorToUnicodeBytes(const unsigned char* d, std::size_t size, std::size_t begin,
                          std::size_t end, char* w, engine::Scratch& s) {
  return reverse::walkBytes<UnicodeTarget>(
      [](auto c, UnitBuffer& out) { rules<UnicodeTarget, decltype(c)>(c, out); },
      d, size, begin, end, w, s);
}

char* VemorToArmSCII8Bytes(const unsigned char* d, std::size_t size, std::size_t begin,
                           std::size_t end, char* w, engine::Scratch& s) {
  return reverse::walkBytes<ArmSCII8Target>(
      [](auto c, UnitBuffer& out) { rules<ArmSCII8Target, decltype(c)>(c, out); },
      d, size, begin, end, w, s);
}

}  // namespace hyconv
