// Hübschmann-Meillet romanisation. Every Armenian letter is one Latin letter, many with a
// diacritic; an apostrophe after T, Č, C, P, K marks the aspirates. ECH and VO change before
// YIWN, and YIWN is never written on its own.
#include "romanise/hubschmann_meillet.hpp"

#include "romanise/common.hpp"

namespace hyconv {
namespace {

using namespace armenian;
using romanise::LetterTable;
using romanise::UnitBuffer;
using romanise::yiwnAhead;
using romanise::yiwnNext;

// Capital and small, letter by letter. ECH and VO are the plain forms; their context rules are
// below.
constexpr LetterTable kLetters = {{
    /* AYB  */ {u"A", u"a"},
    /* BEN  */ {u"B", u"b"},
    /* GIM  */ {u"G", u"g"},
    /* DA   */ {u"D", u"d"},
    /* ECH  */ {u"E", u"e"},            // "Ev", "ev" before YIWN
    /* ZA   */ {u"Z", u"z"},
    /* EH   */ {u"Ē", u"ē"},
    /* ET   */ {u"\u018E", u"\u018F"},  // Ǝ, Ə (the capital schwa's code, not U+0259)
    /* TO   */ {u"T'", u"t'"},
    /* ZHE  */ {u"Ž", u"ž"},
    /* INI  */ {u"I", u"i"},
    /* LIWN */ {u"L", u"l"},
    /* XEH  */ {u"X", u"x"},
    /* CA   */ {u"C", u"c"},
    /* KEN  */ {u"K", u"k"},
    /* HO   */ {u"H", u"h"},
    /* JA   */ {u"J", u"j"},
    /* GHAD */ {u"Ł", u"ł"},
    /* CHEH */ {u"Č", u"č"},
    /* MEN  */ {u"M", u"m"},
    /* YI   */ {u"Y", u"y"},
    /* NOW  */ {u"N", u"n"},
    /* SHA  */ {u"Š", u"š"},
    /* VO   */ {u"O", u"o"},  // "U", "u" with YIWN
    /* CHA  */ {u"Č'", u"č'"},
    /* PEH  */ {u"P", u"p"},
    /* JHEH */ {u"\uE14B", u"ǰ"},  // Unicode has no capital J with caron: a private-use unit
    /* RA   */ {u"Ṙ", u"ṙ"},
    /* SEH  */ {u"S", u"s"},
    /* VEW  */ {u"V", u"v"},
    /* TIWN */ {u"T", u"t"},
    /* REH  */ {u"R", u"r"},
    /* CO   */ {u"C'", u"c'"},
    /* YIWN */ {u"", u""},  // shows only through ECH and VO
    /* PIWR */ {u"P'", u"p'"},
    /* KEH  */ {u"K'", u"k'"},
    /* OH   */ {u"Ō", u"ō"},
    /* FEH  */ {u"F", u"f"},
}};

// The ligature ECH YIWN, wherever it stands.
constexpr engine::ShortUnits kLigature = u"ev";

// The Armenian full stop in Unicode becomes ":", the question mark stays itself.
constexpr romanise::SignStyle kSigns = {u':', true};

// ECH before YIWN forms "Ev" or "ev"; the YIWN then writes nothing.
template <class Source, class Cursor>
void writeEch(Cursor c, Glyph ech, UnitBuffer& out) {
  romanise::writeLetter(out, kLetters, ech);
  if (yiwnNext<Source>(c)) out.AppendUnit(u'v');
}

// VO with YIWN is "u". A capital and a small YIWN ahead are tested apart, so with one of each
// both hold and the "u" is written twice.
template <class Source, class Cursor>
void writeVo(Cursor c, Glyph vo, UnitBuffer& out) {
  const bool capitalYiwn = yiwnAhead<Source>(c, true);
  const bool smallYiwn = yiwnAhead<Source>(c, false);
  if (capitalYiwn) out.AppendUnit(vo.capital ? u'U' : u'u');
  if (smallYiwn) out.AppendUnit(vo.capital ? u'U' : u'u');
  if (!capitalYiwn && !smallYiwn) romanise::writeLetter(out, kLetters, vo);
}

// The rule list. A unit is the ligature, a sign or one letter, so the rows of only one of them
// can hold at a position; YIWN's row writes nothing.
template <class Source, class Cursor = engine::Cursor>
void rules(Cursor c, UnitBuffer& out) {
  const Glyph g = Source::decode(c.unit());
  if (g.isLigature()) {
    out.append(kLigature);
  } else if (!g.isLetter()) {
    romanise::writeSign<Source>(c.unit(), out, kSigns);
  } else if (g.is(ECH)) {
    writeEch<Source>(c, g, out);
  } else if (g.is(VO)) {
    writeVo<Source>(c, g, out);
  } else {
    romanise::writeLetter(out, kLetters, g);
  }
}

// Units that need no context take this shortcut past the rule list.
template <class Source>
constexpr romanise::PlainTable<Source> kPlain(kLetters, &kLigature, kSigns);

}  // namespace

void ArmSCII8ToHubschmannMeillet(const engine::Input& in, std::ptrdiff_t begin,
                                 std::ptrdiff_t end, engine::UnitBuffer& out) {
  romanise::walk<rules<ArmSCII8Source>>(kPlain<ArmSCII8Source>, in, begin, end, out);
}

void UnicodeToHubschmannMeillet(const engine::Input& in, std::ptrdiff_t begin,
                                std::ptrdiff_t end, engine::UnitBuffer& out) {
  romanise::walk<rules<UnicodeSource>>(kPlain<UnicodeSource>, in, begin, end, out);
}

char* ArmSCII8ToHubschmannMeilletBytes(const unsigned char* d, std::size_t size, std::size_t begin,
                                       std::size_t end, char* w, engine::Scratch& s) {
  return romanise::walkBytes<kPlain<ArmSCII8Source>, rules<ArmSCII8Source, engine::ByteCursor>>(
      d, size, begin, end, w, s);
}


char* UnicodeToHubschmannMeilletBytes(const unsigned char* d, std::size_t size, std::size_t begin,
                                      std::size_t end, char* w, engine::Scratch& s) {
  return romanise::walkUtf8<kPlain<UnicodeSource>,
                             rules<UnicodeSource, engine::NeighbourCursor>>(d, size, begin, end, w, s);
}

}  // namespace hyconv
