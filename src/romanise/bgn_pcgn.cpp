// BGN/PCGN romanisation. Every Armenian letter is one to three ASCII letters; a capital gives a
// capital followed by small letters ("Zh"). The apostrophe marks TO, CHA, REH, CO, PIWR and KEH;
// RA is doubled. ECH is "ye" at a word start and after a vowel letter, VO is "vo" where it
// begins a word, and both change before YIWN, which is never written on its own.
#include "romanise/bgn_pcgn.hpp"

#include "romanise/common.hpp"

namespace hyconv {
namespace {

using namespace armenian;
using romanise::LetterTable;
using romanise::UnitBuffer;
using romanise::yiwnAhead;
using romanise::yiwnNext;

// Capital and small, letter by letter. ECH and VO are their plain forms; their context rules are
// below.
constexpr LetterTable kLetters = {{
    /* AYB  */ {u"A", u"a"},
    /* BEN  */ {u"B", u"b"},
    /* GIM  */ {u"G", u"g"},
    /* DA   */ {u"D", u"d"},
    /* ECH  */ {u"E", u"e"},  // "Ye", "ye" at a word start or after a vowel letter
    /* ZA   */ {u"Z", u"z"},
    /* EH   */ {u"E", u"e"},
    /* ET   */ {u"Y", u"y"},
    /* TO   */ {u"T'", u"t'"},
    /* ZHE  */ {u"Zh", u"zh"},
    /* INI  */ {u"I", u"i"},
    /* LIWN */ {u"L", u"l"},
    /* XEH  */ {u"Kh", u"kh"},
    /* CA   */ {u"Ts", u"ts"},
    /* KEN  */ {u"K", u"k"},
    /* HO   */ {u"H", u"h"},
    /* JA   */ {u"Dz", u"dz"},
    /* GHAD */ {u"Gh", u"gh"},
    /* CHEH */ {u"Ch", u"ch"},
    /* MEN  */ {u"M", u"m"},
    /* YI   */ {u"Y", u"y"},
    /* NOW  */ {u"N", u"n"},
    /* SHA  */ {u"Sh", u"sh"},
    /* VO   */ {u"Vo", u"o"},  // "vo" where a word starts, "u" with YIWN
    /* CHA  */ {u"Ch'", u"ch'"},
    /* PEH  */ {u"P", u"p"},
    /* JHEH */ {u"J", u"j"},
    /* RA   */ {u"Rr", u"rr"},
    /* SEH  */ {u"S", u"s"},
    /* VEW  */ {u"V", u"v"},
    /* TIWN */ {u"T", u"t"},
    /* REH  */ {u"R'", u"r'"},
    /* CO   */ {u"Ts'", u"ts'"},
    /* YIWN */ {u"", u""},  // shows only through ECH and VO
    /* PIWR */ {u"P'", u"p'"},
    /* KEH  */ {u"K'", u"k'"},
    /* OH   */ {u"O", u"o"},
    /* FEH  */ {u"F", u"f"},
}};

// Both full stops become ":", the question mark is dropped.
constexpr romanise::SignStyle kSigns = {u':', false};

// YIWN counts as a vowel letter; the ligature does not.
template <class Source>
bool isVowelLetter(int unit) {
  switch (Source::decode(unit).letter) {
    case AYB: case ECH: case EH: case ET: case INI: case VO: case YIWN: case OH: return true;
    default: return false;
  }
}

// Where ECH and the ligature take a "y": the first position, after a space or a line break, or
// after a vowel letter.
template <class Source, class Cursor>
bool inYeContext(Cursor c) {
  return c.atWordStart() || isVowelLetter<Source>(c.before());
}

// Where a small VO on its own is "vo": the first position, after a space, or with a CR two
// before (the line start after CR LF). A lone CR or LF directly before does not count.
template <class Cursor>
bool voStartsWord(Cursor c) {
  return c.atTextStart() || c.before() == u' ' || c.before(2) == u'\r';
}

template <class Source, class Cursor>
void writeEch(Cursor c, Glyph ech, UnitBuffer& out) {
  if (yiwnNext<Source>(c))
    out.append(ech.capital ? u"Yev" : u"yev");
  else if (inYeContext<Source>(c))
    out.append(ech.capital ? u"Ye" : u"ye");
  else
    romanise::writeLetter(out, kLetters, ech);
}

// Outside the ye-context the ligature is "ev", as ECH is "e" there.
template <class Source, class Cursor>
void writeLigature(Cursor c, UnitBuffer& out) {
  out.append(inYeContext<Source>(c) ? u"yev" : u"ev");
}

// VO with YIWN is "u". A capital and a small YIWN ahead are tested apart, so with one of each
// both hold and the "u" is written twice. Without YIWN a capital VO is "Vo" wherever it stands;
// a small one takes its "v" only where it starts a word.
template <class Source, class Cursor>
void writeVo(Cursor c, Glyph vo, UnitBuffer& out) {
  const bool capitalYiwn = yiwnAhead<Source>(c, true);
  const bool smallYiwn = yiwnAhead<Source>(c, false);
  const char16_t u = vo.capital ? u'U' : u'u';
  if (capitalYiwn) out.AppendUnit(u);
  if (smallYiwn) out.AppendUnit(u);
  if (!capitalYiwn && !smallYiwn) {
    if (!vo.capital && voStartsWord(c)) out.AppendUnit(u'v');
    romanise::writeLetter(out, kLetters, vo);
  }
}

// The rule list. A unit is the ligature, a sign or one letter, so the rows of only one of them
// can hold at a position; YIWN's row writes nothing.
template <class Source, class Cursor = engine::Cursor>
void rules(Cursor c, UnitBuffer& out) {
  const Glyph g = Source::decode(c.unit());
  if (g.isLigature()) {
    writeLigature<Source>(c, out);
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
constexpr romanise::PlainTable<Source> kPlain(kLetters, nullptr, kSigns);

}  // namespace

void ArmSCII8ToBGNPCGN(const engine::Input& in, std::ptrdiff_t begin, std::ptrdiff_t end,
                       engine::UnitBuffer& out) {
  romanise::walk<rules<ArmSCII8Source>>(kPlain<ArmSCII8Source>, in, begin, end, out);
}

void UnicodeToBGNPCGN(const engine::Input& in, std::ptrdiff_t begin, std::ptrdiff_t end,
                      engine::UnitBuffer& out) {
  romanise::walk<rules<UnicodeSource>>(kPlain<UnicodeSource>, in, begin, end, out);
}

char* ArmSCII8ToBGNPCGNBytes(const unsigned char* d, std::size_t size, std::size_t begin,
                             std::size_t end, char* w, engine::Scratch& s) {
  return romanise::walkBytes<kPlain<ArmSCII8Source>, rules<ArmSCII8Source, engine::ByteCursor>>(
      d, size, begin, end, w, s);
}

char* UnicodeToBGNPCGNBytes(const unsigned char* d, std::size_t size, std::size_t begin,
                            std::size_t end, char* w, engine::Scratch& s) {
  return romanise::walkUtf8<kPlain<UnicodeSource>,
                             rules<UnicodeSource, engine::NeighbourCursor>>(d, size, begin, end, w, s);
}

}  // namespace hyconv
