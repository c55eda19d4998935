// ALA-LC back to Armenian. The first unit of a digraph writes the whole letter, looking at the
// next unit (and, for an aspirate, at the apostrophe two after); the second unit then writes
// nothing because of the unit before it. The case of the first unit gives the case of the letter;
// the second letter of a digraph is read in either case. The RFC 1345 form reads "E-", "E<",
// "R-." and "O-" in place of the precomposed "Ē", "Ě", "Ṛ" and "Ō", and the signs that close a
// mnemonic write nothing.
#include "reverse/alalc.hpp"

#include "encoding/armenian.hpp"
#include "reverse/common.hpp"

namespace hyconv {
namespace {

using namespace armenian;
using engine::UnitBuffer;

// The two forms of the scheme.
struct Precomposed {
  static constexpr bool kMnemonics = false;
};
struct Mnemonic {
  static constexpr bool kMnemonics = true;
};

constexpr bool isCapital(int unit) { return unit >= u'A' && unit <= u'Z'; }

// The Latin letter `small` in either case.
constexpr bool isLatin(int unit, char16_t small) {
  return unit == small || unit == small - (u'a' - u'A');
}

template <class Cursor>
bool nextIs(Cursor c, char16_t small) { return isLatin(c.after(), small); }
template <class Cursor>
bool previousIs(Cursor c, char16_t small) { return isLatin(c.before(), small); }
template <class Cursor>
bool apostropheNext(Cursor c) { return c.after() == u'\''; }
template <class Cursor>
bool apostropheTwoAfter(Cursor c) { return c.after(2) == u'\''; }

// "h" is the silent second letter of "zh", "kh", "gh", "ch" and "sh".
template <class Cursor>
bool secondOfDigraphWithH(Cursor c) {
  return previousIs(c, u'z') || previousIs(c, u'k') || previousIs(c, u'g') ||
         previousIs(c, u'c') || previousIs(c, u's');
}

// ARMENIAN COMMA: ArmSCII-8 text writes it as the grave accent.
template <class Target>
constexpr char16_t kCommaOut = Target::kIsArmSCII8 ? u'`' : armenian::kComma;

// "E" and "e": ECH, or the start of "ew" (small "e") / "Ev" (capital "E"), or in the mnemonic
// form of "E-" (EH) and "E<" (ET).
template <class Target, class Form, class Cursor>
void readE(Cursor c, bool capital, UnitBuffer& out) {
  if (nextIs(c, u'w')) {
    if (capital) {
      Target::letter(out, ECH, true);
      Target::letter(out, VEW, false);
    } else {
      Target::ligature(out);
    }
  } else if (Form::kMnemonics && c.after() == u'-') {
    Target::letter(out, EH, capital);
  } else if (Form::kMnemonics && c.after() == u'<') {
    Target::letter(out, ET, capital);
  } else {
    Target::letter(out, ECH, capital);
  }
}

// The signs that may close a mnemonic are copied only where they do not: a hyphen after "O",
// "R" or "E", a full stop after a hyphen, "<" after "E".
template <class Form, class Cursor>
bool closesMnemonic(Cursor c) {
  if constexpr (!Form::kMnemonics) return false;
  switch (c.unit()) {
    case u'-': return previousIs(c, u'o') || previousIs(c, u'r') || previousIs(c, u'e');
    case u'.': return c.before() == u'-';
    case u'<': return previousIs(c, u'e');
    default: return false;
  }
}

// Each input unit matches at most one row below, so each writes at most one letter (two units for
// "U", "u", "Ev" and, in ArmSCII-8, "ew").
template <class Target, class Form, class Cursor = engine::Cursor>
void rules(Cursor c, UnitBuffer& out) {
  const int u = c.unit();
  const bool capital = isCapital(u);
  const auto letter = [&](Letter l) { Target::letter(out, l, capital); };

  switch (u) {
    case u'A': case u'a': letter(AYB); return;
    case u'B': case u'b': letter(BEN); return;
    case u'G': case u'g': letter(nextIs(c, u'h') ? GHAD : GIM); return;
    case u'D': case u'd': letter(nextIs(c, u'z') ? JA : DA); return;
    case u'E': case u'e': readE<Target, Form>(c, capital, out); return;
    case u'Z': case u'z':
      if (nextIs(c, u'h')) letter(ZHE);
      else if (!previousIs(c, u'd')) letter(ZA);  // else the "z" of "dz"
      return;
    case u'T': case u't':
      if (apostropheNext(c)) letter(TO);
      else if (nextIs(c, u's')) letter(apostropheTwoAfter(c) ? CO : CA);
      else letter(TIWN);
      return;
    case u'I': case u'i': letter(INI); return;
    case u'L': case u'l': letter(LIWN); return;
    case u'K': case u'k':
      if (apostropheNext(c)) letter(KEH);
      else if (nextIs(c, u'h')) letter(XEH);
      else letter(KEN);
      return;
    case u'H': case u'h':
      if (!secondOfDigraphWithH(c) && !apostropheNext(c)) letter(HO);
      return;
    case u'C': case u'c':  // only as the start of "ch" or "ch'"
      if (nextIs(c, u'h')) letter(apostropheTwoAfter(c) ? CHA : CHEH);
      return;
    case u'M': case u'm': letter(MEN); return;
    case u'Y': case u'y': letter(YI); return;
    case u'N': case u'n': letter(NOW); return;
    case u'S': case u's':
      if (nextIs(c, u'h')) letter(SHA);
      else if (!previousIs(c, u't')) letter(SEH);  // else the "s" of "ts"
      return;
    case u'O': case u'o':
      letter(Form::kMnemonics && c.after() == u'-' ? OH : VO);
      return;
    case u'P': case u'p': letter(apostropheNext(c) ? PIWR : PEH); return;
    case u'J': case u'j': letter(JHEH); return;
    case u'V': case u'v': letter(VEW); return;
    case u'R': case u'r':
      letter(Form::kMnemonics && c.after() == u'-' && c.after(2) == u'.' ? RA : REH);
      return;
    case u'W': case u'w':
      if (!previousIs(c, u'e')) letter(YIWN);  // else the "w" of "ew"
      return;
    case u'U': case u'u':
      letter(VO);
      Target::letter(out, YIWN, false);
      return;
    case u'F': case u'f': letter(FEH); return;
    case u'Q': case u'q': case u'X': case u'x': return;
    case u'\'': return;  // the aspirates' apostrophe is read by the letter before it
    default: break;
  }

  if constexpr (!Form::kMnemonics) {
    switch (u) {
      case 0x0112: Target::letter(out, EH, true); return;   // Ē
      case 0x0113: Target::letter(out, EH, false); return;  // ē
      case 0x011A: Target::letter(out, ET, true); return;   // Ě
      case 0x011B: Target::letter(out, ET, false); return;  // ě
      case 0x1E5A: Target::letter(out, RA, true); return;   // Ṛ
      case 0x1E5B: Target::letter(out, RA, false); return;  // ṛ
      case 0x014C: Target::letter(out, OH, true); return;   // Ō
      case 0x014D: Target::letter(out, OH, false); return;  // ō
      default: break;
    }
  }

  // Copied: U+001F, the space to "&", and "(" to "@" (the apostrophe being a letter's mark).
  if (u == 0x1F || (u >= 0x20 && u <= 0x26) || (u >= 0x28 && u <= 0x40)) {
    if (!closesMnemonic<Form>(c)) out.AppendUnit(static_cast<char16_t>(u));
    return;
  }
  if (armenian::isControl(u)) {  // line breaks among them
    out.AppendUnit(static_cast<char16_t>(u));
    return;
  }
  switch (u) {
    case armenian::kQuestionMark: out.AppendUnit(Target::kQuestionMark); return;
    case u'`':
    case armenian::kComma: out.AppendUnit(kCommaOut<Target>); return;
    default:
      // The rest of ASCII writes nothing; beyond it, a unit the scheme does not read is carried
      // to the target.
      if (u > 0x7F) reverse::carryAlone<Target>(c, u, out);
      return;
  }
}

}  // namespace

void ALALCToUnicode(const engine::Input& in, std::ptrdiff_t begin, std::ptrdiff_t end,
                    engine::UnitBuffer& out) {
  engine::walk<rules<UnicodeTarget, Precomposed>>(in, begin, end, out);
}

void ALALCToArmSCII8(const engine::Input& in, std::ptrdiff_t begin, std::ptrdiff_t end,
                     engine::UnitBuffer& out) {
  engine::walk<rules<ArmSCII8Target, Precomposed>>(in, begin, end, out);
}

void ALALCRFC1345ToUnicode(const engine::Input& in, std::ptrdiff_t begin, std::ptrdiff_t end,
                           engine::UnitBuffer& out) {
  engine::walk<rules<UnicodeTarget, Mnemonic>>(in, begin, end, out);
}

void ALALCRFC1345ToArmSCII8(const engine::Input& in, std::ptrdiff_t begin, std::ptrdiff_t end,
                            engine::UnitBuffer& out) {
  engine::walk<rules<ArmSCII8Target, Mnemonic>>(in, begin, end, out);
}

char* ALALCToUnicodeBytes(const unsigned char* d, std::size_t size, std::size_t begin,
                          std::size_t end, char* w, engine::Scratch& s) {
  return reverse::walkBytes<UnicodeTarget>(
      [](auto c, UnitBuffer& out) { rules<UnicodeTarget, Precomposed, decltype(c)>(c, out); },
      d, size, begin, end, w, s);
}

char* ALALCToArmSCII8Bytes(const unsigned char* d, std::size_t size, std::size_t begin,
                           std::size_t end, char* w, engine::Scratch& s) {
  return reverse::walkBytes<ArmSCII8Target>(
      [](auto c, UnitBuffer& out) { rules<ArmSCII8Target, Precomposed, decltype(c)>(c, out); },
      d, size, begin, end, w, s);
}

char* ALALCRFC1345ToUnicodeBytes(const unsigned char* d, std::size_t size, std::size_t begin,
                                 std::size_t end, char* w, engine::Scratch& s) {
  return reverse::walkBytes<UnicodeTarget>(
      [](auto c, UnitBuffer& out) { rules<UnicodeTarget, Mnemonic, decltype(c)>(c, out); },
      d, size, begin, end, w, s);
}

char* ALALCRFC1345ToArmSCII8Bytes(const unsigned char* d, std::size_t size, std::size_t begin,
                                  std::size_t end, char* w, engine::Scratch& s) {
  return reverse::walkBytes<ArmSCII8Target>(
      [](auto c, UnitBuffer& out) { rules<ArmSCII8Target, Mnemonic, decltype(c)>(c, out); },
      d, size, begin, end, w, s);
}

}  // namespace hyconv
