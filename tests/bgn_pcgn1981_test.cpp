// BGN/PCGN 1981 romanisation from both sources, through the public API.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hyconv/hyconv.hpp"
#include "support.hpp"

namespace hyconv {
namespace {

using test::show;
using test::u16;
using test::u8;
using test::units;

std::u16string fromUnicode(std::u16string_view text) {
  return convert(Scheme::Unicode, Scheme::BGNPCGN1981, text);
}
std::u16string fromArmSCII8(std::u16string_view text) {
  return convert(Scheme::ArmSCII8, Scheme::BGNPCGN1981, text);
}

struct Row {
  const char* armenian;  // UTF-8
  const char* latin;
};

// Each row from Unicode, and from ArmSCII-8 where the text has ArmSCII-8 codes: both sources
// read the same letters and the same marks.
void expectRows(const std::vector<Row>& rows) {
  for (const Row& r : rows) {
    const std::u16string in = u16(r.armenian);
    const std::u16string want = u16(r.latin);
    EXPECT_EQ(show(fromUnicode(in)), show(want)) << r.armenian;
    std::size_t leftOut = 0;
    const std::u16string armscii8 = convert(Scheme::Unicode, Scheme::ArmSCII8, in, &leftOut);
    if (leftOut == 0) {
      EXPECT_EQ(show(fromArmSCII8(armscii8)), show(want)) << r.armenian << " (ArmSCII-8)";
    }
  }
}

TEST(BGNPCGN1981, PlaceAndPersonalNames) {
  expectRows({
      {"Երևան", "Yerevan"},
      {"Գյումրի", "Gyumri"},
      {"Վանաձոր", "Vanadzor"},
      {"Էջմիածին", "Ejmiatsin"},
      {"Ոսկեհատ", "Voskehat"},
      {"Սևան", "Sevan"},
      {"Եղեգնաձոր", "Yeghegnadzor"},
      {"Ժողովուրդ", "Zhoghovurd"},
      {"Այգեվան", "Aygevan"},
      {"Ռուբեն", "Rruben"},
      {"Ծաղկաձոր", "Tsaghkadzor"},
      {"Ոչ", "Voch’"},
      {"Չարենց", "Ch’arents’"},
      {"Քաջարան", "K’ajaran"},
      {"Փարաքար", "P’arak’ar"},
      {"Թալին", "T’alin"},
      {"Իջևան", "Ijevan"},
      {"Հովհաննես", "Hovhannes"},  // VO inside a word
      {"Ընդհանուր", "Yndhanur"},
      {"Օշական", "Oshakan"},
      {"Ֆանտան", "Fantan"},
      {"Ճամբարակ", "Chambarak"},
      {"Շիրակ", "Shirak"},
      {"Լոռի", "Lorri"},
      {"Սայաթ-Նովա", "Sayat’-Nova"},
  });
}

// ECH and the ligature take a "y" where a word starts and after ա ե է ը ի ո ւ օ; VO takes a "v"
// where a word starts, except in the word ով.
TEST(BGNPCGN1981, EchVoAndYiwn) {
  expectRows({
      // ECH and the ligature after each vowel letter, and after a consonant.
      {"աե եե էե ըե իե ոե ուե օե", "aye yeye eye yye iye voye uye oye"},
      {"աև եև էև ըև իև ոև ուև օև", "ayev yeyev eyev yyev iyev voyev uyev oyev"},
      {"Նոեմբեր", "Noyember"},
      {"նաև", "nayev"},
      {"բե բև", "be bev"},
      {"յե", "ye"},    // YI is no vowel letter
      {"ևե", "yeve"},  // nor is the ligature
      // ECH with YIWN is the ligature spelt out: "yev" or "ev" by the same rule.
      {"Եւրոպա", "Yevropa"},
      {"թեւ", "t’ev"},
      {"միեւնույն", "miyevnuyn"},
      {"Ե ւ", "Ye v"},
      // Any other YIWN is "v", and still one of the vowel letters before ECH.
      {"Աւետիս", "Avyetis"},
      {"ւ", "v"},
      {"ոււ", "uv"},
      {"ևւ", "yevv"},
      // VO.
      {"Ով", "Ov"},
      {"ով", "ov"},
      {"Ո՞վ", "Ov?"},
      {"ովքեր", "vovk’er"},
      {"ոսկի", "voski"},
      {"ուր", "ur"},
      {"Ուրց", "Urts’"},
      {"Տեր-Ոսկանյան", "Ter-Voskanyan"},
      {"կով", "kov"},
      // A word starts after anything but a letter, a digit or a mark.
      {"(Երևան)", "(Yerevan)"},
      {"«Ոսկե»", "«Voske»"},
      {"\tԵրևան", "\tYerevan"},
      {"Երևան.Երևան", "Yerevan.Yerevan"},
      {"5ե", "5e"},
      {"Aե", "Ae"},
      // The marks over vowels are read through.
      {"Ինչո՞ւ", "Inch’u?"},
      {"Ո՛ւր", "Ur"},
      {"ա՛ե", "aye"},
      {"Ո՛չ", "Voch’"},
  });
}

// A capital writes its first Latin letter as a capital; in a word of two or more letters, all
// capitals, every Latin letter is one.
TEST(BGNPCGN1981, Capitals) {
  expectRows({
      {"ԽԱՉԱՏՐՅԱՆ", "KHACH’ATRYAN"},
      {"ԵՐԵՎԱՆ", "YEREVAN"},
      {"ԺԱ", "ZHA"},
      {"ՈՍԿԻ", "VOSKI"},
      {"ՈՎ", "OV"},
      {"ՈՒՐ", "UR"},
      {"ԵՒՐՈՊԱ", "YEVROPA"},
      {"ՑԵՑ", "TS’ETS’"},
      {"Ժ.", "Zh."},  // one letter is no word of capitals
      {"Խ. Աբովյան", "Kh. Abovyan"},
      {"ԺԱմ", "ZhAm"},  // a small letter makes the others first-letter capitals
      {"Ժև", "Zhev"},   // the ligature has no capital
      {"ԵՐԵՎԱՆ՝ ՇԻՐԱԿ", "YEREVAN, SHIRAK"},
      {"Ո՛Չ", "VOCH’"},  // a mark inside the word leaves it a word of capitals
      {"Ու", "U"},
      {"ոՒ", "u"},
      // Every letter once, capital and small.
      {"ԱԲԳԴԵԶԷԸԹԺԻԼԽԾԿՀՁՂՃՄՅՆՇՈՉՊՋՌՍՎՏՐՑՒՓՔՕՖ",
       "ABGDEZEYT’ZHILKHTSKHDZGHCHMYNSHOCH’PJRRSVTRTS’VP’K’OF"},
      {"Ա Բ Գ Դ Ե Զ Է Ը Թ Ժ Ի Լ Խ Ծ Կ Հ Ձ Ղ Ճ Մ Յ Ն Շ Ո Չ Պ Ջ Ռ Ս Վ Տ Ր Ց Ւ Փ Ք Օ Ֆ",
       "A B G D Ye Z E Y T’ Zh I L Kh Ts K H Dz Gh Ch M Y N Sh Vo Ch’ P J Rr S V T R Ts’ V P’ K’ "
       "O F"},
      {"աբգդեզէըթժիլխծկհձղճմյնշոչպջռսվտրցւփքօֆ",
       "abgdezeyt’zhilkhtskhdzghchmynshoch’pjrrsvtrts’vp’k’of"},
  });
}

// ՞ and ՜ are written at the end of their sentence; the other signs as ASCII, guillemets and
// every unit the scheme has no row for as they are.
TEST(BGNPCGN1981, MarksAndSigns) {
  expectRows({
      {"Ո՞վ է։", "Ov e?"},
      {"Ինչո՞ւ ես եկել։ Գնա՛։", "Inch’u yes yekel? Gna."},
      {"Ի՜նչ գեղեցիկ է։", "Inch’ geghets’ik e!"},
      {"Ո՞վ, ի՜նչ։", "Ov, inch’?"},    // "?" wins over "!"
      {"Ի՜նչ, ո՞վ։", "Inch’, ov?"},
      {"Ո՞վ է?", "Ov e?"},            // a closing "?" drops the mark
      {"Ո՞վ է!", "Ov e!"},
      {"Ո՞վ\nԵս", "Ov?\nYes"},        // no closer: written before the line end
      {"Ո՞վ\r\nԵս", "Ov?\r\nYes"},
      {"Ո՞վ է. Ես", "Ov e? Yes"},     // "." before a space closes a sentence
      {"Ո՞վ է: Ես", "Ov e? Yes"},     // and so does ":"
      {"Ո՞վ.ա", "Ov.a?"},             // but not before a letter
      {"Ո՞վ է։ Ես եմ։", "Ov e? Yes yem."},
      {"։ ՝ ՛ ՚ ֊ ՙ ՟", ". ,  ʼ -  "},
      {"«Երևան» “Երևան”", "«Yerevan» “Yerevan”"},
      {"a.b:c 1+2=3", "a.b:c 1+2=3"},  // ASCII as it stands
      {"\xC2\xA0…\xD6\x8F Жй \xF0\x9D\x90\x80", "\xC2\xA0…\xD6\x8F Жй \xF0\x9D\x90\x80"},
      {"\x01\x7F", "\x01\x7F"},
      // The presentation forms are read as their two letters.
      {"ﬓ ﬔ ﬕ ﬖ ﬗ ﬔւ", "mn me mi vn mkh mev"},
      {"", ""},
  });
}

// ArmSCII-8 codes of punctuation give the characters they stand for; codes without a character
// and units beyond a byte give nothing.
TEST(ArmSCII8ToBGNPCGN1981, Punctuation) {
  const std::vector<std::pair<std::u16string, std::u16string>> cases = {
      {units({0xA7, 0xB3, 0xA6}), u"«a»"},
      {units({0xB3, 0xA3}), u"a."},
      {units({0xB3, 0xA9, 0x20, 0xB3}), u"a. a"},
      {units({0xAA, 0xAB, 0xAC, 0xA4, 0xA5}), u",,-)("},
      {units({0xFE, 0xA0, 0xAE}), u"\u02BC\u00A0\u2026"},
      {units({0xE0, 0xB1, 0xED, 0x20, 0xBF, 0xA9, 0x20}), u"Ov e? "},  // 0xA9 is "." closing
      {units({0xB5, 0xAF, 0xA3}), u"b!"},
      {units({0xB0, 0xAD, 0x98, 0xA1, 0xFF, 0x80, 0x0561}), u""},
      {units({0xA2, 0xB3, 0xA8}), u"yevayev"},
  };
  for (const auto& [in, want] : cases)
    EXPECT_EQ(show(fromArmSCII8(in)), show(want)) << show(in);
}

// Text fed in pieces of any size gives what the whole text gives: the pending mark is carried
// from piece to piece, and a word of capitals longer than a piece is still judged whole.
TEST(BGNPCGN1981, StreamedEqualsWhole) {
  std::u16string text = u16(
      "Ո՞վ է ԽԱՉԱՏՐՅԱՆԸ։ Ինչո՞ւ (Երևան) «Ոսկե» ԵՐԵՎԱՆ, Ի՜նչ գեղեցիկ\nՈ՞վ ես.\r\n"
      "ԱԲԳԴԵԶԷԸԹԺԻԼԽԾԿՀՁՂՃՄՅՆՇՈՉՊՋՌՍՎՏՐՑՒՓՔՕՖ Ով ով Եւրոպա միեւնույն Ո՛ւր, ՝Ե");
  ASSERT_EQ(u8(fromUnicode(text)),
            "Ov e KHACH’ATRYANY? Inch’u (Yerevan) «Voske» YEREVAN, Inch’ geghets’ik?\nOv yes?\r\n"
            "ABGDEZEYT’ZHILKHTSKHDZGHCHMYNSHOCH’PJRRSVTRTS’VP’K’OF Ov ov Yevropa miyevnuyn "
            "Ur, ,Ye");
  // A word of capitals longer than the rules read, ending in a small letter: each letter is
  // judged on the units within reach, the same whether the text comes whole or in pieces.
  text += u16(" ԱԲԳԴԵԶԷԸԹԺԻԼԽԾԿՀՁՂՃՄՅՆՇՈՉՊՋՌՍՎՏՐՑՒՓՔՕՖԱԲԳԴԵԶԷԸԹԺԻԼԽԾԿՀՁՂՃՄՅՆՇՈՉՊՋՌՍՎՏՐՑՒՓՔՕՖա");
  const std::u16string armscii8 = convert(Scheme::Unicode, Scheme::ArmSCII8, text);
  const std::string utf8 = u8(text);
  const std::string bytes(armscii8.begin(), armscii8.end());
  const std::string wholeUtf8 = convertBytes(Scheme::Unicode, Scheme::BGNPCGN1981, utf8);
  ASSERT_EQ(wholeUtf8, u8(fromUnicode(text)));
  ASSERT_EQ(convertBytes(Scheme::ArmSCII8, Scheme::BGNPCGN1981, bytes), wholeUtf8);

  for (std::size_t piece = 1; piece <= text.size(); ++piece) {
    for (Scheme from : {Scheme::Unicode, Scheme::ArmSCII8}) {
      const std::u16string& in = from == Scheme::Unicode ? text : armscii8;
      StreamConverter stream(from, Scheme::BGNPCGN1981);
      std::u16string out;
      for (std::size_t at = 0; at < in.size(); at += piece)
        stream.feed(std::u16string_view(in).substr(at, piece), out);
      stream.finish(out);
      ASSERT_EQ(u8(out), wholeUtf8) << "pieces of " << piece;

      const std::string& inBytes = from == Scheme::Unicode ? utf8 : bytes;
      ByteStreamConverter byteStream(from, Scheme::BGNPCGN1981);
      std::string outBytes;
      for (std::size_t at = 0; at < inBytes.size(); at += piece)
        byteStream.feed(std::string_view(inBytes).substr(at, piece), outBytes);
      byteStream.finish(outBytes);
      ASSERT_EQ(outBytes, wholeUtf8) << "byte pieces of " << piece;
    }
  }
}

// Every word of the word list, in small letters and in capitals: no Armenian letter is left
// unread, and ArmSCII-8 text of the word gives the same.
TEST(BGNPCGN1981, WordListBothSources) {
  const std::vector<std::u16string> words = test::armenianWords();
  for (const std::u16string& word : words) {
    std::u16string capitals = word;
    for (char16_t& u : capitals)
      if (u >= 0x0561 && u <= 0x0586) u = static_cast<char16_t>(u - 0x30);
    for (const std::u16string& w : {word, capitals}) {
      const std::u16string latin = fromUnicode(w);
      for (char16_t u : latin)
        ASSERT_FALSE(u >= 0x0531 && u <= 0x058A) << u8(w) << " gives " << u8(latin);
      std::size_t leftOut = 0;
      const std::u16string armscii8 = convert(Scheme::Unicode, Scheme::ArmSCII8, w, &leftOut);
      if (leftOut == 0) {
        ASSERT_EQ(show(fromArmSCII8(armscii8)), show(latin)) << u8(w);
      }
    }
  }
}

}  // namespace
}  // namespace hyconv
