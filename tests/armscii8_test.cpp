// ArmSCII-8 <-> Unicode.
#include <gtest/gtest.h>

#include "encoding/armscii8.hpp"
#include "support.hpp"

namespace hyconv {
namespace {

using test::run;
using test::show;
using test::u16;
using test::units;

// One row of a table below. Both sides are UTF-16 strings, and ArmSCII-8 text holds one code per
// unit, so the same struct serves either direction.
struct Case {
  const char* what;
  std::u16string in;
  // An empty string is a real expectation: the input must write nothing, as for a surrogate pair
  // read as ArmSCII-8.
  std::u16string out;
};

// Capital and small letters alternate in ArmSCII-8, so the letter at index k has codes 0xB2 + 2k
// and 0xB3 + 2k. The last, at index 37, gives 0xFC and 0xFD, which is why the first row checks
// both ends of the range.
TEST(ArmSCII8ToUnicode, Table) {
  const Case cases[] = {
      {"first and last letters", units({0xB2, 0xB3, 0xFC, 0xFD}), u16("ԱաՖֆ")},
      {"both ligature codes", units({0xA2, 0xA8}), u16("ևև")},
      {"0xA9 is the ASCII full stop", units({0xA9}), u"."},
      {"an ASCII full stop is kept", u"a.b", u"a.b"},
      {"0xAB is the ASCII comma", units({0xAB}), u","},
      {"both abbreviation marks", units({0x98, 0xAD}), u"\u055F\u055F"},
      {"colon and 0xA3 are the Armenian full stop", units({':', 0xA3}), u"\u0589\u0589"},
      {"grave accent is the comma and passes through", u"`", u"\u055D`"},
      {"0xAA is the comma", units({0xAA}), u"\u055D"},
      {"tilde is the exclamation mark and passes through", u"~", u"\u055C~"},
      {"0xAF 0xB0 0xB1", units({0xAF, 0xB0, 0xB1}), u"\u055C\u055B\u055E"},
      {"punctuation codes are read; codes with no character read as nothing",
       units({0xA0, 0xA1, 0xA4, 0xA5, 0xA6, 0xA7, 0xAC, 0xAE, 0xFE, 0xFF, 0x80, 0x97, 0x99}),
       u"\u00A0)(\u00BB\u00AB-\u2026\u055A"},
      {"tab, other controls and DEL are copied", units({0x09, 0x00, 0x1F, 0x7F}),
       units({0x09, 0x00, 0x1F, 0x7F})},
      {"CR LF", u"\r\n", u"\r\n"},
      {"ASCII passes", u"Hello, world 42!", u"Hello, world 42!"},
      {"Unicode letters are not ArmSCII-8", u16("Աա"), u""},
      {"surrogate pair", u"\U0001F600", u""},
  };
  // EXPECT lets the remaining rows run after a mismatch, and the label tells which row failed.
  for (const Case& c : cases)
    EXPECT_EQ(show(run(ArmSCII8ToUnicode, c.in)), show(c.out)) << c.what;
}

// This direction does not mirror the one above. A colon stays a colon here, though ArmSCII-8 text
// reads it as U+0589, and a grave accent writes two units, 0xAA and then itself.
TEST(UnicodeToArmSCII8, Table) {
  const Case cases[] = {
      {"first and last letters", u16("ԱաՖֆ"), units({0xB2, 0xB3, 0xFC, 0xFD})},
      {"the ligature", u16("և"), units({0xA2})},
      {"full stop", u".", units({0xA9})},
      {"a colon stays a colon", u":", u":"},
      {"Armenian full stop", u"\u0589", units({0xA3})},
      {"grave accent is the comma and passes through", u"`", units({0xAA, '`'})},
      {"Armenian comma", u"\u055D", units({0xAA})},
      {"comma and tilde pass", u",~", u",~"},
      {"Armenian marks", u"\u055F\u055C\u055B\u055E", units({0xAD, 0xAF, 0xB0, 0xB1})},
      {"signs with a code; units with no code write nothing",
       u"\u055A\u058A\u00AB\u00BB\u0530\u0557\u0588", units({0xFE, '-', 0xA7, 0xA6})},
      {"ArmSCII-8 codes are not Unicode letters", units({0xB2, 0xFD}), u""},
      {"tab and DEL are copied", u"\t\x7F", u"\t\x7F"},
      {"CR LF", u"\r\n", u"\r\n"},
      {"ASCII passes", u"Hello, world 42!", u"Hello, world 42!"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(show(run(UnicodeToArmSCII8, c.in)), show(c.out)) << c.what;
}

// Codes with two readings come back as their preferred code.
TEST(ArmSCII8RoundTrip, PreferredCodes) {
  // Here `out` is ArmSCII-8 again, after both conversions. For example, 0xA8 reads as U+0587,
  // which is written as 0xA2.
  const Case cases[] = {
      {"ligature 0xA8 comes back as 0xA2", units({0xA8}), units({0xA2})},
      {"abbreviation 0x98 comes back as 0xAD", units({0x98}), units({0xAD})},
      {"0xAB comes back as a comma", units({0xAB}), u","},
      {"colon comes back as 0xA3", u":", units({0xA3})},
      {"0xA9 comes back", units({0xA9}), units({0xA9})},
  };
  for (const Case& c : cases)
    EXPECT_EQ(show(run(UnicodeToArmSCII8, run(ArmSCII8ToUnicode, c.in))), show(c.out)) << c.what;
}

// Every word of a real word list survives Unicode -> ArmSCII-8 -> Unicode, but for the one
// spelled with an en dash, which ArmSCII-8 has no code for.
TEST(ArmSCII8RoundTrip, RealWords) {
  const auto words = test::armenianWords();
  if (words.empty()) GTEST_SKIP() << "no Armenian word list installed";
  std::vector<std::u16string> lost;
  // Words that change are collected instead of failing at once, so that their number can be
  // checked after the loop.
  for (const std::u16string& w : words)
    if (run(ArmSCII8ToUnicode, run(UnicodeToArmSCII8, w)) != w) lost.push_back(w);
  // This must stop the test on failure, because the next line reads lost[0], which an empty vector
  // does not have. The count also depends on the installed list holding exactly one such word.
  ASSERT_EQ(lost.size(), 1u);
  EXPECT_NE(lost[0].find(u'\u2013'), std::u16string::npos);
}

}  // namespace
}  // namespace hyconv
