// ISO 9985 romanisation, precomposed and RFC 1345, from both Armenian encodings.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "encoding/armscii8.hpp"
#include "romanise/iso9985.hpp"
#include "support.hpp"

namespace hyconv {
namespace {

using test::run;
using test::show;
using test::u16;
using test::units;

struct Romanisation {
  const char* name;
  engine::ConversionProcedure fromArmSCII8;
  engine::ConversionProcedure fromUnicode;
};
const Romanisation kPrecomposed{"ISO9985", ArmSCII8ToISO9985, UnicodeToISO9985};
const Romanisation kMnemonic{"ISO9985RFC1345", ArmSCII8ToISO9985RFC1345, UnicodeToISO9985RFC1345};

// The same Armenian text from a Unicode source and, encoded, from an ArmSCII-8 source.
void expectFromBothSources(const Romanisation& r, std::u16string_view text,
                           std::u16string_view expected) {
  EXPECT_EQ(show(run(r.fromUnicode, text)), show(expected))
      << r.name << " from Unicode: " << test::u8(text);
  EXPECT_EQ(show(run(r.fromArmSCII8, run(UnicodeToArmSCII8, text))), show(expected))
      << r.name << " from ArmSCII-8: " << test::u8(text);
}

// Every letter, capital then small, each pair followed by a space; then the ligature.
std::u16string alphabet() {
  std::u16string text;
  for (char16_t k = 0; k < 38; ++k) text += {char16_t(0x0531 + k), char16_t(0x0561 + k), u' '};
  return text + u"և";
}

TEST(ISO9985Romanisation, LetterTable) {
  expectFromBothSources(kPrecomposed, alphabet(),
                        u"Aa Bb Gg Dd Ee Zz Ēē Ëë T't' Žž Ii Ll Xx Çç Kk Hh Jj Ġġ Čč Mm Yy Nn Šš "
                        u"Oo Č'č' Pp \uE14Bǰ Ṙṙ Ss Vv Tt Rr C'c'  P'p' K'k' Òò Ff ew");
  expectFromBothSources(kMnemonic, alphabet(),
                        u"Aa Bb Gg Dd Ee Zz E-e- E:e: T't' Z<z< Ii Ll Xx C,c, Kk Hh Jj G.g. C<c< "
                        u"Mm Yy Nn S<s< Oo C<'c<' Pp J<j< R.r. Ss Vv Tt Rr C'c'  P'p' K'k' O!o! "
                        u"Ff ew");
}

// ECH and VO before YIWN, and YIWN on its own. Letters and signs involved are spelt alike in both
// forms, so every row holds for both.
TEST(ISO9985Romanisation, DigraphsWithYiwn) {
  const struct {
    const char* armenian;
    std::u16string_view latin;
  } cases[] = {
      {"ու", u"ow"},
      {"Ու", u"Ow"},
      {"ՈՒ", u"Ow"},
      {"ոՒ", u"ow"},
      // VO looks two units ahead, whatever stands between.
      {"ո՛ւ", u"ow"},
      {"Ո՛Ւ", u"Ow"},
      {"ո ւ", u"ow "},
      {"ո\nւ", u"ow\n"},
      {"ո՛՛ւ", u"o"},
      // One digraph per case of YIWN ahead: both cases write it twice, one case once.
      {"ՈՒւ", u"OwOw"},
      {"ոՒւ", u"owow"},
      {"ուՒ", u"owow"},
      {"ոււ", u"ow"},
      {"ո՛Ււ", u"ow"},
      {"ոեւ", u"owew"},
      {"ո", u"o"},
      {"աո", u"ao"},
      {"ոա", u"oa"},
      // ECH looks at the next unit only.
      {"եւ", u"ew"},
      {"Եւ", u"Ew"},
      {"ԵՒ", u"Ew"},
      {"եՒ", u"ew"},
      {"եււ", u"ew"},
      {"ե՛ւ", u"e"},
      {"եաւ", u"ea"},
      {"ե", u"e"},
      // YIWN never writes itself.
      {"աւ", u"a"},
      {"ւ", u""},
      {"Ւ", u""},
      {"ւու", u"ow"},
      {"ևւ", u"ew"},
      {"Երևան", u"Erewan"},
      {"", u""},
  };
  for (const auto& c : cases) {
    expectFromBothSources(kPrecomposed, u16(c.armenian), c.latin);
    expectFromBothSources(kMnemonic, u16(c.armenian), c.latin);
  }
}

struct SignCase {
  std::u16string input;
  std::u16string precomposed;
  std::u16string mnemonic;
};

void expectSigns(const std::vector<SignCase>& cases, engine::ConversionProcedure precomposed,
                 engine::ConversionProcedure mnemonic) {
  for (const SignCase& c : cases) {
    EXPECT_EQ(show(run(precomposed, c.input)), show(c.precomposed)) << "input " << show(c.input);
    EXPECT_EQ(show(run(mnemonic, c.input)), show(c.mnemonic)) << "input " << show(c.input);
  }
}

TEST(ISO9985Romanisation, SignsFromUnicode) {
  expectSigns(
      {
          {u".", u":", u":"},
          {u":", u".", u"."},
          {u"'`!~ (0)", u"'`!~ (0)", u"'`!~ (0)"},
          {u" \r\n", u" \r\n", u" \r\n"},
          {u"\t\x01\x1F\x7F", u"\t\x01\x1F\x7F", u"\t\x01\x1F\x7F"},
          {u"\u0589", u":", u":"},         // ARMENIAN FULL STOP
          {u"\u055D", u"`", u"`"},         // ARMENIAN COMMA
          {u"\u055C", u"~", u"~"},         // ARMENIAN EXCLAMATION MARK
          {u"\u055E", u"\u055E", u""},     // ARMENIAN QUESTION MARK
          {u"\u055F", u"\u0098", u"\u0098"},  // ARMENIAN ABBREVIATION MARK
          {u"\u055B\u055A\u058A", u"-", u"-"},  // emphasis mark, apostrophe, hyphen
          {u"«»", u"«»", u"«»"},
          // Units that are neither Armenian letters nor Armenian signs are copied.
          {u"\u00A0\u0098\u2019\u0530\u0557\u0560\u0588",
           u"\u00A0\u0098\u2019\u0530\u0557\u0560\u0588",
           u"\u00A0\u0098\u2019\u0530\u0557\u0560\u0588"},
          {u"\U0001F600", u"\U0001F600", u"\U0001F600"},
          // "." follows the swap after a letter too: in ASCII, ECH and a full stop read like ET.
          {u"Ե.", u"E:", u"E:"},
          {u"օ!", u"ò!", u"o!!"},
      },
      UnicodeToISO9985, UnicodeToISO9985RFC1345);
}

TEST(ISO9985Romanisation, SignsFromArmSCII8) {
  expectSigns(
      {
          {units({0xA3}), u".", u"."},           // ARMENIAN FULL STOP
          {u":", u".", u"."},                    // the full stop as ArmSCII-8 text types it
          {units({0xA9}), u":", u":"},           // "."
          {u".", u":", u":"},
          {units({0xAA}), u"`", u"`"},           // ARMENIAN COMMA
          {u"`", u"`", u"`"},
          {units({0xAB}), u",", u","},
          {units({0xA6, 0xA7}), u"»«", u"»«"},
          {units({0xAF}), u"~", u"~"},           // ARMENIAN EXCLAMATION MARK
          {units({0xB1}), u"\u055E", u""},       // ARMENIAN QUESTION MARK
          {units({0xAD, 0x98}), u"\u0098\u0098", u"\u0098\u0098"},  // ABBREVIATION MARK
          {units({0xA2, 0xA8}), u"ewew", u"ewew"},                  // the ligature, both codes
          {units({0xB0, 0xA4, 0xA5, 0xAC, 0xAE, 0xFE, 0xFF, 0xA0, 0x80}), u")(-\u2026\u00A0",
           u")(-\u2026\u00A0"},
          {units({0x09, 0x7F, 0x055E, 0x0531, 0x0561}), u"\t\x7F", u"\t\x7F"},
          {units({0xBA, 0xF5, 0x20, 0xE0, 0xF4, 0xF5}), u"Ew OwOw", u"Ew OwOw"},
      },
      ArmSCII8ToISO9985, ArmSCII8ToISO9985RFC1345);
}

}  // namespace
}  // namespace hyconv
