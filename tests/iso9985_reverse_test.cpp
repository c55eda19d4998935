// ISO 9985, precomposed and RFC 1345, back to both Armenian encodings.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "encoding/armscii8.hpp"
#include "reverse/iso9985.hpp"
#include "reverse/iso9985_rfc1345.hpp"
#include "support.hpp"

namespace hyconv {
namespace {

using test::run;
using test::show;
using test::u16;

// The ArmSCII-8 codes of a Unicode result: letters, the comma and the question mark change code,
// the ligature is spelt small ECH, small YIWN; ASCII stays what it is; any other unit (copied from
// the input) is written as the encoding writes it.
std::u16string inArmSCII8(std::u16string_view unicode) {
  // Builds the expected ArmSCII-8 text from the Unicode expectation by arithmetic, so a case needs
  // to spell out one result and the letter codes are checked independently of the library's own
  // Unicode converter.
  std::u16string out;
  for (char16_t u : unicode) {
    // ArmSCII-8 interleaves the two cases, capitals on even codes from 0xB2 and small letters on
    // odd codes from 0xB3, hence the factor 2: U+0532 gives 0xB2 + 2 * 1 = 0xB4 and U+0562 gives
    // 0xB5. The small range stops at 0x0586 because the ligature, U+0587, would come out as 0xFF.
    // These tests must stay ahead of the one for units above 0x7F, which would otherwise take the
    // Armenian letters too.
    if (u >= 0x0531 && u <= 0x0556)
      out += char16_t(0xB2 + 2 * (u - 0x0531));
    else if (u >= 0x0561 && u <= 0x0586)
      out += char16_t(0xB3 + 2 * (u - 0x0561));
    else if (u == 0x0587)
      out += u"\xBB\xF5";
    else if (u == 0x055D)
      out += char16_t(0xAA);
    else if (u == 0x055E)
      out += char16_t(0xB1);
    else if (u > 0x7F)
      out += run(UnicodeToArmSCII8, std::u16string_view(&u, 1));
    else
      out += u;
  }
  return out;
}

// One scheme's pair of converters, so the same helpers serve both schemes; the name goes into
// failure messages to tell which scheme failed.
struct Reverse {
  const char* name;
  engine::ConversionProcedure toUnicode;
  engine::ConversionProcedure toArmSCII8;
};
const Reverse kPrecomposed{"ISO9985", ISO9985ToUnicode, ISO9985ToArmSCII8};
const Reverse kMnemonic{"ISO9985RFC1345", ISO9985RFC1345ToUnicode, ISO9985RFC1345ToArmSCII8};

// The input is UTF-16, but the Armenian side is a narrow literal that passes through u16() before
// it is compared.
struct Case {
  std::u16string_view latin;
  const char* armenian;  // the Unicode result
  // The ArmSCII-8 result, where the Unicode result does not tell it (a ligature copied from the
  // input is the encoding's code, not ECH, YIWN).
  std::optional<std::u16string> armscii8 = std::nullopt;
};

// Leaving out the last argument derives the ArmSCII-8 expectation from the Unicode one. EXPECT
// rather than ASSERT lets a Unicode mismatch still be followed by the ArmSCII-8 check.
void expectBothTargets(const Reverse& r, std::u16string_view latin, std::u16string_view unicode,
                       const std::optional<std::u16string>& armscii8 = std::nullopt) {
  EXPECT_EQ(show(run(r.toUnicode, latin)), show(unicode)) << r.name << ": " << test::u8(latin);
  // The argument of value_or is evaluated even when an explicit result is given, so inArmSCII8
  // runs for every case.
  EXPECT_EQ(show(run(r.toArmSCII8, latin)), show(armscii8.value_or(inArmSCII8(unicode))))
      << r.name << " to ArmSCII-8: " << test::u8(latin);
}

void expectCases(const Reverse& r, std::initializer_list<Case> cases) {
  for (const Case& c : cases) expectBothTargets(r, c.latin, u16(c.armenian), c.armscii8);
}

// Spaces are copied through, so they keep each capital and small pair lined up with its Armenian
// counterpart.
TEST(ISO9985Reverse, LetterTable) {
  expectBothTargets(kPrecomposed,
                    u"Aa Bb Gg Dd Ee Zz Ēē Ëë T't' Žž Ii Ll Xx Çç Kk Hh Jj Ġġ Čč Mm Yy Nn Šš "
                    u"Oo Č'č' Pp \uE14Bǰ Ṙṙ Ss Vv Tt Rr C'c' Ww P'p' K'k' Òò Ff",
                    u16("Աա Բբ Գգ Դդ Եե Զզ Էէ Ըը Թթ Ժժ Իի Լլ Խխ Ծծ Կկ Հհ Ձձ Ղղ Ճճ Մմ Յյ Նն Շշ "
                        "Ոո Չչ Պպ Ջջ Ռռ Սս Վվ Տտ Րր Ցց Ււ Փփ Քք Օօ Ֆֆ"));
}

// An apostrophe completes a digraph after letters such as t, č, c, p and k, and is dropped
// elsewhere: "t't" gives two letters, "a'b" just two plain ones. A bare "c" writes nothing, though
// "c'" is a letter. "ew" stays two letters here, unlike in the RFC 1345 scheme. The last case
// needs its own ArmSCII-8 result: the copied ligature becomes 0xA2, where inArmSCII8 would give
// 0xBB 0xF5, and "à" disappears.
TEST(ISO9985Reverse, ApostropheDigraphsAndSigns) {
  expectCases(kPrecomposed, {
                                {u"", ""},
                                {u"t't", "թտ"},
                                {u"T'T", "ԹՏ"},
                                {u"č'č", "չճ"},
                                {u"Č'Č", "ՉՃ"},
                                {u"k'kp'p", "քկփպ"},
                                {u"c'", "ց"},
                                {u"c", ""},
                                {u"cat", "ատ"},
                                {u"t’", "տ’"},  // a typographic apostrophe is no mark: copied
                                {u"'", ""},
                                {u"a'b", "աբ"},
                                {u"b'e'", "բե"},
                                {u"ew ow", "եւ ու"},
                                {u"EW OW", "ԵՒ ՈՒ"},
                                {u"\uE14Bǰ", "Ջջ"},
                                {u"Ō", "Ō"},
                                {u"q Q u U", "   "},
                                {u"`", "՝"},
                                {u"\u055E", "՞"},
                                {u"a b", "ա բ"},
                                {u"(1)", "(1)"},
                                {u" !\"#$%&()*+,-./09:;<=>?@", " !\"#$%&()*+,-./09:;<=>?@"},
                                {u"\x1F\r\n", "\x1F\r\n"},
                                {u"\t\x01[\\]^_{|}~\x7F", "\t\x01\x7F"},
                                {u"Երևան\u00E0", "Երևան\u00E0",
                                 test::units({0xBA, 0xF1, 0xA2, 0xB3, 0xDD})},
                            });
}

// Marks follow the base letter and are the same for both cases, up to two deep as in "C<'". W is
// absent because alone it writes nothing in this scheme, while the macron "Ōō" is accepted as a
// second spelling of "O!o!".
TEST(ISO9985RFC1345Reverse, LetterTable) {
  expectBothTargets(kMnemonic,
                    u"Aa Bb Gg Dd Ee Zz E-e- E:e: T't' Z<z< Ii Ll Xx C,c, Kk Hh Jj G.g. C<c< Mm "
                    u"Yy Nn S<s< Oo C<'c<' Pp J<j< R.r. Ss Vv Tt Rr C'c' P'p' K'k' O!o! Ff Ōō",
                    u16("Աա Բբ Գգ Դդ Եե Զզ Էէ Ըը Թթ Ժժ Իի Լլ Խխ Ծծ Կկ Հհ Ձձ Ղղ Ճճ Մմ Յյ Նն Շշ "
                        "Ոո Չչ Պպ Ջջ Ռռ Սս Վվ Տտ Րր Ցց Փփ Քք Օօ Ֆֆ Օօ"));
}

// W acts through the letter before it: after "E" it yields the small ligature, after "O" a small
// YIWN whatever its own case, and elsewhere nothing. A mark that completes no letter is mostly
// copied, as in "r..", which gives one letter and a full stop, but an apostrophe straight after
// "<" can vanish, as in "a<'". A ligature produced from "Ew" is spelt as two ArmSCII-8 letters, so
// the derived expectation fits; the one copied in the last case is 0xA2 and has to be given
// explicitly.
TEST(ISO9985RFC1345Reverse, MarksAndW) {
  expectCases(kMnemonic, {
                             {u"", ""},
                             {u"e-b", "էբ"},
                             {u"a-b", "ա-բ"},
                             {u"E:", "Ը"},
                             // "E" before "W" or "w" is the small ligature, in either case.
                             {u"Ew EW ew eW", "և և և և"},
                             {u"ow oW Ow OW", "ու ու Ու Ու"},
                             {u"w W aw", "  ա"},
                             {u"C", ""},
                             {u"C, C< C<' C'", "Ծ Ճ Չ Ց"},
                             {u"c<''", "չ'"},
                             {u"C,'", "Ծ'"},
                             {u"t''", "թ'"},
                             {u"o! a! !", "օ ա! !"},
                             {u"o!!", "օ!"},
                             {u"G. 1.5 E.", "Ղ 1.5 Ե."},
                             {u"r..", "ռ."},
                             // A mark looks only at the unit before it, digraph or not.
                             {u"a<'", "ա<"},
                             {u"k<", "կ<"},
                             {u"e<", "ե<"},
                             {u"z:", "զ:"},
                             {u"'a", "'ա"},
                             {u"a b", "ա բ"},
                             {u"\"#$%&()*+/09;=>?@`", "\"#$%&()*+/09;=>?@`"},
                             {u"\r\n", "\r\n"},
                             {u"\t\x1F[\\]^_{|}~\x7F", "\t\x1F\x7F"},
                             {u"q Q u U", "   "},
                             {u"Ēò\u055E\uE14BԵև", "Ēò\u055E\uE14BԵև",
                              test::units({0xB1, 0xBA, 0xA2})},
                         });
}

}  // namespace
}  // namespace hyconv
