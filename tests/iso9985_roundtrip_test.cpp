// Real Armenian words through ISO 9985 and back, and the eight pairs through the library.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "encoding/armscii8.hpp"
#include "hyconv/hyconv.hpp"
#include "reverse/iso9985.hpp"
#include "reverse/iso9985_rfc1345.hpp"
#include "romanise/iso9985.hpp"
#include "support.hpp"

namespace hyconv {
namespace {

using test::run;
using test::show;
using test::u16;

constexpr char16_t kSmallEch = u'ե', kCapitalEch = u'Ե', kSmallVo = u'ո', kCapitalVo = u'Ո';
constexpr char16_t kSmallYiwn = u'ւ', kCapitalYiwn = u'Ւ', kLigature = u'և';

bool isYiwn(char16_t u) { return u == kSmallYiwn || u == kCapitalYiwn; }
bool isVo(char16_t u) { return u == kSmallVo || u == kCapitalVo; }
bool isEch(char16_t u) { return u == kSmallEch || u == kCapitalEch; }
bool isArmenianLetter(char16_t u) {
  return (u >= 0x0531 && u <= 0x0556) || (u >= 0x0561 && u <= 0x0587);
}

// The words that the romanisation keeps whole, and why the others are left out:
// - a character other than an Armenian letter or "-" (an en dash is dropped, a stray Latin "o"
//   reads back as VO);
// - a YIWN that does not follow ECH or VO is dropped ("իւ" of the classical spelling);
// - a capital YIWN reads back small: "w" carries no case of its own;
// - a YIWN two after VO ("Դոստոեւսկի": VO, ECH, YIWN) forms a second digraph with VO.
bool keptWhole(const std::u16string& w) {
  for (std::size_t i = 0; i < w.size(); ++i) {
    if (!isArmenianLetter(w[i]) && w[i] != u'-') return false;
    if (w[i] == kCapitalYiwn) return false;
    if (isYiwn(w[i]) && (i == 0 || !(isEch(w[i - 1]) || isVo(w[i - 1])))) return false;
    if (isVo(w[i]) && i + 2 < w.size() && isYiwn(w[i + 2])) return false;
  }
  return true;
}

// What the precomposed reverse gives back: "ew" is two letters, so the ligature returns as ECH,
// YIWN. The ArmSCII-8 targets give the same letters.
std::u16string ligatureSpelt(std::u16string w) {
  for (std::size_t i = 0; (i = w.find(kLigature, i)) != std::u16string::npos; i += 2)
    w.replace(i, 1, u"եւ");
  return w;
}

// What the RFC 1345 reverse gives back: "ew" and "Ew" alike are the small ligature, which the
// ArmSCII-8 target spells small ECH, small YIWN.
std::u16string ligatureJoined(std::u16string w) {
  for (std::size_t i = 1; i < w.size(); ++i) {
    if (isEch(w[i - 1]) && isYiwn(w[i])) w.replace(--i, 2, 1, kLigature);
  }
  return w;
}

TEST(ISO9985RoundTrip, RealWords) {
  const std::vector<std::u16string> words = test::armenianWords();
  if (words.empty()) GTEST_SKIP() << "no Armenian word list installed";

  std::size_t kept = 0, failures = 0;
  for (const std::u16string& w : words) {
    const std::u16string armscii8 = run(UnicodeToArmSCII8, w);
    const std::u16string precomposed = run(UnicodeToISO9985, w);
    const std::u16string mnemonic = run(UnicodeToISO9985RFC1345, w);
    // Both sources write the same for every word, kept whole or not, but for the en dash of one
    // entry: ArmSCII-8 has no code for it, so that text lacks it.
    std::u16string held = w;
    std::erase(held, u'\u2013');
    EXPECT_EQ(show(run(ArmSCII8ToISO9985, armscii8)), show(run(UnicodeToISO9985, held)))
        << test::u8(w);
    EXPECT_EQ(show(run(ArmSCII8ToISO9985RFC1345, armscii8)),
              show(run(UnicodeToISO9985RFC1345, held)))
        << test::u8(w);
    if (!keptWhole(w)) continue;
    ++kept;

    const std::u16string spelt = ligatureSpelt(w);
    const std::u16string spelt8 = run(UnicodeToArmSCII8, spelt);
    const std::u16string joined = ligatureJoined(w);
    const std::u16string results[][2] = {
        {run(ISO9985ToUnicode, precomposed), spelt},
        {run(ISO9985ToArmSCII8, precomposed), spelt8},
        {run(ISO9985RFC1345ToUnicode, mnemonic), joined},
        {run(ISO9985RFC1345ToArmSCII8, mnemonic), run(UnicodeToArmSCII8, ligatureSpelt(joined))},
    };
    for (const auto& [actual, expected] : results) {
      if (actual != expected && ++failures <= 20)
        ADD_FAILURE() << test::u8(w) << " -> " << test::u8(precomposed) << " / "
                      << test::u8(mnemonic) << ": " << show(actual) << " != " << show(expected);
    }
  }
  EXPECT_EQ(failures, 0u);
  EXPECT_GT(kept, words.size() * 3 / 4);  // the exclusions above stay exceptions
}

TEST(ISO9985RoundTrip, PairsThroughTheLibrary) {
  const struct {
    Scheme from, to;
    std::u16string input, output;
  } cases[] = {
      {Scheme::ArmSCII8, Scheme::ISO9985, test::units({0xBA, 0xE1, 0xF5}), u"Eow"},
      {Scheme::ArmSCII8, Scheme::ISO9985RFC1345, test::units({0xE3, 0xA3}), u"c<'."},
      {Scheme::Unicode, Scheme::ISO9985, u16("Ժողովուրդ։"), u"Žoġovowrd:"},
      {Scheme::Unicode, Scheme::ISO9985RFC1345, u16("Ժողովուրդ"), u"Z<og.ovowrd"},
      {Scheme::ISO9985, Scheme::Unicode, u"Erewan.", u16("Երեւան.")},
      {Scheme::ISO9985, Scheme::ArmSCII8, u"Ow`", test::units({0xE0, 0xF5, 0xAA})},
      {Scheme::ISO9985RFC1345, Scheme::Unicode, u"Erewan", u16("Երևան")},
      {Scheme::ISO9985RFC1345, Scheme::ArmSCII8, u"ew", test::units({0xBB, 0xF5})},
  };
  for (const auto& c : cases)
    EXPECT_EQ(show(convert(c.from, c.to, c.input)), show(c.output))
        << info(c.from).token << " -> " << info(c.to).token;
}

}  // namespace
}  // namespace hyconv
