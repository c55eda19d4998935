// Armenian to ALA-LC. Most letters are one Latin letter; seven are ASCII digraphs ("zh", "kh",
// "ts", "dz", "gh", "ch", "sh"); the aspirates carry an apostrophe ("t'", "ch'", "ts'", "p'",
// "k'"); four letters carry a diacritic, written precomposed ("ē") or, in the RFC 1345 form, as a
// mnemonic ("e-"). YIWN is written only inside "ew" (after ECH) and "u" (after VO).
#include "romanise/alalc.hpp"

#include "encoding/armenian.hpp"
#include "romanise/common.hpp"

namespace hyconv {
namespace {

using namespace armenian;
using engine::UnitBuffer;
using romanise::LetterTable;
using romanise::SignStyle;
using romanise::yiwnAhead;
using romanise::yiwnNext;

// How each letter is written where no context rule applies. A capital letter capitalises only
// the first unit of its spelling ("Kh", "Ts'"). ECH, VO and YIWN are written by their context
// rules below.
constexpr LetterTable kLetters = {{
    {u"A", u"a"},             // AYB
    {u"B", u"b"},             // BEN
    {u"G", u"g"},             // GIM
    {u"D", u"d"},             // DA
    {u"E", u"e"},             // ECH (before YIWN: "Ew", "ew")
    {u"Z", u"z"},             // ZA
    {u"\u0112", u"\u0113"},   // EH: Ē ē
    {u"\u011A", u"\u011B"},   // ET: Ě ě
    {u"T'", u"t'"},           // TO
    {u"Zh", u"zh"},           // ZHE
    {u"I", u"i"},             // INI
    {u"L", u"l"},             // LIWN
    {u"Kh", u"kh"},           // XEH
    {u"Ts", u"ts"},           // CA
    {u"K", u"k"},             // KEN
    {u"H", u"h"},             // HO
    {u"Dz", u"dz"},           // JA
    {u"Gh", u"gh"},           // GHAD
    {u"Ch", u"ch"},           // CHEH
    {u"M", u"m"},             // MEN
    {u"Y", u"y"},             // YI
    {u"N", u"n"},             // NOW
    {u"Sh", u"sh"},           // SHA
    {u"O", u"o"},             // VO (with YIWN ahead: "U", "u")
    {u"Ch'", u"ch'"},         // CHA
    {u"P", u"p"},             // PEH
    {u"J", u"j"},             // JHEH
    {u"\u1E5A", u"\u1E5B"},   // RA: Ṛ ṛ
    {u"S", u"s"},             // SEH
    {u"V", u"v"},             // VEW
    {u"T", u"t"},             // TIWN
    {u"R", u"r"},             // REH
    {u"Ts'", u"ts'"},         // CO
    {u"", u""},               // YIWN: only inside "ew" and "u"
    {u"P'", u"p'"},           // PIWR
    {u"K'", u"k'"},           // KEH
    {u"\u014C", u"\u014D"},   // OH: Ō ō
    {u"F", u"f"},             // FEH
}};
static_assert(kLetters[FEH].small == u"f", "one row per letter, in alphabetical order");

// The RFC 1345 form spells the four letters with a diacritic as their mnemonics, in ASCII.
constexpr LetterTable kMnemonicLetters = [] {
  LetterTable t = kLetters;
  t[EH] = {u"E-", u"e-"};
  t[ET] = {u"E<", u"e<"};
  t[RA] = {u"R-.", u"r-."};
  t[OH] = {u"O-", u"o-"};
  return t;
}();

// The two forms of the scheme. Only the four letters above and the Armenian question mark
// (kept by the plain form, dropped by the mnemonic one) tell them apart.
struct Precomposed {
  static constexpr const LetterTable& kTable = kLetters;
  static constexpr SignStyle kSigns{u':', true};
};
struct Mnemonic {
  static constexpr const LetterTable& kTable = kMnemonicLetters;
  static constexpr SignStyle kSigns{u':', false};
};

template <class Source, class Cursor>
void writeEch(Cursor c, bool capital, UnitBuffer& out) {
  out.AppendUnit(capital ? u'E' : u'e');
  if (yiwnNext<Source>(c)) out.AppendUnit(u'w');
}

// The two cases of YIWN ahead are separate rules: a VO with both ahead writes its vowel twice.
template <class Source, class Cursor>
void writeVo(Cursor c, bool capital, UnitBuffer& out) {
  const bool capitalYiwn = yiwnAhead<Source>(c, true);
  const bool smallYiwn = yiwnAhead<Source>(c, false);
  if (capital) {
    if (!capitalYiwn && !smallYiwn) out.AppendUnit(u'O');
    if (capitalYiwn) out.AppendUnit(u'U');
    if (smallYiwn) out.AppendUnit(u'U');
  } else {
    if (smallYiwn) out.AppendUnit(u'u');
    if (capitalYiwn) out.AppendUnit(u'u');
    if (!capitalYiwn && !smallYiwn) out.AppendUnit(u'o');
  }
}

constexpr engine::ShortUnits kLigature = u"ew";

template <class Source, class Form, class Cursor = engine::Cursor>
void rules(Cursor c, UnitBuffer& out) {
  const Glyph g = Source::decode(c.unit());
  if (g.isLetter()) {
    switch (g.letter) {
      case ECH: writeEch<Source>(c, g.capital, out); break;
      case VO: writeVo<Source>(c, g.capital, out); break;
      case YIWN: break;  // written, if at all, by the ECH or VO before it
      default: romanise::writeLetter(out, Form::kTable, g); break;
    }
  } else if (g.isLigature()) {
    out.append(kLigature);
  } else {
    romanise::writeSign<Source>(c.unit(), out, Form::kSigns);
  }
}

// Units that need no context take this shortcut past the rule list.
template <class Source, class Form>
constexpr romanise::PlainTable<Source> kPlain(Form::kTable, &kLigature, Form::kSigns);

}  // namespace

void ArmSCII8ToALALC(const engine::Input& in, std::ptrdiff_t begin, std::ptrdiff_t end,
                     engine::UnitBuffer& out) {
  romanise::walk<rules<ArmSCII8Source, Precomposed>>(kPlain<ArmSCII8Source, Precomposed>, in, begin,
                                                     end, out);
}

void UnicodeToALALC(const engine::Input& in, std::ptrdiff_t begin, std::ptrdiff_t end,
                    engine::UnitBuffer& out) {
  romanise::walk<rules<UnicodeSource, Precomposed>>(kPlain<UnicodeSource, Precomposed>, in, begin,
                                                    end, out);
}

void ArmSCII8ToALALCRFC1345(const engine::Input& in, std::ptrdiff_t begin, std::ptrdiff_t end,
                            engine::UnitBuffer& out) {
  romanise::walk<rules<ArmSCII8Source, Mnemonic>>(kPlain<ArmSCII8Source, Mnemonic>, in, begin, end,
                                                  out);
}

void UnicodeToALALCRFC1345(const engine::Input& in, std::ptrdiff_t begin, std::ptrdiff_t end,
                           engine::UnitBuffer& out) {
  romanise::walk<rules<UnicodeSource, Mnemonic>>(kPlain<UnicodeSource, Mnemonic>, in, begin, end,
                                                 out);
}

char* ArmSCII8ToALALCBytes(const unsigned char* d, std::size_t size, std::size_t begin,
                           std::size_t end, char* w, engine::Scratch& s) {
  return romanise::walkBytes<kPlain<ArmSCII8Source, Precomposed>,
                             rules<ArmSCII8Source, Precomposed, engine::ByteCursor>>(d, size, begin,
                                                                                   end, w, s);
}

char* ArmSCII8ToALALCRFC1345Bytes(const unsigned char* d, std::size_t size, std::size_t begin,
                                  std::size_t end, char* w, engine::Scratch& s) {
  return romanise::walkBytes<kPlain<ArmSCII8Source, Mnemonic>,
                             rules<ArmSCII8Source, Mnemonic, engine::ByteCursor>>(d, size, begin, end,
                                                                                w, s);
}

char* UnicodeToALALCBytes(const unsigned char* d, std::size_t size, std::size_t begin,
                          std::size_t end, char* w, engine::Scratch& s) {
  return romanise::walkUtf8<kPlain<UnicodeSource, Precomposed>,
                             rules<UnicodeSource, Precomposed, engine::NeighbourCursor>>(
      d, size, begin, end, w, s);
}

char* UnicodeToALALCRFC1345Bytes(const unsigned char* d, std::size_t size, std::size_t begin,
                                 std::size_t end, char* w, engine::Scratch& s) {
  return romanise::walkUtf8<kPlain<UnicodeSource, Mnemonic>,
                             rules<UnicodeSource, Mnemonic, engine::NeighbourCursor>>(
      d, size, begin, end, w, s);
}

}  // namespace hyconv
