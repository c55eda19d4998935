// The informal web transliteration ("translit vemor standart"): Armenian to Latin and back.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <string_view>

#include "encoding/armscii8.hpp"
#include "reverse/vemor.hpp"
#include "romanise/vemor.hpp"
#include "support.hpp"

namespace hyconv {
namespace {

using test::run;
using test::show;
using test::u16;
using test::units;

using test::Case;
using test::expectAll;

// ---- Armenian to Latin ----

const std::vector<Case>& romanisationCases() {
  static const std::vector<Case> cases = {
      // Every letter inside a word (ECH and VO in their plain forms, YIWN silent).
      {u16("աբգդեզէըթժիլխծկհձղճմյնշոչպջռսվտրցւփքօֆ"),
       u"abgdeze'y't'zhilkhtskhdzghtchmynshochpjrsvtr'cp'qof"},
      {u16("ԱԲԳԴԵԶԷԸԹԺԻԼԽԾԿՀՁՂՃՄՅՆՇՈՉՊՋՌՍՎՏՐՑՒՓՔՕՖ"),
       u"ABGDEZE'Y'T'ZhILKhTsKHDzGhTchMYNShVoChPJRSVTR'CP'QOF"},
      {u16("Երևան"), u"Yer'yevan"},
      {u16("եղբայր"), u"yeghbayr'"},
      {u16("գիրք"), u"gir'q"},
      {u16("ԵՂԲԱՅՐ"), u"YeGhBAYR'"},
      {u16("ՈՒՐ"), u"UR'"},
      // ECH: "ye" at a word start (first position, after space, CR or LF), "e" elsewhere.
      {u16("տես"), u"tes"},
      {u16("(ես)"), u"(es)"},
      {u16("\tե"), u"\te"},
      {u16("ա ես\nե\rե"), u"a yes\nye\rye"},
      {u16("եե"), u"yee"},
      // ECH with YIWN directly after it, wherever it stands; one unit between loses the YIWN.
      {u16("եւ"), u"yev"},
      {u16("Եւ"), u"Yev"},
      {u16("ԵՒ"), u"Yev"},
      {u16("տեւ"), u"tyev"},
      {u16("ե՞ւ"), u"ye"},
      {u16("և Սևան"), u"yev Syevan"},
      // VO: "u" with YIWN next or two after (once per case of YIWN), "vo" at its own start test.
      {u16("ով"), u"vov"},
      {u16("կով"), u"kov"},
      {u16("ուր"), u"ur'"},
      {u16("Ուր"), u"Ur'"},
      {u16("ինչո՞ւ"), u"inchu"},
      {u16("Ո՞Ւ"), u"U"},
      {u16("ոՒ"), u"u"},
      {u16("ՈՒւ"), u"UU"},
      {u16("ոՒւ"), u"uu"},
      {u16("աՈ"), u"aVo"},
      {u16("ա ես\r\nով\nով"), u"a yes\r\nvov\nov"},
      {u16("\rով"), u"\rov"},
      {u16("\r-ո"), u"\r-vo"},
      {u16("\tո"), u"\to"},
      {u16("ա ո"), u"a vo"},
      // YIWN is written only through ECH and VO.
      {u16("իւ"), u"i"},
      {u16("ւՒ"), u""},
      // Signs.
      {u16("ամառ:"), u"amar."},
      {u"a.b", u"a:b"},
      {u16("։"), u"."},
      {u16("՝"), u"`"},
      {u16("՟"), u"\u0098"},
      {u16("՜"), u"~"},
      {u16("՞"), u""},
      {u16("«ա»"), u"«a»"},
      {u16("\u00A0՚՛֊\u2014\x7F"), u"\u00A0-\u2014\x7F"},
      {u"\r\n", u"\r\n"},
      {u"", u""},
  };
  return cases;
}

TEST(UnicodeToVemor, WritesLettersInContextAndSigns) {
  expectAll(UnicodeToVemor, romanisationCases());
}

TEST(ArmSCII8ToVemor, WritesItsOwnCodes) {
  expectAll(ArmSCII8ToVemor,
            {
                {units({0xBA, 0xF5}), u"Yev"},
                {units({0xA2}), u"yev"},
                {units({0xA8}), u"yev"},
                {units({0xA6, 0xB3, 0xA7}), u"»a«"},
                {units({0xB1, 0xB0, 0xA0, 0xA1, 0xA4, 0xA5, 0xAC, 0xAE}), u"\u00A0)(-\u2026"},
                {units({0xA3, 0xA9, 0xAA, 0xAB, 0xAF}), u".:`,~"},
                {units({0xAD, 0x98}), u"\u0098\u0098"},
                {u"a.b:", u"a:b."},
                {u16("Ա"), u""},  // Unicode letters are no ArmSCII-8 units
            });
}

// The twins share one rule list: the same text in either encoding romanises alike.
TEST(ArmSCII8ToVemor, AgreesWithTheUnicodeSource) {
  for (const Case& c : romanisationCases()) {
    if (c.in.find(u'\u2014') != std::u16string::npos) continue;  // no ArmSCII-8 code
    const std::u16string armscii8 = run(UnicodeToArmSCII8, c.in);
    EXPECT_EQ(show(run(ArmSCII8ToVemor, armscii8)), show(c.out)) << show(c.in);
  }
  // The en dash of one entry has no ArmSCII-8 code, so that text lacks it.
  for (const std::u16string& word : test::armenianWords()) {
    std::u16string held = word;
    std::erase(held, u'\u2013');
    ASSERT_EQ(run(ArmSCII8ToVemor, run(UnicodeToArmSCII8, word)), run(UnicodeToVemor, held))
        << show(word);
  }
}

// ---- Latin to Armenian ----

const std::vector<Case>& reverseCases() {
  static const std::vector<Case> cases = {
      // Every letter group standing alone.
      {u"a b g d e z e' y' t' zh i l kh ts k h dz gh tch m y n sh o ch p j r s v t r' c u p' q f",
       u16("ա բ գ դ ե զ է ը թ ժ ի լ խ ծ կ հ ձ ղ ճ մ յ ն շ օ չ պ ջ ռ ս վ տ ր ց ու փ ք ֆ")},
      {u"A B G D E Z E' Y' T' Zh I L Kh Ts K H Dz Gh Tch M Y N Sh O Ch P J R S V T R' C U P' Q F",
       u16("Ա Բ Գ Դ Ե Զ Է Ը Թ Ժ Ի Լ Խ Ծ Կ Հ Ձ Ղ Ճ Մ Յ Ն Շ Օ Չ Պ Ջ Ռ Ս Վ Տ Ր Ց Ու Փ Ք Ֆ")},
      // ECH: "ye" and "Ye" at a word start, "e" and "E"; "ye" inside a word is YI then ECH.
      {u"Yerevan", u16("Եռեւան")},
      {u" Yerevan", u16(" Եռեւան")},
      {u"Erevan", u16("Եռեւան")},
      {u"yes", u16("ես")},
      {u"ayes", u16("այես")},
      {u"Yes", u16("Ես")},
      {u"\nyes", u16("\nես")},
      {u"aYes", u16("աս")},
      {u"YE", u16("Ե")},
      // ECH with YIWN, or capital ECH with VEW.
      {u"yev", u16("եւ")},
      {u"Yev", u16("Եվ")},
      {u"tyev", u16("տեւ")},
      {u"tev", u16("տեւ")},
      {u"ev", u""},
      {u"a ev", u16("ա ")},
      {u"Ev", u""},
      // VO and OH.
      {u"o", u16("օ")},
      {u"or'", u16("օր")},
      {u"kov", u16("կով")},
      {u"vov", u16("ով")},
      {u"voski", u16("ոսկի")},
      {u"Voski", u16("Ոսկի")},
      {u"avo", u16("ավո")},
      {u"\to", u16("\tո")},
      {u"hayov", u16("հայով")},
      {u"inchu", u16("ինչու")},
      {u"Ur'", u16("Ուր")},
      {u"y'v", u16("ըվ")},
      // No second VEW where "ev" has already written it.
      {u"Gyevorg", u16("Գեւոռգ")},
      {u"yevo", u16("եւո")},
      {u"Yevo", u16("Եվո")},
      {u"tevo", u16("տեւո")},
      {u" evo", u16(" վո")},
      {u"Evo", u16("վո")},
      // "ye'" is YI then EH, "Ye'" capital YI then EH, wherever they stand.
      {u"ye'", u16("յէ")},
      {u"aye'", u16("այէ")},
      {u"Ye'", u16("Յէ")},
      {u"aYe'", u16("աՅէ")},
      {u"YE'", u16("ԵԷ")},
      // Digraphs: the second letter must be small.
      {u"Zh", u16("Ժ")},
      {u"ZH KH SH CH GH TS DZ TCH VO", u"        "},
      {u"aVo", u16("ա")},
      {u"sH kH cH", u16("  ")},
      {u"gH", u16("գ")},
      {u"tc", u16("տց")},
      {u"tcH", u16("տ")},
      {u"dzhvar", u16("դժվառ")},
      {u"Dzh", u16("Դժ")},
      {u"dz", u16("ձ")},
      {u"dah", u16("դահ")},
      {u"tsh", u16("ծհ")},
      {u"Tsh", u16("Ծհ")},
      {u"tsH", u16("ծՀ")},
      // TIWN then CHA in a few words, CHEH elsewhere.
      {u"tcha", u16("ճա")},
      {u"matcheli", u16("մատչելի")},
      {u"Matcheli", u16("Մատչելի")},
      {u"havatchya", u16("հավատչյա")},
      {u"Havatchyan", u16("Հավատչյան")},
      {u"havatchy", u16("հավաճյ")},
      {u"hAvatchya", u16("հԱվաճյա")},
      {u"tchyan", u16("տչյան")},
      {u"Tchyan", u16("Ճյան")},
      {u"Ktchyan", u16("Կտչյան")},
      // Apostrophes, signs, what writes nothing and what is copied.
      {u"a'b", u16("ա'բ")},
      {u"k'", u16("կ'")},
      {u"E'", u16("Է")},
      {u"''", u"''"},
      {u"a:b.", u16("ա.բ:")},
      {u"`", u"`"},
      {u16("՝"), u"`"},
      {u"!\"#$%&()*+,-/09;<=>?@", u"!\"#$%&()*+,-/09;<=>?@"},
      {u"~[\\]^_{|}xwXW\u2019\u00AB\u0098", u"\u2019\u00AB\u0098"},
      {u"a\tb", u16("ա\tբ")},
      {u"\r\n", u"\r\n"},
      {u"", u""},
  };
  return cases;
}

TEST(VemorToUnicode, ReadsLetterGroupsInContext) { expectAll(VemorToUnicode, reverseCases()); }

// Armenian letters written in ArmSCII-8 codes; ASCII as it stands; any other unit (copied from
// the input) as the encoding writes it.
std::u16string armscii8Letters(std::u16string_view unicode) {
  std::u16string out;
  for (char16_t u : unicode) {
    if (u >= 0x0531 && u <= 0x0556) u = static_cast<char16_t>(0xB2 + 2 * (u - 0x0531));
    else if (u >= 0x0561 && u <= 0x0586) u = static_cast<char16_t>(0xB3 + 2 * (u - 0x0561));
    else if (u > 0x7F) {
      out += run(UnicodeToArmSCII8, std::u16string_view(&u, 1));
      continue;
    }
    out.push_back(u);
  }
  return out;
}

TEST(VemorToArmSCII8, WritesTheSameLettersInArmSCII8Codes) {
  EXPECT_EQ(show(run(VemorToArmSCII8, u"Yerevan")),
            show(units({0xBA, 0xE9, 0xBB, 0xF5, 0xB3, 0xDD})));
  for (const Case& c : reverseCases())
    EXPECT_EQ(show(run(VemorToArmSCII8, c.in)), show(armscii8Letters(c.out)))
        << show(c.in);

  // Random text over the letters and marks that the context rules look at.
  const std::u16string alphabet = u"aeyvotchszdkgmpruEYVTOCHSZDKGMPRU' .:\r\n\t";
  std::mt19937 random(6);
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
  for (int n = 0; n < 20000; ++n) {
    std::u16string text;
    for (int k = std::uniform_int_distribution(1, 12)(random); k > 0; --k)
      text.push_back(alphabet[pick(random)]);
    ASSERT_EQ(show(run(VemorToArmSCII8, text)), show(armscii8Letters(run(VemorToUnicode, text))))
        << show(text);
  }
}

// The Armenian comma: U+055D reads as the grave accent for both targets, the ArmSCII-8 code 0xAA
// for the ArmSCII-8 target only (for the Unicode target it is U+00AA, and copied).
TEST(VemorToArmSCII8, ReadsBothArmenianCommas) {
  EXPECT_EQ(run(VemorToArmSCII8, units({0xAA})), u"`");
  EXPECT_EQ(run(VemorToArmSCII8, u"\u055D"), u"`");
  EXPECT_EQ(run(VemorToUnicode, units({0xAA})), u"\u00AA");
}

// ---- There and back ----

// Forms that both directions spell out come back unchanged.
TEST(Vemor, PromisedWordsComeBack) {
  for (std::u16string word : {u16("եղբայր"), u16("գիրք"), u16("կով"), u16("ով"), u16("ուր"),
                              u16("Ուր"), u16("ինչու"), u16("հայով"), u16("ոսկի"), u16("Ոսկի"),
                              u16("մատչելի"), u16("հավատչյա")}) {
    EXPECT_EQ(show(run(VemorToUnicode, run(UnicodeToVemor, word))), show(word)) << show(word);
  }
  // The ligature comes back as its two letters.
  EXPECT_EQ(show(run(VemorToUnicode, run(UnicodeToVemor, u16("Երևան")))), show(u16("Երեւան")));
}

// How much of a real word list survives the way there and back. The scheme is lossy (RA and REH
// before an apostrophe, ECH against YI before "e", VEW against VO, ...), so this is a figure to
// watch, not a promise.
TEST(Vemor, WordListRoundTrip) {
  const std::vector<std::u16string> words = test::armenianWords();
  if (words.empty()) GTEST_SKIP() << "no Armenian word list installed";
  std::size_t exact = 0;
  for (const std::u16string& word : words)
    if (run(VemorToUnicode, run(UnicodeToVemor, word)) == word) ++exact;
  std::printf("vemor round trip: %zu of %zu words come back unchanged (%.1f%%)\n", exact,
              words.size(), 100.0 * static_cast<double>(exact) / static_cast<double>(words.size()));
  RecordProperty("exact", static_cast<int>(exact));
  RecordProperty("words", static_cast<int>(words.size()));
}

}  // namespace
}  // namespace hyconv
