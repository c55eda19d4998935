// Armenian to ALA-LC as the Library of Congress table of 2022 has it. Most letters are one Latin
// letter; seven are ASCII digraphs ("zh", "kh", "ts", "dz", "gh", "ch", "sh"); the aspirates
// carry the modifier letter ʻ ("tʻ", "chʻ", "tsʻ", "pʻ", "kʻ"); four letters carry a diacritic
// ("ē", "ě", "ṛ", "ō"). VO with YIWN is "u"; any other YIWN is "w", so nothing is dropped. Where
// two letters written side by side would read as another letter ("zh" for ZHE, "ev" for the
// ligature), a soft sign ʹ stands between them. A capital letter capitalises the first Latin
// letter of its spelling ("Kh"), or all of them in a word written in capitals ("KHACHʻATRYAN").
#include "romanise/alalc2022.hpp"

#include <array>

#include "romanise/common.hpp"
#include "engine/word_bytes.hpp"
#include "romanise/published.hpp"

namespace hyconv {
namespace {

using namespace armenian;
using engine::UnitBuffer;
using romanise::LetterTable;

// How each letter is written, capital (its first Latin letter capital) and small. VO before YIWN
// and YIWN after VO are written by their context rules below.
constexpr LetterTable kLetters = {{
    {u"A", u"a"},                    // AYB
    {u"B", u"b"},                    // BEN
    {u"G", u"g"},                    // GIM
    {u"D", u"d"},                    // DA
    {u"E", u"e"},                    // ECH
    {u"Z", u"z"},                    // ZA
    {u"\u0112", u"\u0113"},          // EH: Ē ē
    {u"\u011A", u"\u011B"},          // ET: Ě ě
    {u"T\u02BB", u"t\u02BB"},        // TO: Tʻ tʻ
    {u"Zh", u"zh"},                  // ZHE
    {u"I", u"i"},                    // INI
    {u"L", u"l"},                    // LIWN
    {u"Kh", u"kh"},                  // XEH
    {u"Ts", u"ts"},                  // CA
    {u"K", u"k"},                    // KEN
    {u"H", u"h"},                    // HO
    {u"Dz", u"dz"},                  // JA
    {u"Gh", u"gh"},                  // GHAD
    {u"Ch", u"ch"},                  // CHEH
    {u"M", u"m"},                    // MEN
    {u"Y", u"y"},                    // YI
    {u"N", u"n"},                    // NOW
    {u"Sh", u"sh"},                  // SHA
    {u"O", u"o"},                    // VO (with YIWN: "U", "u")
    {u"Ch\u02BB", u"ch\u02BB"},      // CHA: Chʻ chʻ
    {u"P", u"p"},                    // PEH
    {u"J", u"j"},                    // JHEH
    {u"\u1E5A", u"\u1E5B"},          // RA: Ṛ ṛ
    {u"S", u"s"},                    // SEH
    {u"V", u"v"},                    // VEW
    {u"T", u"t"},                    // TIWN
    {u"R", u"r"},                    // REH
    {u"Ts\u02BB", u"ts\u02BB"},      // CO: Tsʻ tsʻ
    {u"W", u"w"},                    // YIWN (after VO: nothing)
    {u"P\u02BB", u"p\u02BB"},        // PIWR: Pʻ pʻ
    {u"K\u02BB", u"k\u02BB"},        // KEH: Kʻ kʻ
    {u"\u014C", u"\u014D"},          // OH: Ō ō
    {u"F", u"f"},                    // FEH
}};
static_assert(kLetters[FEH].small == u"f", "one row per letter, in alphabetical order");

// In a word written in capitals every Latin letter of a spelling is a capital ("KH", "TSʻ").
constexpr LetterTable kAllCapitalLetters = [] {
  LetterTable t = kLetters;
  for (auto& spelling : t) spelling.capital = published::inCapitals(spelling.capital);
  return t;
}();
static_assert(kAllCapitalLetters[CHA].capital == u"CH\u02BB");

// The pairs whose spellings side by side would read as one letter: ZA HO as ZHE ("zh"), KEN HO
// as XEH, TIWN SEH as CA, DA ZA as JA, GIM HO as GHAD, SEH HO as SHA. The soft sign keeps them
// apart (ՍՍՀ "SSʹH", Դզնունի "Dʹznuni"). Other pairs that look alike stay as they are.
constexpr published::LetterPair kSoftSignPairs[] = {
    {ZA, HO}, {KEN, HO}, {TIWN, SEH}, {DA, ZA}, {GIM, HO}, {SEH, HO},
};

constexpr bool inSoftSignPairs(Glyph first, Glyph second) {
  for (const auto& pair : kSoftSignPairs)
    if (first.is(pair.first) && second.is(pair.second)) return true;
  return false;
}
constexpr bool startsSoftSignPair(Glyph first) {
  for (const auto& pair : kSoftSignPairs)
    if (first.is(pair.first)) return true;
  return false;
}

// ECH before VEW reads "ev", as the ligature does: inside a word a soft sign keeps them apart
// (ագեվազ "ageʹvaz"). At a word start the ligature never stands (Եվրոպա "Evropa"), and a word
// in capitals writes the ligature, which has no capital, as ԵՎ (ԵՐԵՎԱՆ "EREVAN").
template <class Source, class Cursor>
bool echVewReadApart(Cursor c, Glyph ech, bool startsWord) {
  if (startsWord) return false;
  return !(ech.capital && published::inAllCapitalWord<Source>(c));
}

// Whether a soft sign follows the letter `last`, the last letter written at the cursor
// (`mayStartWord`: whether the cursor's own letter may start a word). Only ECH and the first
// letters of the pairs look at what follows, so that every other letter writes the same wherever
// it stands.
template <class Source, class Cursor>
bool softSignAfter(Cursor c, Glyph last, bool mayStartWord) {
  if (!last.is(ECH) && !startsSoftSignPair(last)) return false;
  const Glyph next = published::letterAfter<Source>(c);
  if (last.is(ECH) && next.is(VEW))
    return echVewReadApart<Source>(c, last, mayStartWord && published::atWordStart<Source>(c));
  return inSoftSignPairs(last, next);
}

constexpr auto kChangedInCapitals = published::changedInCapitals(kLetters);

// VO before YIWN is "u"; the YIWN then writes nothing.
template <class Source, class Cursor>
bool yiwnFollows(Cursor c) {
  return published::letterAfter<Source>(c).is(YIWN);
}
template <class Source, class Cursor>
bool voPrecedes(Cursor c) {
  return published::letterBefore<Source>(c).is(VO);
}

template <class Source, class Cursor>
void writeLetterAt(Cursor c, Glyph g, UnitBuffer& out) {
  if (g.is(YIWN) && voPrecedes<Source>(c)) return;
  if (g.is(VO) && yiwnFollows<Source>(c)) {
    out.AppendUnit(g.capital ? u'U' : u'u');
    return;
  }
  const bool allCapital =
      g.capital && kChangedInCapitals[g.letter] && published::inAllCapitalWord<Source>(c);
  romanise::writeLetter(out, allCapital ? kAllCapitalLetters : kLetters, g);
  if (softSignAfter<Source>(c, g, true)) out.AppendUnit(published::kSoftSign);
}

// A presentation form: its two letters, small, and a soft sign if its second letter and the next
// one take it (ﬔվ "meʹv").
template <class Source, class Cursor>
void writeLigatureForm(Cursor c, UnitBuffer& out) {
  const Glyph first = published::firstLetterOf<Source>(c.unit());
  const Glyph second = published::lastLetterOf<Source>(c.unit());
  romanise::writeLetter(out, kLetters, first);
  romanise::writeLetter(out, kLetters, second);
  if (softSignAfter<Source>(c, second, false)) out.AppendUnit(published::kSoftSign);
}

// The rule list: a letter, the ligature, a presentation form or anything else.
template <class Source, class Cursor = engine::Cursor>
void rules(Cursor c, UnitBuffer& out) {
  const Glyph g = Source::decode(c.unit());
  if (g.isLetter()) {
    writeLetterAt<Source>(c, g, out);
  } else if (g.isLigature()) {
    out.append(u"ev");
  } else if (published::isArmenianLetter<Source>(c.unit())) {
    writeLigatureForm<Source>(c, out);
  } else {
    published::writeNonLetter<Source>(c, out, published::kLeftDoubleQuote,
                                      published::kRightDoubleQuote);
  }
}

}  // namespace

void ArmSCII8ToALALC2022(const engine::Input& in, std::ptrdiff_t begin, std::ptrdiff_t end,
                         engine::UnitBuffer& out) {
  published::walk<rules<ArmSCII8Source>>(in, begin, end, out);
}

void UnicodeToALALC2022(const engine::Input& in, std::ptrdiff_t begin, std::ptrdiff_t end,
                        engine::UnitBuffer& out) {
  published::walk<rules<UnicodeSource>>(in, begin, end, out);
}

char* ArmSCII8ToALALC2022Bytes(const unsigned char* d, std::size_t size, std::size_t begin,
                               std::size_t end, char* w, engine::Scratch& s) {
  return published::walkBytes<&rules<ArmSCII8Source, engine::ByteCursor>,
                              &rules<ArmSCII8Source, published::CasingProbe>>(d, size, begin,
                                                                              end, w, s);
}

char* UnicodeToALALC2022Bytes(const unsigned char* d, std::size_t size, std::size_t begin,
                              std::size_t end, char* w, engine::Scratch& s) {
  return engine::wordBytes<&UnicodeToALALC2022, &rules<UnicodeSource, engine::RecordingCursor>,
                           &published::writesItself, engine::ToUtf8>(d, size, begin, end, w, s);
}

}  // namespace hyconv
