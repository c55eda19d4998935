// ALA-LC as the Library of Congress table of 2022 has it, Armenian to Latin, from both sources:
// every case is checked whole and fed in pieces of every size, as UTF-16 units and as bytes, and
// from the same text in ArmSCII-8.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "hyconv/hyconv.hpp"
#include "support.hpp"

namespace hyconv {
namespace {

using test::bytesOf;
using test::Case;
using test::streamed;
using test::streamedBytes;
using test::show;
using test::u8;
using test::units;

// `from` gives `expected` for `text` (units of its own encoding) whole and fed in pieces of every
// size, through the UTF-16 and the byte-level converters.
void expectEveryFace(Scheme from, std::u16string_view text, std::u16string_view expected,
                     std::string_view label) {
  const std::string want = show(expected);
  EXPECT_EQ(show(convert(from, Scheme::ALALC2022, text)), want) << label;
  for (std::size_t piece = 1; piece <= text.size(); ++piece)
    ASSERT_EQ(show(streamed(from, Scheme::ALALC2022, text, piece)), want)
        << label << ", pieces of " << piece;

  const std::string bytes = isByteScheme(from) ? bytesOf(text) : u8(text);
  const std::string wantBytes = u8(expected);
  EXPECT_EQ(convertBytes(from, Scheme::ALALC2022, bytes), wantBytes) << label;
  for (std::size_t piece = 1; piece <= bytes.size(); ++piece)
    ASSERT_EQ(streamedBytes(from, Scheme::ALALC2022, bytes, piece), wantBytes)
        << label << ", byte pieces of " << piece;
}

// Every row from Unicode, and from the same text in ArmSCII-8 where that holds all of it.
void expectAllFaces(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    const std::string label = "input: " + u8(c.in);
    expectEveryFace(Scheme::Unicode, c.in, c.out, label);
    std::size_t leftOut = 0;
    const std::u16string armscii8 = convert(Scheme::Unicode, Scheme::ArmSCII8, c.in, &leftOut);
    if (leftOut == 0) expectEveryFace(Scheme::ArmSCII8, armscii8, c.out, label + " in ArmSCII-8");
  }
}

// The published table's own examples, then a few names.
TEST(UnicodeToALALC2022, Words) {
  expectAllFaces({
      {u"Երևան", u"Erevan"},
      {u"Խաչատրյան", u"Khachʻatryan"},
      {u"ԽԱՉԱՏՐՅԱՆ", u"KHACHʻATRYAN"},
      {u"Եվրոպա", u"Evropa"},
      {u"ագեվազ", u"ageʹvaz"},
      {u"Քարեվանք", u"Kʻareʹvankʻ"},
      {u"ԵՐԵՎԱՆ", u"EREVAN"},
      {u"ՍՍՀ", u"SSʹH"},
      {u"Դզնունի", u"Dʹznuni"},
      {u"աւետարան", u"awetaran"},
      {u"իւր", u"iwr"},
      {u"Ինչո՞ւ", u"Inchʻu?"},
      {u"Ցանկանո՞ւմ", u"Tsʻankanum?"},
      {u"Ո՞վ է։", u"Ov ē?"},
      {u"ՈՒՐ", u"UR"},
      {u"Խ. Աբովյան", u"Kh. Abovyan"},
      // Names.
      {u"Ուր", u"Ur"},
      {u"Սևան", u"Sevan"},
      {u"Ծաղկաձոր", u"Tsaghkadzor"},
      {u"Ռուբեն", u"Ṛuben"},
      {u"Էջմիածին", u"Ējmiatsin"},
      {u"Օհան", u"Ōhan"},
      {u"Ըստ", u"Ěst"},
      {u"Թումանյան", u"Tʻumanyan"},
      {u"Ժողովուրդ", u"Zhoghovurd"},
      {u"Փարպեցի", u"Pʻarpetsʻi"},
      {u"Ճանապարհ", u"Chanaparh"},
      {u"Ջրաշեն", u"Jrashen"},
  });
}

// Each letter alone (a capital alone is no all-capital word) and all of them in a row, where KEN
// meets HO and CO meets YIWN.
TEST(UnicodeToALALC2022, Letters) {
  expectAllFaces({
      {u"ա բ գ դ ե զ է ը թ ժ ի լ խ ծ կ հ ձ ղ ճ մ յ ն շ ո չ պ ջ ռ ս վ տ ր ց ւ փ ք օ ֆ",
       u"a b g d e z ē ě tʻ zh i l kh ts k h dz gh ch m y n sh o chʻ p j ṛ s v t r tsʻ w pʻ kʻ ō f"},
      {u"Ա Բ Գ Դ Ե Զ Է Ը Թ Ժ Ի Լ Խ Ծ Կ Հ Ձ Ղ Ճ Մ Յ Ն Շ Ո Չ Պ Ջ Ռ Ս Վ Տ Ր Ց Ւ Փ Ք Օ Ֆ",
       u"A B G D E Z Ē Ě Tʻ Zh I L Kh Ts K H Dz Gh Ch M Y N Sh O Chʻ P J Ṛ S V T R Tsʻ W Pʻ Kʻ Ō F"},
      {u"աբգդեզէըթժիլխծկհձղճմյնշոչպջռսվտրցւփքօֆ",
       u"abgdezēětʻzhilkhtskʹhdzghchmynshochʻpjṛsvtrtsʻwpʻkʻōf"},
      {u"ԱԲԳԴԵԶԷԸԹԺԻԼԽԾԿՀՁՂՃՄՅՆՇՈՉՊՋՌՍՎՏՐՑՒՓՔՕՖ",
       u"ABGDEZĒĚTʻZHILKHTSKʹHDZGHCHMYNSHOCHʻPJṚSVTRTSʻWPʻKʻŌF"},
  });
}

// A word is all-capital with two or more letters, all capitals; digits, marks and Latin letters
// give no verdict. Only the word around a letter counts.
TEST(UnicodeToALALC2022, AllCapitalWords) {
  expectAllFaces({
      {u"Չ", u"Chʻ"},
      {u"ՉԱ", u"CHʻA"},
      {u"Չա", u"Chʻa"},
      {u"ՉԱց", u"ChʻAtsʻ"},
      {u"աՉԱ", u"aChʻA"},
      {u"ՇԻՆ Շին", u"SHIN Shin"},
      {u"ՇԻՆ-Շ", u"SHIN-Sh"},
      {u"Շ.Շ.", u"Sh.Sh."},
      {u"ՇՀ2", u"SHH2"},
      {u"Շ2", u"Sh2"},
      {u"ՇxԽ", u"SHxKH"},
      {u"ՇՈ՞Ւ", u"SHU?"},
      {u"ՈՒ", u"U"},
      {u"Ու", u"U"},
      {u"ՈՒր", u"Ur"},
      {u"«ԽՈՐ»", u"“KHOR”"},
      {u"ԺԱՄ\nԺամ", u"ZHAM\nZham"},
      // A word longer than the rules read is judged on the letters within reach.
      {u"ԱԲԳԴԱԲԳԴԱԲԳԴԱԲԳԴԱԲԳԴԱԲԳԴԱԲԳԴԱԲԳԴԱԲԳԴԱԲԳԴԽ",
       u"ABGDABGDABGDABGDABGDABGDABGDABGDABGDABGDKH"},
      {u"աԲԳԴԱԲԳԴԱԲԳԴԱԲԳԴԱԲԳԴԱԲԳԴԱԲԳԴԱԲԳԴԱԲԳԴԱԲԳԴԽ",
       u"aBGDABGDABGDABGDABGDABGDABGDABGDABGDABGDKH"},
      {u"աԲԳԴԱԲԳԴԱԲԳԴԱԲԳԴԱԲԳԴԱԲԳԴԱԲԳԴԽ", u"aBGDABGDABGDABGDABGDABGDABGDKh"},
  });
}

// ECH with YIWN or VEW, and the ligature, which has no capital.
TEST(UnicodeToALALC2022, EchYiwnAndEchVew) {
  expectAllFaces({
      {u"և", u"ev"},
      {u"Եւ", u"Ew"},
      {u"ԵՒ", u"EW"},
      {u"ԵՒՐ", u"EWR"},
      {u"եւ", u"ew"},
      {u"թեւ", u"tʻew"},
      {u"եվ", u"ev"},
      {u"Եվ", u"Ev"},
      {u"ԵՎ", u"EV"},
      {u"ԵՎՐՈՊԱ", u"EVROPA"},
      {u"(եվ -եվ «եվ", u"(ev -ev “ev"},
      {u"\nեվ", u"\nev"},
      {u"\tեվ", u"\tev"},
      {u"Երեվան", u"Ereʹvan"},
      {u"ԵՐԵՎան", u"EREʹVan"},
      {u"աԵՎ", u"aEʹV"},
      {u"1եվ", u"1eʹv"},
      {u"xեվ", u"xeʹv"},
      {u"ագե՛վազ", u"ageʹvaz"},
      {u"ագե՞վազ", u"ageʹvaz?"},
      {u"ե՞վ", u"ev?"},
      {u"ե վ", u"e v"},
      {u"վե", u"ve"},
      {u"ևվ", u"evv"},
  });
}

// The soft sign stands between the letters of exactly six pairs, in either case, across the marks.
TEST(UnicodeToALALC2022, SoftSign) {
  expectAllFaces({
      {u"զհ կհ տս դզ գհ սհ", u"zʹh kʹh tʹs dʹz gʹh sʹh"},
      {u"Զհ Կհ Տս Դզ Գհ Սհ", u"Zʹh Kʹh Tʹs Dʹz Gʹh Sʹh"},
      {u"ԶՀ ԿՀ ՏՍ ԴԶ ԳՀ ՍՀ", u"ZʹH KʹH TʹS DʹZ GʹH SʹH"},
      {u"զՀ", u"zʹH"},
      {u"ս՛հ", u"sʹh"},
      {u"ս՞հ", u"sʹh?"},
      {u"դզհ", u"dʹzʹh"},
      {u"տսհ", u"tʹsʹh"},
      // Not a pair of the list, the other order, or not side by side.
      {u"ծհ տշ ցհ շհ ճհ չհ", u"tsh tsh tsʻh shh chh chʻh"},
      {u"հզ հկ ստ զդ", u"hz hk st zd"},
      {u"ս հ", u"s h"},
      {u"ս-հ", u"s-h"},
  });
}

// VO with YIWN is "u", read across the marks; any other YIWN is "w".
TEST(UnicodeToALALC2022, VoAndYiwn) {
  expectAllFaces({
      {u"ու", u"u"},
      {u"ոՒ", u"u"},
      {u"Ո՛ւր", u"Ur"},
      {u"ւ", u"w"},
      {u"Ւ", u"W"},
      {u"ոււ", u"uw"},
      {u"ուու", u"uu"},
      {u"ո ւ", u"o w"},
      {u"ւո", u"wo"},
      {u"օւ", u"ōw"},
  });
}

// The question and exclamation marks are written once, at the end of their sentence.
TEST(UnicodeToALALC2022, MarksAtTheSentenceEnd) {
  expectAllFaces({
      {u"Ո՜վ է։", u"Ov ē!"},
      {u"Ո՜վ, ո՞վ։", u"Ov, ov?"},
      {u"Ո՞վ, ո՜վ։", u"Ov, ov?"},
      {u"Ո՞վ ո՞վ։", u"Ov ov?"},
      {u"Ո՛վ է։", u"Ov ē."},
      {u"Ո՞վ է։ Այո։", u"Ov ē? Ayo."},
      {u"Ո՞վ։ Ո՜վ։", u"Ov? Ov!"},
      // A closing "?" or "!" takes the mark's place.
      {u"Ո՞վ է?", u"Ov ē?"},
      {u"Ո՞վ է!", u"Ov ē!"},
      {u"Ո՜վ է?", u"Ov ē?"},
      // No closer: the mark goes before the line end, or at the end of the text.
      {u"Ո՞վ", u"Ov?"},
      {u"Ո՞վ է\nԱյո։", u"Ov ē?\nAyo."},
      {u"Ո՞վ է\r\nԱյո", u"Ov ē?\r\nAyo"},
      {u"Ո՞վ է\rԱյո", u"Ov ē?\rAyo"},
      // "." and ":" close a sentence before a space, a line end or the end of the text.
      {u"Ո՞վ է. Այո", u"Ov ē? Ayo"},
      {u"Ո՞վ է: Այո", u"Ov ē? Ayo"},
      {u"Ո՞վ է.", u"Ov ē?"},
      {u"Ո՞վ է:\n", u"Ov ē?\n"},
      {u"Ո՞վ 1.5 է", u"Ov 1.5 ē?"},
      {u"Ո՞վ ժ:ա", u"Ov zh:a?"},
      {u"Ո՞վ է.»", u"Ov ē.”?"},
      // A closer with no mark waiting stays itself.
      {u"Այո. Այո: Այո։", u"Ayo. Ayo: Ayo."},
      {u"\u055E", u"?"},
      {u"\u055C\u055E\u055C", u"?"},
  });
}

// The other signs, and what the scheme does not read.
TEST(UnicodeToALALC2022, Signs) {
  expectAllFaces({
      {u"ա։ ա՝ ա՚ ա֊ա", u"a. a, aʼ a-a"},
      {u"ա\u0559\u055F\u055Bա", u"aa"},
      {u"«ա»", u"“a”"},
      // (The grave accent is left out: in ArmSCII-8 it is written with the Armenian comma.)
      {u"a.b:c, (d)? e! '\"~", u"a.b:c, (d)? e! '\"~"},
      {u"\t\u0001\u007F", u"\t\u0001\u007F"},
      {u"ա\u00A0ա…", u"a\u00A0a…"},
      {u"Жй “ա” ֏ \U0001F600", u"Жй “a” ֏ \U0001F600"},
      {u"ա\uFEFF", u"a\uFEFF"},
  });
}

// The presentation forms read as their two letters, in context too.
TEST(UnicodeToALALC2022, LigatureForms) {
  expectAllFaces({
      {u"\uFB13 \uFB14 \uFB15 \uFB16 \uFB17", u"mn me mi vn mkh"},
      {u"\uFB14վ", u"meʹv"},
      {u"ե\uFB16", u"evn"},
      {u"աե\uFB16", u"aeʹvn"},
      {u"Ա\uFB13", u"Amn"},
      {u"Ա\uFB13Ա", u"AmnA"},
      {u"\uFB17\u055E", u"mkh?"},
  });
}

// What ArmSCII-8 has codes for beside the letters: the ligature's two codes, the guillemets and
// the punctuation of real documents; codes with no character give nothing.
TEST(ArmSCII8ToALALC2022, Codes) {
  const std::vector<Case> cases = {
      {units({0xA2, 0x20, 0xA8, 0x20, 0xEB, 0xA2}), u"ev ev sev"},
      {units({0xA7, 0xB3, 0xA6}), u"“a”"},
      {units({0xB3, 0xA3, 0x20, 0xB3, 0xAA, 0xB3, 0xAB, 0xB3, 0xA9, 0xFE, 0xAC}),
       u"a. a,a,a.ʼ-"},
      {units({0xA0, 0xA4, 0xA5, 0xAE}), u"\u00A0)(…"},
      {units({0xE0, 0xB1, 0xED, 0x20, 0xBF, 0xA3}), u"Ov ē?"},
      {units({0xE0, 0xAF, 0xED, 0xB0}), u"Ov!"},
      {units({0xB3, 0x80, 0x98, 0xA1, 0xAD, 0xFF, 0xB3}), u"aa"},
  };
  for (const Case& c : cases) expectEveryFace(Scheme::ArmSCII8, c.in, c.out, show(c.in));
  // A unit beyond a byte has no place in ArmSCII-8 text.
  EXPECT_EQ(convert(Scheme::ArmSCII8, Scheme::ALALC2022, units({0xB3, 0x0561, 0xB3})), u"aa");
}

// The word list, as one text: streaming in pieces of a few sizes gives the whole-text result,
// every Armenian letter is written, and both sources agree.
TEST(UnicodeToALALC2022, WordList) {
  const std::vector<std::u16string> words = test::armenianWords();
  if (words.empty()) GTEST_SKIP() << "no Armenian word list";
  std::u16string text;
  for (const std::u16string& w : words) text += w + u"\n";
  const std::u16string whole = convert(Scheme::Unicode, Scheme::ALALC2022, text);
  for (char16_t u : whole)
    ASSERT_FALSE((u >= 0x0531 && u <= 0x0587) || (u >= 0xFB13 && u <= 0xFB17))
        << "an Armenian letter left in the output: " << show({&u, 1});
  for (std::size_t piece : {1, 2, 5, 33, 4096})
    ASSERT_EQ(streamed(Scheme::Unicode, Scheme::ALALC2022, text, piece), whole)
        << "pieces of " << piece;
  const std::string bytes = u8(text);
  for (std::size_t piece : {1, 3, 64})
    ASSERT_EQ(streamedBytes(Scheme::Unicode, Scheme::ALALC2022, bytes, piece), u8(whole))
        << "byte pieces of " << piece;

  // The en dash of one entry has no ArmSCII-8 code, so that text lacks it.
  std::u16string held = text;
  std::erase(held, u'\u2013');
  const std::u16string armscii8 = convert(Scheme::Unicode, Scheme::ArmSCII8, text);
  EXPECT_EQ(convert(Scheme::ArmSCII8, Scheme::ALALC2022, armscii8),
            convert(Scheme::Unicode, Scheme::ALALC2022, held));
  for (std::size_t piece : {1, 7})
    ASSERT_EQ(streamedBytes(Scheme::ArmSCII8, Scheme::ALALC2022, bytesOf(armscii8), piece),
              convertBytes(Scheme::ArmSCII8, Scheme::ALALC2022, bytesOf(armscii8)))
        << "byte pieces of " << piece;
}

}  // namespace
}  // namespace hyconv
