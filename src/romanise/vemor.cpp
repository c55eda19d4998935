// Armenian -> the informal ASCII web transliteration ("translit vemor standart").
//
// Every letter is one to three ASCII letters; a capital writes a capital Latin letter followed by
// small ones ("Zh", "Tch"). Five letters carry an apostrophe ("e'", "y'", "t'", "r'", "p'").
// Three letters depend on their neighbours: ECH ("ye" at a word start, "yev" with YIWN), VO ("vo"
// at the start of a word or line, "o" elsewhere, "u" with YIWN) and YIWN, which is only ever
// written through ECH or VO.
#include "romanise/vemor.hpp"

#include "romanise/common.hpp"

namespace hyconv {
namespace {

using namespace armenian;
using engine::UnitBuffer;
using romanise::LetterTable;
using romanise::yiwnAhead;
using romanise::yiwnNext;

// Letters written the same wherever they stand. ECH, VO and YIWN depend on their neighbours and
// are written by the context rules below.
constexpr LetterTable kLetters = {{
    /* AYB  */ {u"A", u"a"},
    /* BEN  */ {u"B", u"b"},
    /* GIM  */ {u"G", u"g"},
    /* DA   */ {u"D", u"d"},
    /* ECH  */ {},  // writeEch
    /* ZA   */ {u"Z", u"z"},
    /* EH   */ {u"E'", u"e'"},
    /* ET   */ {u"Y'", u"y'"},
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
    /* CHEH */ {u"Tch", u"tch"},
    /* MEN  */ {u"M", u"m"},
    /* YI   */ {u"Y", u"y"},
    /* NOW  */ {u"N", u"n"},
    /* SHA  */ {u"Sh", u"sh"},
    /* VO   */ {},  // writeCapitalVo, writeSmallVo
    /* CHA  */ {u"Ch", u"ch"},
    /* PEH  */ {u"P", u"p"},
    /* JHEH */ {u"J", u"j"},
    /* RA   */ {u"R", u"r"},
    /* SEH  */ {u"S", u"s"},
    /* VEW  */ {u"V", u"v"},
    /* TIWN */ {u"T", u"t"},
    /* REH  */ {u"R'", u"r'"},
    /* CO   */ {u"C", u"c"},
    /* YIWN */ {},  // never by itself
    /* PIWR */ {u"P'", u"p'"},
    /* KEH  */ {u"Q", u"q"},
    /* OH   */ {u"O", u"o"},
    /* FEH  */ {u"F", u"f"},
}};

constexpr engine::ShortUnits kLigature = u"yev";  // ECH YIWN, wherever it stands

// The Armenian full stop is written "."; the question mark is not written at all.
constexpr romanise::SignStyle kSigns = {.unicodeFullStop = u'.', .keepsQuestionMark = false};

// Where small VO is written "vo": the first position, after a space, or on the second position
// after a carriage return (the start of a line after CR LF). A lone LF or CR, or a tab, does not
// count; this is narrower than the word start that ECH tests.
template <class Cursor>
bool atVoStart(const Cursor& c) {
  return c.atTextStart() || c.before() == u' ' || c.before(2) == u'\r';
}

// ECH: "yev" before YIWN wherever it stands, "ye" at a word start, "e" elsewhere.
template <class Source, class Cursor>
void writeEch(const Cursor& c, bool capital, UnitBuffer& out) {
  if (yiwnNext<Source>(c))
    out.append(capital ? u"Yev" : u"yev");
  else if (c.atWordStart())
    out.append(capital ? u"Ye" : u"ye");
  else
    out.append(capital ? u"E" : u"e");
}

// Capital VO: "U" for each case of YIWN ahead (both cases ahead write "UU"), "Vo" without one.
template <class Source, class Cursor>
void writeCapitalVo(const Cursor& c, UnitBuffer& out) {
  const bool capitalYiwn = yiwnAhead<Source>(c, true);
  const bool smallYiwn = yiwnAhead<Source>(c, false);
  if (capitalYiwn) out.append(u"U");
  if (smallYiwn) out.append(u"U");
  if (!capitalYiwn && !smallYiwn) out.append(u"Vo");
}

// Small VO: "u" for each case of YIWN ahead; without one "vo" at its start, "o" elsewhere.
template <class Source, class Cursor>
void writeSmallVo(const Cursor& c, UnitBuffer& out) {
  const bool smallYiwn = yiwnAhead<Source>(c, false);
  const bool capitalYiwn = yiwnAhead<Source>(c, true);
  if (smallYiwn) out.append(u"u");
  if (capitalYiwn) out.append(u"u");
  if (!smallYiwn && !capitalYiwn) out.append(atVoStart(c) ? u"vo" : u"o");
}

template <class Source, class Cursor = engine::Cursor>
void rules(Cursor c, UnitBuffer& out) {
  const Glyph g = Source::decode(c.unit());
  if (g.isLigature()) {
    out.append(kLigature);
  } else if (!g.isLetter()) {
    romanise::writeSign<Source>(c.unit(), out, kSigns);
  } else {
    switch (g.letter) {
      case ECH: writeEch<Source>(c, g.capital, out); break;
      case VO:
        if (g.capital)
          writeCapitalVo<Source>(c, out);
        else
          writeSmallVo<Source>(c, out);
        break;
      case YIWN: break;  // shows only through ECH and VO
      default: romanise::writeLetter(out, kLetters, g); break;
    }
  }
}

// Units that need no context take this shortcut past the rule list.
template <class Source>
constexpr romanise::PlainTable<Source> kPlain(kLetters, &kLigature, kSigns);

}  // namespace

void ArmSCII8ToVemor(const engine::Input& in, std::ptrdiff_t begin, std::ptrdiff_t end,
                     engine::UnitBuffer& out) {
  romanise::walk<rules<ArmSCII8Source>>(kPlain<ArmSCII8Source>, in, begin, end, out);
}

void UnicodeToVemor(const engine::Input& in, std::ptrdiff_t begin, std::ptrdiff_t end,
                    engine::UnitBuffer& out) {
  romanise::walk<rules<UnicodeSource>>(kPlain<UnicodeSource>, in, begin, end, out);
}

char* ArmSCII8ToVemorBytes(const unsigned char* d, std::size_t size, std::size_t begin,
                           std::size_t end, char* w, engine::Scratch& s) {
  return romanise::walkBytes<kPlain<ArmSCII8Source>, rules<ArmSCII8Source, engine::ByteCursor>>(
      d, size, begin, end, w, s);
}

char* UnicodeToVemorBytes(const unsigned char* d, std::size_t size, std::size_t begin,
                          std::size_t end, char* w, engine::Scratch& s) {
  return romanise::walkUtf8<kPlain<UnicodeSource>,
                             rules<UnicodeSource, engine::NeighbourCursor>>(d, size, begin, end, w, s);
}

}  // namespace hyconv
