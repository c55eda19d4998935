// ISO 9985 romanisation. Every letter but YIWN is one Latin letter, the aspirates adding the
// apostrophe U+0027; YIWN is written "w", and only in the digraphs "ew" (ECH YIWN) and "ow"
// (VO YIWN). The precomposed and the RFC 1345 forms share the rule list below and differ only in
// their letter tables and in how they treat the Armenian question mark.
#include "romanise/iso9985.hpp"

#include "romanise/common.hpp"

namespace hyconv {
namespace {

using namespace armenian;
using engine::UnitBuffer;
using romanise::LetterTable;
using romanise::SignStyle;
using romanise::yiwnAhead;
using romanise::yiwnNext;

// Letters with a diacritic as precomposed Unicode letters. Unicode has no capital J with caron:
// capital JHEH is the private-use U+E14B, the partner of "ǰ".
struct Precomposed {
  static constexpr LetterTable kLetters = {{
      {u"A", u"a"},            // AYB
      {u"B", u"b"},            // BEN
      {u"G", u"g"},            // GIM
      {u"D", u"d"},            // DA
      {u"E", u"e"},            // ECH
      {u"Z", u"z"},            // ZA
      {u"Ē", u"ē"},            // EH    U+0112 U+0113
      {u"Ë", u"ë"},            // ET    U+00CB U+00EB
      {u"T'", u"t'"},          // TO
      {u"Ž", u"ž"},            // ZHE   U+017D U+017E
      {u"I", u"i"},            // INI
      {u"L", u"l"},            // LIWN
      {u"X", u"x"},            // XEH
      {u"Ç", u"ç"},            // CA    U+00C7 U+00E7
      {u"K", u"k"},            // KEN
      {u"H", u"h"},            // HO
      {u"J", u"j"},            // JA
      {u"Ġ", u"ġ"},            // GHAD  U+0120 U+0121
      {u"Č", u"č"},            // CHEH  U+010C U+010D
      {u"M", u"m"},            // MEN
      {u"Y", u"y"},            // YI
      {u"N", u"n"},            // NOW
      {u"Š", u"š"},            // SHA   U+0160 U+0161
      {u"O", u"o"},            // VO
      {u"Č'", u"č'"},          // CHA
      {u"P", u"p"},            // PEH
      {u"\uE14B", u"ǰ"},       // JHEH  U+E14B U+01F0
      {u"Ṙ", u"ṙ"},            // RA    U+1E58 U+1E59
      {u"S", u"s"},            // SEH
      {u"V", u"v"},            // VEW
      {u"T", u"t"},            // TIWN
      {u"R", u"r"},            // REH
      {u"C'", u"c'"},          // CO
      {u"", u""},              // YIWN: written by the letter before it, in a digraph
      {u"P'", u"p'"},          // PIWR
      {u"K'", u"k'"},          // KEH
      {u"Ò", u"ò"},            // OH    U+00D2 U+00F2
      {u"F", u"f"},            // FEH
  }};
  static constexpr SignStyle kSigns{.unicodeFullStop = u':', .keepsQuestionMark = true};
};

// The same letters in ASCII: the eleven with a diacritic become the base letter followed by the
// RFC 1345 mark of the diacritic, "-" macron, ":" diaeresis, "<" caron, "," cedilla, "." dot
// above, "!" grave accent.
struct Mnemonic {
  static constexpr LetterTable kLetters = [] {
    LetterTable t = Precomposed::kLetters;
    t[EH] = {u"E-", u"e-"};
    t[ET] = {u"E:", u"e:"};
    t[ZHE] = {u"Z<", u"z<"};
    t[CA] = {u"C,", u"c,"};
    t[GHAD] = {u"G.", u"g."};
    t[CHEH] = {u"C<", u"c<"};
    t[SHA] = {u"S<", u"s<"};
    t[CHA] = {u"C<'", u"c<'"};
    t[JHEH] = {u"J<", u"j<"};
    t[RA] = {u"R.", u"r."};
    t[OH] = {u"O!", u"o!"};
    return t;
  }();
  // An all-ASCII scheme has no place for the Armenian question mark.
  static constexpr SignStyle kSigns{.unicodeFullStop = u':', .keepsQuestionMark = false};
};

// Every letter but YIWN writes something in both cases; an empty row would be a row missing.
constexpr bool everyLetterSpelt(const LetterTable& t) {
  for (int k = 0; k < kLetterCount; ++k)
    if ((t[k].capital.empty() || t[k].small.empty()) != (k == YIWN)) return false;
  return true;
}
static_assert(everyLetterSpelt(Precomposed::kLetters));
static_assert(everyLetterSpelt(Mnemonic::kLetters));

constexpr engine::ShortUnits kLigature = u"ew";  // the digraph ECH YIWN in one unit

template <class Source, class Scheme, class Cursor = engine::Cursor>
void rules(Cursor c, UnitBuffer& out) {
  const int unit = c.unit();
  const Glyph g = Source::decode(unit);

  if (g.isLigature()) {  // the ligature ECH YIWN is the digraph in one unit
    out.append(kLigature);
    return;
  }
  if (!g.isLetter()) {
    romanise::writeSign<Source>(unit, out, Scheme::kSigns);
    return;
  }

  const auto& letters = Scheme::kLetters;
  switch (g.letter) {
    case ECH:
      romanise::writeLetter(out, letters, g);
      if (yiwnNext<Source>(c)) out.AppendUnit(u'w');
      break;

    case VO: {
      // Two separate digraph rules, one per case of YIWN: with both cases ahead, both hold and
      // the digraph is written twice.
      const bool capitalYiwnAhead = yiwnAhead<Source>(c, true);
      const bool smallYiwnAhead = yiwnAhead<Source>(c, false);
      if (!capitalYiwnAhead && !smallYiwnAhead) romanise::writeLetter(out, letters, g);
      if (capitalYiwnAhead) {
        romanise::writeLetter(out, letters, g);
        out.AppendUnit(u'w');
      }
      if (smallYiwnAhead) {
        romanise::writeLetter(out, letters, g);
        out.AppendUnit(u'w');
      }
      break;
    }

    case YIWN:  // never written by itself: inside a digraph the letter before wrote it
      break;

    default:
      romanise::writeLetter(out, letters, g);
  }
}

// Units that need no context take this shortcut past the rule list.
template <class Source, class Scheme>
constexpr romanise::PlainTable<Source> kPlain(Scheme::kLetters, &kLigature, Scheme::kSigns);

}  // namespace

void ArmSCII8ToISO9985(const engine::Input& in, std::ptrdiff_t begin, std::ptrdiff_t end,
                       UnitBuffer& out) {
  romanise::walk<rules<ArmSCII8Source, Precomposed>>(kPlain<ArmSCII8Source, Precomposed>, in, begin,
                                                     end, out);
}

void UnicodeToISO9985(const engine::Input& in, std::ptrdiff_t begin, std::ptrdiff_t end,
                      UnitBuffer& out) {
  romanise::walk<rules<UnicodeSource, Precomposed>>(kPlain<UnicodeSource, Precomposed>, in, begin,
                                                    end, out);
}

void ArmSCII8ToISO9985RFC1345(const engine::Input& in, std::ptrdiff_t begin, std::ptrdiff_t end,
                              UnitBuffer& out) {
  romanise::walk<rules<ArmSCII8Source, Mnemonic>>(kPlain<ArmSCII8Source, Mnemonic>, in, begin, end,
                                                  out);
}

void UnicodeToISO9985RFC1345(const engine::Input& in, std::ptrdiff_t begin, std::ptrdiff_t end,
                             UnitBuffer& out) {
  romanise::walk<rules<UnicodeSource, Mnemonic>>(kPlain<UnicodeSource, Mnemonic>, in, begin, end,
                                                 out);
}

char* ArmSCII8ToISO9985Bytes(const unsigned char* d, std::size_t size, std::size_t begin,
                             std::size_t end, char* w, engine::Scratch& s) {
  return romanise::walkBytes<kPlain<ArmSCII8Source, Precomposed>,
                             rules<ArmSCII8Source, Precomposed, engine::ByteCursor>>(d, size, begin,
                                                                                   end, w, s);
}

char* ArmSCII8ToISO9985RFC1345Bytes(const unsigned char* d, std::size_t size, std::size_t begin,
                                    std::size_t end, char* w, engine::Scratch& s) {
  return romanise::walkBytes<kPlain<ArmSCII8Source, Mnemonic>,
                             rules<ArmSCII8Source, Mnemonic, engine::ByteCursor>>(d, size, begin, end,
                                                                                w, s);
}

char* UnicodeToISO9985Bytes(const unsigned char* d, std::size_t size, std::size_t begin,
                            std::size_t end, char* w, engine::Scratch& s) {
  return romanise::walkUtf8<kPlain<UnicodeSource, Precomposed>,
                             rules<UnicodeSource, Precomposed, engine::NeighbourCursor>>(
      d, size, begin, end, w, s);
}

char* UnicodeToISO9985RFC1345Bytes(const unsigned char* d, std::size_t size, std::size_t begin,
                                   std::size_t end, char* w, engine::Scratch& s) {
  return romanise::walkUtf8<kPlain<UnicodeSource, Mnemonic>,
                             rules<UnicodeSource, Mnemonic, engine::NeighbourCursor>>(
      d, size, begin, end, w, s);
}

}  // namespace hyconv
