// Armenian to the BGN/PCGN system of 1981 for place names, one way. Every letter is one to three
// Latin letters; the aspirates carry the right single quotation mark ’ ("t’", "ch’", "ts’",
// "p’", "k’"). ու is "u" and any other YIWN "v". ECH is "ye" and the ligature "yev" where a word
// starts or a vowel letter comes before them; VO is "vo" where a word starts (but the word ով is
// "ov"). A capital writes its first Latin letter as a capital ("Kh", "Vo", "Yev"), and every one
// of them in a word of capitals (KHACH’ATRYAN, YEREVAN). The marks over vowels are read through,
// and the question and exclamation marks go to the end of their sentence.
#include "romanise/bgn_pcgn1981.hpp"

#include <array>

#include "encoding/armenian.hpp"
#include "romanise/common.hpp"
#include "engine/word_bytes.hpp"
#include "romanise/published.hpp"

namespace hyconv {
namespace {

using namespace armenian;
using engine::UnitBuffer;
using romanise::LetterTable;
using romanise::Spelling;

// How each letter is written where no context rule applies: capital and small. ECH, VO and
// YIWN are written by their context rules below.
constexpr LetterTable kLetters = {{
    {u"A", u"a"},                  // AYB
    {u"B", u"b"},                  // BEN
    {u"G", u"g"},                  // GIM
    {u"D", u"d"},                  // DA
    {u"E", u"e"},                  // ECH: "Ye", "ye" where a word starts or after a vowel letter
    {u"Z", u"z"},                  // ZA
    {u"E", u"e"},                  // EH
    {u"Y", u"y"},                  // ET
    {u"T\u2019", u"t\u2019"},      // TO
    {u"Zh", u"zh"},                // ZHE
    {u"I", u"i"},                  // INI
    {u"L", u"l"},                  // LIWN
    {u"Kh", u"kh"},                // XEH
    {u"Ts", u"ts"},                // CA
    {u"K", u"k"},                  // KEN
    {u"H", u"h"},                  // HO
    {u"Dz", u"dz"},                // JA
    {u"Gh", u"gh"},                // GHAD
    {u"Ch", u"ch"},                // CHEH
    {u"M", u"m"},                  // MEN
    {u"Y", u"y"},                  // YI
    {u"N", u"n"},                  // NOW
    {u"Sh", u"sh"},                // SHA
    {u"O", u"o"},                  // VO: "Vo", "vo" where a word starts; "U", "u" with YIWN
    {u"Ch\u2019", u"ch\u2019"},    // CHA
    {u"P", u"p"},                  // PEH
    {u"J", u"j"},                  // JHEH
    {u"Rr", u"rr"},                // RA
    {u"S", u"s"},                  // SEH
    {u"V", u"v"},                  // VEW
    {u"T", u"t"},                  // TIWN
    {u"R", u"r"},                  // REH
    {u"Ts\u2019", u"ts\u2019"},    // CO
    {u"V", u"v"},                  // YIWN: nothing after VO or ECH, which write it with theirs
    {u"P\u2019", u"p\u2019"},      // PIWR
    {u"K\u2019", u"k\u2019"},      // KEH
    {u"O", u"o"},                  // OH
    {u"F", u"f"},                  // FEH
}};

constexpr auto kChangedInCapitals = published::changedInCapitals(kLetters);

// The spellings of the context rules.
constexpr Spelling kYe = {u"Ye", u"ye"};
constexpr Spelling kYev = {u"Yev", u"yev"};
constexpr Spelling kEv = {u"Ev", u"ev"};
constexpr Spelling kVo = {u"Vo", u"vo"};
constexpr Spelling kU = {u"U", u"u"};

// How a letter's Latin letters are cased: a small letter small, a capital its first Latin letter
// only, a capital in a word of capitals every one.
enum class Casing { kSmall, kCapital, kAllCapital };

template <class Source, class Cursor>
Casing casingOf(Cursor c, Glyph g) {
  if (!g.capital) return Casing::kSmall;
  return published::inAllCapitalWord<Source>(c) ? Casing::kAllCapital : Casing::kCapital;
}

[[gnu::always_inline]] inline void write(UnitBuffer& out, const Spelling& s, Casing casing) {
  switch (casing) {
    case Casing::kSmall: out.append(s.small); return;
    case Casing::kCapital: out.append(s.capital); return;
    case Casing::kAllCapital:
      out.append(published::inCapitals(s.capital));
      return;
  }
}

// The vowel letters after which ECH and the ligature take a "y". The ligature is none.
constexpr bool isVowelLetter(int letter) {
  switch (letter) {
    case AYB: case ECH: case EH: case ET: case INI: case VO: case YIWN: case OH: return true;
    default: return false;
  }
}

// Where ECH and the ligature are "ye", "yev": a word starts there, or a vowel letter comes before.
template <class Source, class Cursor>
bool inYeContext(Cursor c) {
  return published::atWordStart<Source>(c) ||
         isVowelLetter(published::letterBefore<Source>(c).letter);
}

// ECH and VO join a YIWN that follows them, read through the marks (Ինչո՞ւ).
template <class Source, class Cursor>
bool yiwnFollows(Cursor c) {
  return published::letterAfter<Source>(c).is(YIWN);
}

// The word ով (who) alone keeps its VO "o": VO starting the word, VEW ending it.
template <class Source, class Cursor>
bool isWordOv(Cursor c) {
  const int vew = published::nextPastMarks<Source>(c);
  if (vew == 0 || !Source::decode(c.after(vew)).is(VEW)) return false;
  for (int k = vew + 1; k <= published::kReach; ++k)
    if (!published::isMark<Source>(c.after(k))) return !published::isWordUnit<Source>(c.after(k));
  return false;
}

template <class Source, class Cursor>
void writeEch(Cursor c, Glyph ech, bool yeContext, UnitBuffer& out) {
  const Casing casing = casingOf<Source>(c, ech);
  if (yiwnFollows<Source>(c))
    write(out, yeContext ? kYev : kEv, casing);
  else if (yeContext)
    write(out, kYe, casing);
  else
    write(out, kLetters[ECH], casing);
}

template <class Source, class Cursor>
void writeVo(Cursor c, Glyph vo, UnitBuffer& out) {
  const Casing casing = casingOf<Source>(c, vo);
  if (yiwnFollows<Source>(c))
    write(out, kU, casing);
  else if (published::atWordStart<Source>(c) && !isWordOv<Source>(c))
    write(out, kVo, casing);
  else
    write(out, kLetters[VO], casing);
}

// YIWN after VO or ECH was written with them; any other is "v".
template <class Source, class Cursor>
void writeYiwn(Cursor c, Glyph yiwn, UnitBuffer& out) {
  const Glyph before = published::letterBefore<Source>(c);
  if (before.is(VO) || before.is(ECH)) return;
  write(out, kLetters[YIWN], casingOf<Source>(c, yiwn));
}

// A presentation form is read as its two small letters; of the second, only ECH has a context
// (after MEN: "e", or "ev" with a YIWN next).
template <class Source, class Cursor>
void writeLigatureForm(Cursor c, int unit, UnitBuffer& out) {
  const published::LetterPair pair =
      published::kLigatureForms[unit - published::kFirstLigatureForm];
  write(out, kLetters[pair.first], Casing::kSmall);
  if (pair.second == ECH)
    writeEch<Source>(c, Glyph{ECH, false}, false, out);
  else
    write(out, kLetters[pair.second], Casing::kSmall);
}

// The rule list. A unit is one letter, the ligature, a presentation form or a sign, so the rows
// of only one of them hold at a position.
template <class Source, class Cursor = engine::Cursor>
void rules(Cursor c, UnitBuffer& out) {
  const int unit = c.unit();
  const Glyph g = Source::decode(unit);
  if (g.isLigature()) {
    write(out, inYeContext<Source>(c) ? kYev : kEv, Casing::kSmall);
  } else if (g.is(ECH)) {
    writeEch<Source>(c, g, inYeContext<Source>(c), out);
  } else if (g.is(VO)) {
    writeVo<Source>(c, g, out);
  } else if (g.is(YIWN)) {
    writeYiwn<Source>(c, g, out);
  } else if (g.isLetter()) {
    write(out, kLetters[g.letter],
          g.capital && !kChangedInCapitals[g.letter] ? Casing::kCapital : casingOf<Source>(c, g));
  } else if (!Source::kIsArmSCII8 && published::isLigatureForm(unit)) {
    writeLigatureForm<Source>(c, unit, out);
  } else {
    // The guillemets stay as they are.
    published::writeNonLetter<Source>(c, out, kLeftGuillemet, kRightGuillemet);
  }
}

}  // namespace

void ArmSCII8ToBGNPCGN1981(const engine::Input& in, std::ptrdiff_t begin, std::ptrdiff_t end,
                           engine::UnitBuffer& out) {
  published::walk<rules<ArmSCII8Source>>(in, begin, end, out);
}

void UnicodeToBGNPCGN1981(const engine::Input& in, std::ptrdiff_t begin, std::ptrdiff_t end,
                          engine::UnitBuffer& out) {
  published::walk<rules<UnicodeSource>>(in, begin, end, out);
}

char* ArmSCII8ToBGNPCGN1981Bytes(const unsigned char* d, std::size_t size, std::size_t begin,
                               std::size_t end, char* w, engine::Scratch& s) {
  return published::walkBytes<&rules<ArmSCII8Source, engine::ByteCursor>,
                              &rules<ArmSCII8Source, published::CasingProbe>>(d, size, begin,
                                                                              end, w, s);
}

char* UnicodeToBGNPCGN1981Bytes(const unsigned char* d, std::size_t size, std::size_t begin,
                                std::size_t end, char* w, engine::Scratch& s) {
  return engine::wordBytes<&UnicodeToBGNPCGN1981, &rules<UnicodeSource, engine::RecordingCursor>,
                           &published::writesItself, engine::ToUtf8>(d, size, begin, end, w, s);
}

}  // namespace hyconv
