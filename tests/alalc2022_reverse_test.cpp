// ALA-LC as the Library of Congress table of 2022 has it, back to Armenian. Every case is read
// whole and fed in pieces of every size, as UTF-16 units and as UTF-8 bytes, to both targets: the
// ArmSCII-8 target writes what UnicodeToArmSCII8 writes for the Unicode target's text.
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

constexpr Scheme kFrom = Scheme::ALALC2022;

// `text` reads as `expected` to `to`, whole and fed in pieces of every size, through the UTF-16
// and the byte-level converters.
void expectEveryFace(Scheme to, std::u16string_view text, std::u16string_view expected,
                     const std::string& label) {
  const std::string want = show(expected);
  EXPECT_EQ(show(convert(kFrom, to, text)), want) << label;
  for (std::size_t piece = 1; piece <= text.size(); ++piece)
    ASSERT_EQ(show(streamed(kFrom, to, text, piece)), want) << label << ", pieces of " << piece;

  const std::string bytes = u8(text);
  const std::string wantBytes = to == Scheme::ArmSCII8 ? bytesOf(expected) : u8(expected);
  EXPECT_EQ(convertBytes(kFrom, to, bytes), wantBytes) << label;
  for (std::size_t piece = 1; piece <= bytes.size(); ++piece)
    ASSERT_EQ(streamedBytes(kFrom, to, bytes, piece), wantBytes)
        << label << ", byte pieces of " << piece;
}

// Each case to Unicode; to ArmSCII-8, what UnicodeToArmSCII8 makes of the Unicode text, with as
// many characters left out.
void expectReadsBack(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    const std::string label = "input: " + u8(c.in);
    expectEveryFace(Scheme::Unicode, c.in, c.out, label);
    std::size_t wantLeftOut = 0, leftOut = 0;
    const std::u16string armscii8 = convert(Scheme::Unicode, Scheme::ArmSCII8, c.out, &wantLeftOut);
    expectEveryFace(Scheme::ArmSCII8, c.in, armscii8, label + " to ArmSCII-8");
    convert(kFrom, Scheme::ArmSCII8, c.in, &leftOut);
    EXPECT_EQ(leftOut, wantLeftOut) << label;
  }
}

// The table's own examples and the names it romanises.
TEST(ALALC2022ToUnicode, PublishedExamples) {
  expectReadsBack({
      {u"Erevan", u"Երևան"},
      {u"Evropa", u"Եվրոպա"},
      {u"EREVAN", u"ԵՐԵՎԱՆ"},
      {u"ageʹvaz", u"ագեվազ"},
      {u"Kʻareʹvankʻ", u"Քարեվանք"},
      {u"Khachʻatryan", u"Խաչատրյան"},
      {u"KHACHʻATRYAN", u"ԽԱՉԱՏՐՅԱՆ"},
      {u"awetaran", u"աւետարան"},
      {u"iwr", u"իւր"},
      {u"dzhvar", u"դժվար"},
      {u"ev", u"և"},
      {u"Ev", u"Եվ"},
      {u"evs", u"ևս"},
      {u"SSʹH", u"ՍՍՀ"},
      {u"Dʹznuni", u"Դզնունի"},
      {u"UR", u"ՈՒՐ"},
      {u"U", u"Ու"},
      {u"Inchʻu? Ov ē?", u"Ինչու? Ով է?"},
  });
}

// Every row once, small and capital; the longest row first; the soft sign between two rows that
// would read as one; "dzh" and "tsh"; decomposed letters read as their composed form.
TEST(ALALC2022ToUnicode, Rows) {
  expectReadsBack({
      {u"a b g d e z ē ě tʻ zh i l kh ts k h dz gh ch m "
       u"y n sh o chʻ p j ṛ s v t r tsʻ w pʻ kʻ ō f u",
       u"ա բ գ դ ե զ է ը թ ժ ի լ խ ծ կ հ ձ ղ ճ մ յ ն շ ո չ պ ջ ռ ս վ տ ր ց ւ փ ք օ ֆ ու"},
      {u"A B G D E Z Ē Ě Tʻ Zh I L Kh Ts K H Dz Gh Ch M "
       u"Y N Sh O Chʻ P J Ṛ S V T R Tsʻ W Pʻ Kʻ Ō F U",
       u"Ա Բ Գ Դ Ե Զ Է Ը Թ Ժ Ի Լ Խ Ծ Կ Հ Ձ Ղ Ճ Մ Յ Ն Շ Ո Չ Պ Ջ Ռ Ս Վ Տ Ր Ց Ւ Փ Ք Օ Ֆ Ու"},
      // A further letter of a row in either case: the first gives the case.
      {u"TʻZHKHTSDZGHCHCHʻSHTSʻPʻKʻ", u"ԹԺԽԾՁՂՃՉՇՑՓՔ"},
      {u"kH zH tS dZ cH", u"խ ժ ծ ձ ճ"},
      // Longest first.
      {u"tsʻ ts tʻs tʻ t chʻ ch kʻh tsʻh", u"ց ծ թս թ տ չ ճ քհ ցհ"},
      {u"zʹh kʹh tʹs dʹz gʹh sʹh", u"զհ կհ տս դզ գհ սհ"},
      {u"ʹ", u""},
      {u"dzhvar DZH tsh TSH", u"դժվար ԴԺ տշ ՏՇ"},
      {u"dʹzʹh dzʹh tʹsʹh", u"դզհ ձհ տսհ"},
      {u"E\u0304 e\u030C R\u0323 o\u0304", u"Է ը Ռ օ"},
  });
}

// "ev" inside a word is the ligature; at a word start ECH then VEW, but in the words ev, evs and
// evetʻ. The ligature has no capital.
TEST(ALALC2022ToUnicode, Ev) {
  expectReadsBack({
      {u"tʻev t'ev 2ev", u"թև թև 2և"},
      {u"ev evs evetʻ evet'", u"և ևս ևեթ ևեթ"},
      {u"Evs Evetʻ EVS", u"Եվս Եվեթ ԵՎՍ"},
      {u"(ev) “ev” 'ev' -ev evs.", u"(և) «և» 'և' -և ևս։"},
      // Other words that start so.
      {u"evropa evetʻner evsa evet", u"եվրոպա եվեթներ եվսա եվետ"},
      {u"EVROPA AGEVAZ EV", u"ԵՎՐՈՊԱ ԱԳԵՎԱԶ ԵՎ"},
      {u"ErEvan eVa", u"ԵրԵվան եՎա"},
      {u"ew Ew EW eʹv", u"եւ Եւ ԵՒ եվ"},
  });
}

// "U" is VO with capital YIWN in a word of two or more letters, all capitals; with a small YIWN
// elsewhere. A word is judged on the 32 units either side.
TEST(ALALC2022ToUnicode, U) {
  const std::u16string capitals(31, u'B');
  const std::u16string capital(31, u'Բ');
  expectReadsBack({
      {u"u U Ur UR U R", u"ու Ու Ուր ՈՒՐ Ու Ր"},
      {u"TʻU 'UR' U2 UR2", u"ԹՈՒ 'ՈՒՐ' Ու2 ՈՒՐ2"},
      {u"U" + capitals + u"a", u"Ու" + capital + u"ա"},
      {u"U" + capitals + u"Ba", u"ՈՒ" + capital + u"Բա"},
      {u"a" + capitals + u"U", u"ա" + capital + u"Ու"},
      {u"aB" + capitals + u"U", u"աԲ" + capital + u"ՈՒ"},
  });
}

// The aspiration mark as it is typed by hand; an apostrophe that no letter takes stays as it is.
TEST(ALALC2022ToUnicode, Apostrophes) {
  expectReadsBack({
      {u"Khach'atryan Khach‘atryan Khach’atryan Khachʿatryan",
       u"Խաչատրյան Խաչատրյան Խաչատրյան Խաչատրյան"},
      {u"'a' ‘a’ ʻ tʻʻ kh' sʹ", u"'ա' ‘ա’ ʻ թʻ խ' ս"},
  });
}

// "." after a letter that the rows read, before a space, a line end or the end of the text, is
// the Armenian full stop; the other signs.
TEST(ALALC2022ToUnicode, Signs) {
  expectReadsBack({
      {u"Ov ē.", u"Ով է։"},
      {u"Ov ē.\nAys.\r\nkʻ. chʻ.", u"Ով է։\nԱյս։\r\nք։ չ։"},
      // The Latin text does not tell an initial's full stop from a sentence's.
      {u"Kh. Abovyan", u"Խ։ Աբովյան"},
      {u"2. a.b a... c. x. a . a.\t a.” ʻ.", u"2. ա.բ ա... c. x. ա . ա.\t ա.» ʻ."},
      {u"“a” ʼ", u"«ա» ՚"},
      {u",:;?!()-\"`[]{}<>@#$%^&*_+=|~/\\ x q c Q X C",
       u",:;?!()-\"`[]{}<>@#$%^&*_+=|~/\\ x q c Q X C"},
      // Control units, other scripts, Armenian text among the Latin, a character beyond the
      // Basic Multilingual Plane: carried.
      {u"\t\x7F\x01 é Ω Հայ … \u00A0 \U0001D400", u"\t\x7F\x01 é Ω Հայ … \u00A0 \U0001D400"},
      {u"", u""},
  });
}

// ArmSCII-8 writes the ligature as its own code, so that it comes back from a round trip.
TEST(ALALC2022ToArmSCII8, LigatureKeepsItsCode) {
  EXPECT_EQ(show(convert(kFrom, Scheme::ArmSCII8, u"Erevan.")),
            show(units({0xBA, 0xF1, 0xA2, 0xB3, 0xDD, 0xA3})));
  const std::u16string armscii8 =
      convert(Scheme::Unicode, Scheme::ArmSCII8, u"և ևս Երևան Եվրոպա։");
  const std::u16string latin = convert(Scheme::ArmSCII8, kFrom, armscii8);
  EXPECT_EQ(u8(latin), "ev evs Erevan Evropa.");
  EXPECT_EQ(show(convert(kFrom, Scheme::ArmSCII8, latin)), show(armscii8));
}

// Romanised and read back, the words of the word list come back but for those the Latin cannot
// tell apart: CA or JA before HO ("tsh", "dzh" read as TIWN SHA and DA ZHE), and a few entries
// typed with a Latin "o".
TEST(ALALC2022ToUnicode, WordListReadsBack) {
  const std::vector<std::u16string> words = test::armenianWords();
  if (words.empty()) GTEST_SKIP() << "no word list at " << HYCONV_WORDLIST;
  std::size_t same = 0;
  std::string different;
  for (const std::u16string& word : words) {
    const std::u16string latin = convert(Scheme::Unicode, kFrom, word);
    if (convert(kFrom, Scheme::Unicode, latin) == word)
      ++same;
    else
      different += u8(word) + " (" + u8(latin) + ") ";
  }
  // 63801 of 63807 when written.
  EXPECT_GE(same, 63795u) << "of " << words.size() << "; different: " << different;
}

}  // namespace
}  // namespace hyconv
