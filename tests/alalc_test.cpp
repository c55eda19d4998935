// ALA-LC, both forms (precomposed letters and RFC 1345 mnemonics), both directions, both
// Armenian encodings.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "encoding/armenian.hpp"
#include "encoding/armscii8.hpp"
#include "hyconv/hyconv.hpp"
#include "reverse/alalc.hpp"
#include "romanise/alalc.hpp"
#include "support.hpp"

namespace hyconv {
namespace {

using armenian::Glyph;
using armenian::Letter;
using test::run;
using test::show;
using test::u16;
using test::units;

// One input and what each form of the scheme writes for it (UTF-8 literals). Where the Unicode
// result does not tell what the ArmSCII-8 target writes (a ligature copied from the input, not
// read from "ew"), `armscii8` is what both forms write to it.
struct Case {
  std::string_view input;
  std::string_view plain;
  std::string_view mnemonic;
  std::optional<std::u16string> armscii8 = std::nullopt;
};

// ---- Armenian to ALA-LC ----

TEST(UnicodeToALALC, WritesEachCaseOfInput) {
  const Case cases[] = {
      {"", "", ""},
      {"Երևան", "Erewan", "Erewan"},
      {"Աստուած", "Astuats", "Astuats"},
      // Every letter once, small and capital. YIWN after CO writes nothing.
      {"աբգդեզէըթժիլխծկհձղճմյնշոչպջռսվտրցւփքօֆ",
       "abgdezēět'zhilkhtskhdzghchmynshoch'pjṛsvtrts'p'k'ōf",
       "abgdeze-e<t'zhilkhtskhdzghchmynshoch'pjr-.svtrts'p'k'o-f"},
      {"ԱԲԳԴԵԶԷԸԹԺԻԼԽԾԿՀՁՂՃՄՅՆՇՈՉՊՋՌՍՎՏՐՑՒՓՔՕՖ",
       "ABGDEZĒĚT'ZhILKhTsKHDzGhChMYNShOCh'PJṚSVTRTs'P'K'ŌF",
       "ABGDEZE-E<T'ZhILKhTsKHDzGhChMYNShOCh'PJR-.SVTRTs'P'K'O-F"},
      {"Էջ ըստ Ռ օր", "Ēj ěst Ṛ ōr", "E-j e<st R-. o-r"},
      // The signs inside a mnemonic are the letter's own: an input "." still becomes ":".
      {"ռ. .ռ", "ṛ: :ṛ", "r-.: :r-."},
      // VO with YIWN next or two after writes "u"; each case of YIWN ahead is its own rule.
      {"ու Ու ՈՒ ոՒ", "u U U u", "u U U u"},
      {"ՈՒւ ոււ ուՒ", "UU u uu", "UU u uu"},
      {"ո՛ւր Ո՛ւր", "ur Ur", "ur Ur"},
      {"ո՞ւր", "u\u055Er", "ur"},
      {"ո ոդ", "o od", "o od"},
      // ECH looks at the next unit only.
      {"եւ ԵՒ Եւ եՒ", "ew Ew Ew ew", "ew Ew Ew ew"},
      {"ե՛ւ եդւ", "e ed", "e ed"},
      {"իւ ւ Ւ", "i  ", "i  "},
      // Signs.
      {"a.b:c '`~", "a:b.c '`~", "a:b.c '`~"},
      {"ա\tբ\r\nգ\x7F", "a\tb\r\ng\x7F", "a\tb\r\ng\x7F"},
      {"\u055D\u055C\u055F\u0589", "`~\u0098:", "`~\u0098:"},
      {"\u055B\u055A\u058A\u055E", "-\u055E", "-"},
      {"«ա»", "«a»", "«a»"},
      {"😀Փ", "😀P'", "😀P'"},
      // ArmSCII-8 codes are not Unicode letters: they are copied as the characters they are.
      {"\u00B2\u00B3\u00FD\u00A2", "\u00B2\u00B3\u00FD\u00A2", "\u00B2\u00B3\u00FD\u00A2"},
  };
  for (const Case& c : cases) {
    const std::u16string in = u16(c.input);
    EXPECT_EQ(show(run(UnicodeToALALC, in)), show(u16(c.plain))) << c.input;
    EXPECT_EQ(show(run(UnicodeToALALCRFC1345, in)), show(u16(c.mnemonic))) << c.input;
  }
}

TEST(ArmSCII8ToALALC, WritesEachCaseOfInput) {
  struct ByteCase {
    std::u16string input;
    std::string_view plain;
    std::string_view mnemonic;
  };
  const ByteCase cases[] = {
      {units({0xBA, 0xF1, 0xA2, 0xB3, 0xDD}), "Erewan", "Erewan"},
      {units({0xA8}), "ew", "ew"},
      {units({0xBE, 0xC1, 0xE8, 0xE9, 0xFB}), "ĒěṚṛō", "E-e<R-.r-.o-"},
      {units({0xE1, 0xB0, 0xF5, 0xF1}), "ur", "ur"},
      {units({0xE0, 0xB0, 0xF5, 0xF1}), "Ur", "Ur"},
      {units({0xE1, 0xB1, 0xF5, 0xF1}), "u\u055Er", "ur"},
      {units({0xE0, 0xF4, 0xF5}), "UU", "UU"},
      {units({0xBA, 0xB0, 0xF5}), "E", "E"},
      // The Armenian signs, then the ASCII units that ArmSCII-8 text also uses for them.
      {units({0xA3, 0xA9, 0xAA, 0xAB, 0xAF, 0xAD, 0x98, 0xA6, 0xA7}), ".:`,~\u0098\u0098»«",
       ".:`,~\u0098\u0098»«"},
      {units({':', '.', '`', '~'}), ".:`~", ".:`~"},
      {units({0xB0, 0xA0, 0xA1, 0xA4, 0xA5, 0xAC, 0xAE, 0xFE, 0xFF, 0x09, 0x7F}),
       "\u00A0)(-\u2026\t\x7F", "\u00A0)(-\u2026\t\x7F"},
      {u16("աՀ\u055D\u055E\u0587"), "", ""},  // Unicode codes are not ArmSCII-8 letters or signs
  };
  for (const ByteCase& c : cases) {
    EXPECT_EQ(show(run(ArmSCII8ToALALC, c.input)), show(u16(c.plain))) << show(c.input);
    EXPECT_EQ(show(run(ArmSCII8ToALALCRFC1345, c.input)), show(u16(c.mnemonic)))
        << show(c.input);
  }
}

std::u16string toArmSCII8(std::u16string_view unicode) { return run(UnicodeToArmSCII8, unicode); }

// The two sources write the same letters for the same text: every text of up to three units drawn
// from the letters whose context matters (ECH, VO, YIWN in both cases), a plain letter, the
// ligature and the emphasis mark, and every pair of letters.
TEST(ALALCRomanisation, BothSourcesWriteTheSameLetters) {
  const std::u16string context = u16("եԵոՈւՒաև\u055B ");
  std::vector<std::u16string> texts;
  for (char16_t a : context)
    for (char16_t b : context)
      for (char16_t c : context) texts.push_back({a, b, c});
  for (int a = 0; a < 2 * armenian::kLetterCount + 1; ++a)
    for (int b = 0; b < 2 * armenian::kLetterCount + 1; ++b) {
      const auto unit = [](int i) -> char16_t {
        if (i == 2 * armenian::kLetterCount) return armenian::kUnicodeLigature;
        return static_cast<char16_t>((i % 2 ? armenian::kUnicodeCapital : armenian::kUnicodeSmall) +
                                     i / 2);
      };
      texts.push_back({unit(a), unit(b)});
    }
  for (const std::u16string& text : texts) {
    const std::u16string bytes = toArmSCII8(text);
    ASSERT_EQ(show(run(ArmSCII8ToALALC, bytes)), show(run(UnicodeToALALC, text))) << show(text);
    ASSERT_EQ(show(run(ArmSCII8ToALALCRFC1345, bytes)), show(run(UnicodeToALALCRFC1345, text)))
        << show(text);
  }
}

// ---- ALA-LC to Armenian ----

// What the ArmSCII-8 target writes where the Unicode target writes `unicode`: the letters' own
// codes, the ligature as small ECH and small YIWN, the comma as the grave accent; ASCII as it is;
// any other unit (copied from the input) as the encoding writes it.
std::u16string asArmSCII8Target(std::u16string_view unicode) {
  std::u16string out;
  for (char16_t u : unicode) {
    const Glyph g = armenian::UnicodeSource::decode(u);
    if (g.isLigature())
      out += units({0xBB, 0xF5});
    else if (g.isLetter())
      out += static_cast<char16_t>((g.capital ? 0xB2 : 0xB3) + 2 * g.letter);
    else if (u == armenian::kComma)
      out += u'`';
    else if (u == armenian::kQuestionMark)
      out += char16_t{0xB1};
    else if (u > 0x7F)
      out += toArmSCII8(std::u16string_view(&u, 1));
    else
      out += u;
  }
  return out;
}

// Checks one input against both targets of both forms; `plain` and `mnemonic` are the Unicode
// target's output.
void expectReverse(const Case& c) {
  const std::u16string in = u16(c.input);
  const std::u16string plain = u16(c.plain), mnemonic = u16(c.mnemonic);
  EXPECT_EQ(show(run(ALALCToUnicode, in)), show(plain)) << c.input;
  EXPECT_EQ(show(run(ALALCToArmSCII8, in)), show(c.armscii8.value_or(asArmSCII8Target(plain))))
      << c.input;
  EXPECT_EQ(show(run(ALALCRFC1345ToUnicode, in)), show(mnemonic)) << c.input;
  EXPECT_EQ(show(run(ALALCRFC1345ToArmSCII8, in)),
            show(c.armscii8.value_or(asArmSCII8Target(mnemonic))))
      << c.input;
}

TEST(ALALCReverse, ReadsLettersAndDigraphs) {
  const Case cases[] = {
      {"", "", ""},
      {"Erewan", "Երևան", "Երևան"},
      {"Astuats", "Աստուած", "Աստուած"},
      {"a b g d z i l k h m y n s o p j v r t f", "ա բ գ դ զ ի լ կ հ մ յ ն ս ո պ ջ վ ր տ ֆ",
       "ա բ գ դ զ ի լ կ հ մ յ ն ս ո պ ջ վ ր տ ֆ"},
      {"t' t ts ts' t", "թ տ ծ ց տ", "թ տ ծ ց տ"},
      {"zh kh dz gh ch ch' sh k' p'", "ժ խ ձ ղ ճ չ շ ք փ", "ժ խ ձ ղ ճ չ շ ք փ"},
      // The case of the first letter is the letter's; the second is read in either case.
      {"Zh Kh Dz Gh Ch Ch' Sh Ts Ts' T' K' P'", "Ժ Խ Ձ Ղ Ճ Չ Շ Ծ Ց Թ Ք Փ",
       "Ժ Խ Ձ Ղ Ճ Չ Շ Ծ Ց Թ Ք Փ"},
      {"ZH KH DZ GH CH CH' SH TS TS'", "Ժ Խ Ձ Ղ Ճ Չ Շ Ծ Ց", "Ժ Խ Ձ Ղ Ճ Չ Շ Ծ Ց"},
      {"zH kH dZ gH cH cH' sH tS tS' eW", "ժ խ ձ ղ ճ չ շ ծ ց և", "ժ խ ձ ղ ճ չ շ ծ ց և"},
      // "ew" is the ligature; a capital "E" before "w" is ECH then VEW.
      {"ew Ew EW eW", "և Եվ Եվ և", "և Եվ Եվ և"},
      {"u U ow w W", "ու Ու ու ւ Ւ", "ու Ու ու ւ Ւ"},
      // The ZHE and SHA rows do not look back.
      {"Dzh tsh", "Ձժ ծշ", "Ձժ ծշ"},
      // An apostrophe belongs to the letter before it, or to nothing.
      {"Kh' K'h ' a'b h'", "Խ Քհ  աբ ", "Խ Քհ  աբ "},
      {"hh sh", "հհ շ", "հհ շ"},
      {"c ca cx q Q x X", " ա     ", " ա     "},
      // The precomposed letters are the plain form's (the other copies them); the mnemonics are
      // the other's.
      {"Ēē Ěě Ṛṛ Ōō", "Էէ Ըը Ռռ Օօ", "Ēē Ěě Ṛṛ Ōō"},
      {"E-j e<st R-. o-r O-", "Ե-ջ ե<ստ Ր-. ո-ր Ո-", "Էջ ըստ Ռ օր Օ"},
  };
  for (const Case& c : cases) expectReverse(c);
}

TEST(ALALCReverse, ReadsSigns) {
  const Case cases[] = {
      // "." and ":" stay as they are.
      {"a.b:d", "ա.բ:դ", "ա.բ:դ"},
      // (In the mnemonic form the full stop after the hyphen writes nothing.)
      {"\x1F !\"#$%&()*+,-./0123456789:;<=>?@", "\x1F !\"#$%&()*+,-./0123456789:;<=>?@",
       "\x1F !\"#$%&()*+,-/0123456789:;<=>?@"},
      {"\r\n\t[\\]^_{|}~\x7F", "\r\n\t\x7F", "\r\n\t\x7F"},
      {"`\u055D\u055E", "\u055D\u055D\u055E", "\u055D\u055D\u055E"},
      // Text that is not the scheme's is copied, and written in ArmSCII-8 codes to that target.
      {"«ա\u0587»", "«ա\u0587»", "«ա\u0587»", units({0xA7, 0xB3, 0xA2, 0xA6})},
      // A hyphen after "O", "R" or "E" closes a mnemonic, whether or not one is formed.
      {"r-x R-x", "ր- Ր-", "ր Ր"},
      {"E-. e-- a-. a-b 1-2", "Ե-. ե-- ա-. ա-բ 1-2", "Է է- ա- ա-բ 1-2"},
      {"bari. Ra. r.a", "բարի. Րա. ր.ա", "բարի. Րա. ր.ա"},
      {"x<y E< e<", "<յ Ե< ե<", "<յ Ը ը"},
      {"Ew-", "Եվ-", "Եվ-"},
  };
  for (const Case& c : cases) expectReverse(c);
}

// ---- Both directions ----

// Where the romanisation of a text tells no reverse what the letters were:
// - YIWN is written only after VO ("u", read back as VO and small YIWN) and after small ECH ("ew",
//   read back as the ligature); elsewhere it is dropped, and its case is never written;
// - "Ew" is also capital ECH followed by VEW;
// - VO takes a YIWN two after it into "u", whatever stands between;
// - adjacent letters that spell a digraph: TIWN SEH "ts", TIWN SHA "tsh", CA HO "tsh", KEN HO
//   "kh", ZA HO "zh", JA HO "dzh", DA ZA "dz", DA ZHE "dzh", GIM HO "gh", SEH HO "sh".
bool romanisationIsLossy(std::u16string_view word) {
  using namespace armenian;
  constexpr Letter kDigraphs[][2] = {{TIWN, SEH}, {TIWN, SHA}, {CA, HO},  {KEN, HO},
                                     {ZA, HO},    {JA, HO},    {DA, ZA},  {DA, ZHE},
                                     {GIM, HO},   {SEH, HO}};
  std::vector<Glyph> g;
  for (char16_t u : word) g.push_back(UnicodeSource::decode(u));
  for (std::size_t i = 0; i < g.size(); ++i) {
    if (!g[i].isLetter() && !g[i].isLigature()) return true;  // signs have tests of their own
    const Glyph prev = i > 0 ? g[i - 1] : Glyph{};
    if (g[i].is(YIWN) && (g[i].capital || !(prev.is(VO) || (prev.is(ECH) && !prev.capital))))
      return true;
    if (g[i].is(VO) && i + 2 < g.size() && g[i + 2].is(YIWN) && !g[i + 1].is(YIWN)) return true;
    for (const auto& d : kDigraphs)
      if (prev.is(d[0]) && g[i].is(d[1])) return true;
  }
  return false;
}

// What a text reads back as: the same letters, with ECH YIWN and the ligature written as the
// target writes the ligature.
std::u16string expectedUnicode(std::u16string_view word) {
  std::u16string out(word);
  for (std::size_t i; (i = out.find(u"եւ")) != std::u16string::npos;)
    out.replace(i, 2, 1, armenian::kUnicodeLigature);
  return out;
}

// Romanises `word` from both sources in both forms and reads it back into both targets. Returns
// what went wrong, or nothing.
std::string roundTripFault(std::u16string_view word) {
  const std::u16string unicode = expectedUnicode(word);
  const std::u16string bytes = asArmSCII8Target(unicode);
  const std::u16string fromBytes = toArmSCII8(word);
  const struct {
    const char* name;
    std::u16string got, want;
  } trips[] = {
      {"Unicode", run(ALALCToUnicode, run(UnicodeToALALC, word)), unicode},
      {"Unicode, RFC 1345", run(ALALCRFC1345ToUnicode, run(UnicodeToALALCRFC1345, word)),
       unicode},
      {"ArmSCII-8", run(ALALCToArmSCII8, run(ArmSCII8ToALALC, fromBytes)), bytes},
      {"ArmSCII-8, RFC 1345",
       run(ALALCRFC1345ToArmSCII8, run(ArmSCII8ToALALCRFC1345, fromBytes)), bytes},
  };
  for (const auto& t : trips)
    if (t.got != t.want)
      return test::u8(word) + " (" + t.name + "): " + show(t.got) + " for " + show(t.want);
  return {};
}

// Every letter alone and every pair of letters (both cases, and the ligature) comes back, except
// exactly the texts listed above.
TEST(ALALCRoundTrip, LettersAndLetterPairs) {
  std::vector<char16_t> letters;
  for (int k = 0; k < armenian::kLetterCount; ++k) {
    letters.push_back(static_cast<char16_t>(armenian::kUnicodeCapital + k));
    letters.push_back(static_cast<char16_t>(armenian::kUnicodeSmall + k));
  }
  letters.push_back(armenian::kUnicodeLigature);
  std::vector<std::u16string> texts;
  for (char16_t a : letters) {
    texts.push_back({a});
    for (char16_t b : letters) texts.push_back({a, b});
  }
  for (const std::u16string& text : texts) {
    const std::string fault = roundTripFault(text);
    EXPECT_EQ(fault.empty(), !romanisationIsLossy(text)) << test::u8(text) << " " << fault;
  }
}

// Real words come back, except those the romanisation cannot tell apart (listed above).
TEST(ALALCRoundTrip, ArmenianWords) {
  const std::vector<std::u16string> words = test::armenianWords();
  if (words.empty()) GTEST_SKIP() << "no Armenian word list";
  std::size_t checked = 0;
  for (const std::u16string& word : words) {
    if (romanisationIsLossy(word)) continue;
    const std::string fault = roundTripFault(word);
    ASSERT_TRUE(fault.empty()) << fault;
    ++checked;
  }
  // The exclusions are the exception, not the rule.
  EXPECT_GT(checked, words.size() / 2);
}

// The dispatch table reaches the eight procedures.
TEST(ALALCDispatch, RowsReachTheProcedures) {
  EXPECT_EQ(convert(Scheme::Unicode, Scheme::ALALC, u"Էջ"), u"Ēj");
  EXPECT_EQ(convert(Scheme::Unicode, Scheme::ALALCRFC1345, u"Էջ"), u"E-j");
  EXPECT_EQ(convert(Scheme::ArmSCII8, Scheme::ALALC, units({0xBE, 0xE7})), u"Ēj");
  EXPECT_EQ(convert(Scheme::ArmSCII8, Scheme::ALALCRFC1345, units({0xBE, 0xE7})), u"E-j");
  EXPECT_EQ(convert(Scheme::ALALC, Scheme::Unicode, u"Ēj"), u"Էջ");
  EXPECT_EQ(convert(Scheme::ALALC, Scheme::ArmSCII8, u"Ēj"), units({0xBE, 0xE7}));
  EXPECT_EQ(convert(Scheme::ALALCRFC1345, Scheme::Unicode, u"E-j"), u"Էջ");
  EXPECT_EQ(convert(Scheme::ALALCRFC1345, Scheme::ArmSCII8, u"E-j"), units({0xBE, 0xE7}));
  for (int order : {6, 7, 14, 15, 25, 26, 27, 28}) {
    bool found = false;
    for (const Pair& p : pairs()) found |= p.order == order;
    EXPECT_TRUE(found) << order;
  }
}

}  // namespace
}  // namespace hyconv
