// Hübschmann-Meillet romanisation (both sources) and its reverse (both targets).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "encoding/armscii8.hpp"
#include "reverse/hubschmann_meillet.hpp"
#include "romanise/hubschmann_meillet.hpp"
#include "support.hpp"

namespace hyconv {
namespace {

using test::run;
using test::show;
using test::units;

using test::Case;
using test::expectAll;

TEST(UnicodeToHubschmannMeillet, Letters) {
  expectAll(UnicodeToHubschmannMeillet,
            {
                {u"Երևան", u"Erevan"},
                {u"Երեւան", u"Erevan"},
                {u"ԵՐԵՎԱՆ", u"EREVAN"},
                {u"Հայաստան", u"Hayastan"},
                // Every letter once, capital and small: VO before CHA is "O", YIWN after CO is lost.
                {u"ԱԲԳԴԵԶԷԸԹԺԻԼԽԾԿՀՁՂՃՄՅՆՇՈՉՊՋՌՍՎՏՐՑՒՓՔՕՖ",
                 u"ABGDEZĒ\u018ET'ŽILXCKHJŁČMYNŠOČ'P\uE14BṘSVTRC'P'K'ŌF"},
                {u"աբգդեզէըթժիլխծկհձղճմյնշոչպջռսվտրցւփքօֆ",
                 u"abgdezē\u018Ft'žilxckhjłčmynšoč'pǰṙsvtrc'p'k'ōf"},
                {u"ըմպել", u"\u018Fmpel"},
                {u"Ըմպել", u"\u018Empel"},
                {u"ջուր", u"ǰur"},
                {u"Ջուր", u"\uE14Bur"},
                {u"ռ", u"ṙ"},
            });
}

TEST(UnicodeToHubschmannMeillet, EchAndVoBeforeYiwn) {
  expectAll(UnicodeToHubschmannMeillet,
            {
                {u"եւ", u"ev"},
                {u"Եւ", u"Ev"},
                {u"ԵՒ", u"Ev"},
                {u"և", u"ev"},
                {u"Ե ւ", u"E "},  // only the unit directly after ECH counts
                {u"իւ", u"i"},    // a YIWN after another letter is lost
                {u"ով", u"ov"},
                {u"կով", u"kov"},
                {u"ուր", u"ur"},
                {u"Ուր", u"Ur"},
                {u"ՈՒՐ", u"UR"},
                {u"ոՒ", u"u"},
                {u"ոււ", u"u"},   // two small YIWN ahead: one rule, one "u"
                {u"ՈՒւ", u"UU"},  // a capital and a small YIWN ahead: both rules hold
                {u"ոՒւ", u"uu"},
                // One unit may stand between VO and YIWN; it writes what it writes after the "u".
                {u"ինչո՛ւ", u"inč'u"},
                {u"ո՞ւ", u"u\u055E"},
                {u"ՈՍՒ", u"US"},
                {u"Ո ւ", u"U "},
                {u"Ո  ւ", u"O  "},  // two units between: no longer a digraph
                {u"ու\r\nու", u"u\r\nu"},
            });
}

TEST(UnicodeToHubschmannMeillet, Signs) {
  expectAll(UnicodeToHubschmannMeillet,
            {
                {u"ամառ:", u"amaṙ."},
                {u"a.b", u"a:b"},
                {u"\u0589", u":"},
                {u"\u055D", u"`"},
                {u"\u055E", u"\u055E"},
                {u"\u055C", u"~"},
                {u"\u055F", u"\u0098"},
                {u"«ա»", u"«a»"},
                {u"1 + 2 = 3!", u"1 + 2 = 3!"},
                // The Armenian apostrophe and emphasis mark write nothing; the hyphen writes "-";
                // tab, DEL, an en dash and a character outside the Basic Multilingual Plane are
                // copied.
                {u"\t\x7F\u055A\u055B\u058A\u2013\U0001D400", u"\t\x7F-\u2013\U0001D400"},
                {u"", u""},
            });
}

TEST(ArmSCII8ToHubschmannMeillet, SourceDifferences) {
  expectAll(ArmSCII8ToHubschmannMeillet,
            {
                {units({0xBA, 0xF5}), u"Ev"},
                {units({0xBB, 0xF4}), u"ev"},
                {units({0xA2}), u"ev"},
                {units({0xA8}), u"ev"},
                {units({0xE1, 0xB0, 0xF5}), u"u"},  // VO, emphasis mark, YIWN
                {units({0xE0, 0xF4, 0xF5}), u"UU"},
                {units({0xA3}), u"."},
                {units({0xA9}), u":"},
                {units({0xAB}), u","},
                {units({0xAA}), u"`"},
                {units({0xB1}), u"\u055E"},
                {units({0xAF}), u"~"},
                {units({0xAD}), u"\u0098"},
                {units({0x98}), u"\u0098"},
                {units({0xA6, 0xB3, 0xA7}), u"»a«"},
                {u":.", u".:"},
                {units({0xB0, 0xA0, 0xA1, 0xA4, 0xA5, 0xAC, 0xAE, 0xFE, 0xFF}), u"\u00A0)(-\u2026"},
                // Letters are read in the source's own encoding: Unicode YIWN is no YIWN here.
                {units({0xBB, 0x0582}), u"e"},
                {units({0x0561}), u""},
            });
}

// Both sources read the same letters: every word, written in ArmSCII-8, romanises alike. The en
// dash of one entry has no ArmSCII-8 code, so that text lacks it.
TEST(ArmSCII8ToHubschmannMeillet, WordsMatchUnicodeSource) {
  for (const std::u16string& word : test::armenianWords()) {
    const std::u16string armscii8 = run(UnicodeToArmSCII8, word);
    std::u16string held = word;
    std::erase(held, u'\u2013');
    ASSERT_EQ(show(run(ArmSCII8ToHubschmannMeillet, armscii8)),
              show(run(UnicodeToHubschmannMeillet, held)))
        << test::u8(word);
  }
}

TEST(HubschmannMeilletToUnicode, Letters) {
  expectAll(HubschmannMeilletToUnicode,
            {
                {u"Erevan", u"Երևան"},
                {u"Evropa", u"Եվրոպա"},  // "Ev" is capital ECH, small VEW
                {u"ev", u"և"},
                {u"evv", u"ևվ"},
                {u"ew", u"եւ"},
                {u"Ew", u"Եւ"},
                {u"e", u"ե"},
                {u"eV", u"եՎ"},
                {u"EV", u"ԵՎ"},
                {u"EVROPA", u"ԵՎՐՈՊԱ"},
                {u"Vv", u"Վվ"},
                {u"av", u"ավ"},
                {u"t'", u"թ"},
                {u"T'un", u"Թուն"},
                {u"T", u"Տ"},
                {u"č'", u"չ"},
                {u"Č'", u"Չ"},
                {u"č", u"ճ"},
                {u"C'", u"Ց"},
                {u"c", u"ծ"},
                {u"K'ak", u"Քակ"},
                {u"P'", u"Փ"},
                {u"p", u"պ"},
                {u"na on nn Nn", u"նա ոն նն Նն"},
                {u"U", u"Ու"},
                {u"UR", u"ՈւՐ"},
                {u"u", u"ու"},
                {u"W", u"Ւ"},
                {u"w", u"ւ"},
                {u"\u018F\u018E", u"ըԸ"},
                {u"\uE14Bǰ", u"Ջջ"},
                {u"Ṙṙ", u"Ռռ"},
                {u"ĒēŌō", u"ԷէՕօ"},
                {u"ŽžŁłŠš", u"ԺժՂղՇշ"},
                {u"ABGDZILXKHJMYNOSRF", u"ԱԲԳԴԶԻԼԽԿՀՁՄՅՆՈՍՐՖ"},
                {u"abgdzilxkhjmynosrf", u"աբգդզիլխկհձմյնոսրֆ"},
                {u"\u0259", u"\u0259"},  // the small schwa of the IPA is not the scheme's letter
            });
}

TEST(HubschmannMeilletToUnicode, Signs) {
  expectAll(HubschmannMeilletToUnicode,
            {
                {u"a'b", u"աբ"},
                {u"ev'", u"և"},
                {u"a.b", u"ա.բ"},
                {u"a:b", u"ա:բ"},
                {u"1+2=3", u"1+2=3"},
                {u"\x1F !\"#$%&()*+,-./0123456789:;<=>?@", u"\x1F !\"#$%&()*+,-./0123456789:;<=>?@"},
                {u"[x]", u"խ"},
                {u"Qq\\^_{|}~\t\x7F\u2019", u"\t\x7F\u2019"},
                {u"Բ", u"Բ"},  // Armenian letters are not read: they are copied
                {u"\u055E", u"\u055E"},
                {u"\u055D", u"\u055D"},
                {u"`", u"\u055D"},
                {u"u\r\nu", u"ու\r\nու"},
                {u"", u""},
            });
}

TEST(HubschmannMeilletToArmSCII8, TargetDifferences) {
  expectAll(HubschmannMeilletToArmSCII8,
            {
                {u"Erevan", units({0xBA, 0xF1, 0xBB, 0xF5, 0xB3, 0xDD})},
                {u"ev", units({0xBB, 0xF5})},  // the ligature as its two letters
                {u"Ev", units({0xBA, 0xED})},
                {u"EV", units({0xBA, 0xEC})},
                {u"U", units({0xE0, 0xF5})},
                {u"u", units({0xE1, 0xF5})},
                {u"t'\u018F\uE14B", units({0xC3, 0xC1, 0xE6})},
                {u"\u055D", u"`"},
                {u"`", u"`"},
                {u"\u055E", units({0xB1})},
                {u"a.b:", units({0xB3, '.', 0xB5, ':'})},
            });
}

// Words that Hübschmann-Meillet carries back unchanged. Excluded, because the scheme folds them:
// - a YIWN anywhere but directly after VO: after ECH it is written "v" and reads back as the
//   ligature or as VEW, elsewhere it is not written at all;
// - small ECH before VEW: "ev" reads back as the ligature;
// - VO with a YIWN two after: written "u" followed by the unit between;
// - capital VO before capital YIWN: "U" reads back with a small YIWN;
// - anything but Armenian letters and the hyphen (a few entries hold a Latin "o" or a dash).
bool carriedBack(std::u16string_view w) {
  auto at = [&](std::size_t i) -> char16_t { return i < w.size() ? w[i] : 0; };
  auto isYiwn = [](char16_t u) { return u == u'ւ' || u == u'Ւ'; };
  auto isVo = [](char16_t u) { return u == u'ո' || u == u'Ո'; };
  for (std::size_t i = 0; i < w.size(); ++i) {
    const char16_t u = w[i];
    const bool letter = (u >= 0x0531 && u <= 0x0556) || (u >= 0x0561 && u <= 0x0587);
    if (!letter && u != u'-') return false;
    if (isYiwn(u) && (i == 0 || !isVo(w[i - 1]))) return false;
    if (u == u'ե' && at(i + 1) == u'վ') return false;
    if (isVo(u) && isYiwn(at(i + 2))) return false;
    if (u == u'Ո' && at(i + 1) == u'Ւ') return false;
  }
  return true;
}

TEST(HubschmannMeillet, RoundTripOfRealWords) {
  const std::vector<std::u16string> words = test::armenianWords();
  std::size_t checked = 0;
  for (const std::u16string& word : words) {
    if (!carriedBack(word)) continue;
    ++checked;
    const std::u16string latin = run(UnicodeToHubschmannMeillet, word);
    ASSERT_EQ(show(run(HubschmannMeilletToUnicode, latin)), show(word)) << test::u8(word);
    const std::u16string armscii8 = run(UnicodeToArmSCII8, word);
    ASSERT_EQ(show(run(HubschmannMeilletToArmSCII8, run(ArmSCII8ToHubschmannMeillet, armscii8))),
              show(armscii8))
        << test::u8(word);
  }
  // The exclusions must not swallow the list: about four words in five go through.
  if (!words.empty()) {
    EXPECT_GT(checked, words.size() * 3 / 4);
  }
}

}  // namespace
}  // namespace hyconv
