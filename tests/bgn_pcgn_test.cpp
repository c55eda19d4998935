// BGN/PCGN romanisation from both sources.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "encoding/armscii8.hpp"
#include "romanise/bgn_pcgn.hpp"
#include "support.hpp"

namespace hyconv {
namespace {

using test::run;
using test::show;
using test::units;

using test::Case;
using test::expectAll;

TEST(UnicodeToBGNPCGN, Letters) {
  expectAll(UnicodeToBGNPCGN,
            {
                {u"Երեվան", u"Yer'evan"},
                {u"եղբայր", u"yeghbayr'"},
                {u"գիրք", u"gir'k'"},
                {u"չորս", u"ch'or's"},
                {u"ճաշ", u"chash"},
                {u"ԵՂԲԱՅՐ", u"YeGhBAYR'"},
                // Every letter once, capital and small: ECH after DA is "E", VO inside a word is
                // "Vo" as a capital and "o" as a small letter, YIWN after CO writes nothing.
                {u"ԱԲԳԴԵԶԷԸԹԺԻԼԽԾԿՀՁՂՃՄՅՆՇՈՉՊՋՌՍՎՏՐՑՒՓՔՕՖ",
                 u"ABGDEZEYT'ZhILKhTsKHDzGhChMYNShVoCh'PJRrSVTR'Ts'P'K'OF"},
                {u"աբգդեզէըթժիլխծկհձղճմյնշոչպջռսվտրցւփքօֆ",
                 u"abgdezeyt'zhilkhtskhdzghchmynshoch'pjrrsvtr'ts'p'k'of"},
                {u"օր", u"or'"},
            });
}

// ECH is "ye" at the first position, after a space, CR, LF or a vowel letter (YIWN included).
TEST(UnicodeToBGNPCGN, EchAndLigature) {
  expectAll(UnicodeToBGNPCGN,
            {
                {u"ե", u"ye"},
                {u"Ե", u"Ye"},
                {u"ա ե", u"a ye"},
                {u"\nե", u"\nye"},
                {u"\rե", u"\rye"},
                {u"աե իե ըե էե օե եե", u"aye iye yye eye oye yeye"},
                {u"Աե", u"Aye"},
                {u"ուե", u"uye"},  // after YIWN
                {u"ոե", u"voye"},  // after VO
                {u"բայեր", u"bayer'"},  // YI is no vowel letter
                {u"ևե", u"yeve"},  // nor is the ligature
                {u"(ե", u"(e"},
                {u"\tե", u"\te"},
                {u"\u055Eե", u"e"},  // a mark that writes nothing still stands before ECH
                {u"բԵ", u"bE"},
                // ECH before YIWN is "yev" wherever it stands.
                {u"թեւ", u"t'yev"},
                {u"Թեւ", u"T'yev"},
                {u"Եւ", u"Yev"},
                {u"ԵՒ", u"Yev"},
                {u"Ե ւ", u"Ye "},
                // The ligature: "yev" where ECH would be "ye", "ev" elsewhere.
                {u"և", u"yev"},
                {u"ա և", u"a yev"},
                {u"\r\nև", u"\r\nyev"},
                {u"աև", u"ayev"},
                {u"ւև", u"yev"},
                {u"Սևան", u"Sevan"},
                {u"(և", u"(ev"},
            });
}

// Small VO without YIWN is "vo" at the first position, after a space, or with CR two before.
TEST(UnicodeToBGNPCGN, Vo) {
  expectAll(UnicodeToBGNPCGN,
            {
                {u"ով", u"vov"},
                {u"Ով", u"Vov"},
                {u"կով", u"kov"},
                {u"ԿՈՎ", u"KVoV"},  // capital VO has no start test
                {u"ա ով", u"a vov"},
                {u"\r\nով", u"\r\nvov"},
                {u"\nով", u"\nov"},
                {u"\rով", u"\rov"},
                {u"\rաո", u"\ravo"},  // any unit between the CR and VO
                {u"աո", u"ao"},       // not after a vowel letter
                {u"(ո", u"(o"},
                {u"ու", u"u"},
                {u"Ու", u"U"},
                {u"ոՒ", u"u"},
                {u"ինչո՞ւ", u"inch'u"},
                {u"Ո՞Ւ", u"U"},
                {u"ոււ", u"u"},
                {u"ՈՒւ", u"UU"},
                {u"ոՒւ", u"uu"},
                {u"ո  ւ", u"vo  "},
            });
}

TEST(UnicodeToBGNPCGN, Signs) {
  expectAll(UnicodeToBGNPCGN,
            {
                {u"ամառ։", u"amarr:"},
                {u":.", u".:"},
                {u"\u055D", u"`"},
                {u"\u055C", u"~"},
                {u"\u055F", u"\u0098"},
                {u"«ա»", u"«a»"},
                {u"1 + 2 = 3!", u"1 + 2 = 3!"},
                // The question mark, apostrophe and emphasis mark write nothing; the hyphen
                // writes "-"; tab, DEL, a no-break space and a character outside the Basic
                // Multilingual Plane are copied.
                {u"\u055E\t\x7F\u055A\u055B\u058A\u00A0\U0001D400", u"\t\x7F-\u00A0\U0001D400"},
                {u"", u""},
            });
}

TEST(ArmSCII8ToBGNPCGN, SourceDifferences) {
  expectAll(ArmSCII8ToBGNPCGN,
            {
                {units({0xB3, 0xA2}), u"ayev"},
                {units({0xA8}), u"yev"},
                {units({0xEA, 0xA2, 0xB3, 0xDD}), u"Sevan"},
                {units({0xB3, 0xBB}), u"aye"},
                {units({0xA3, 0xBB}), u".e"},
                {units({0xF5, 0xBB}), u"ye"},  // after YIWN
                {units({0x0D, 0x0A, 0xE1}), u"\r\nvo"},
                {units({0xE1, 0xB1, 0xF4}), u"u"},
                {units({0xA3}), u"."},
                {units({0xA9}), u":"},
                {units({0xAA}), u"`"},
                {units({0xAB}), u","},
                {units({0xA6, 0xB3, 0xA7}), u"»a«"},
                {units({0xAD}), u"\u0098"},
                {units({0x98}), u"\u0098"},
                {units({0xAF}), u"~"},
                {units({0xB1, 0xB0, 0xA0, 0xA1, 0xA4, 0xA5, 0xAC, 0xAE, 0xFE, 0xFF}),
                 u"\u00A0)(-\u2026"},
                // Letters are read in the source's own encoding: Unicode AYB is no vowel here.
                {units({0x0561, 0xBB}), u"e"},
            });
}

// The other way round: an ArmSCII-8 code is no vowel letter in Unicode text (it is copied).
TEST(UnicodeToBGNPCGN, ReadsOnlyItsOwnEncoding) {
  expectAll(UnicodeToBGNPCGN, {{units({0xB3, 0x0565}), u"\u00B3e"}});
}

// Both sources read the same letters: every word, written in ArmSCII-8, romanises alike. The en
// dash of one entry has no ArmSCII-8 code, so that text lacks it.
TEST(ArmSCII8ToBGNPCGN, WordsMatchUnicodeSource) {
  for (const std::u16string& word : test::armenianWords()) {
    const std::u16string armscii8 = run(UnicodeToArmSCII8, word);
    std::u16string held = word;
    std::erase(held, u'\u2013');
    ASSERT_EQ(show(run(ArmSCII8ToBGNPCGN, armscii8)), show(run(UnicodeToBGNPCGN, held)))
        << test::u8(word);
  }
}

}  // namespace
}  // namespace hyconv
