// Real documents keep their characters: the punctuation codes of ArmSCII-8, control units, text
// that is not Armenian, and Latin letters written with combining marks.
#include <gtest/gtest.h>
#include <utf8proc.h>

#include <cstdlib>
#include <memory>
#include <random>

#include "hyconv/hyconv.hpp"
#include "support.hpp"

namespace hyconv {
namespace {

using test::show;
using test::u16;
using test::units;

constexpr Scheme kRomanisations[] = {Scheme::Vemor,          Scheme::HubschmannMeillet,
                                     Scheme::ISO9985,        Scheme::ISO9985RFC1345,
                                     Scheme::ALALC,          Scheme::ALALCRFC1345,
                                     Scheme::BGNPCGN};
constexpr Scheme kLatin[] = {Scheme::Vemor, Scheme::HubschmannMeillet, Scheme::ISO9985,
                             Scheme::ISO9985RFC1345, Scheme::ALALC, Scheme::ALALCRFC1345};

std::string nfd(const std::string& utf8) {
  std::unique_ptr<utf8proc_uint8_t, decltype(&std::free)> d(
      utf8proc_NFD(reinterpret_cast<const utf8proc_uint8_t*>(utf8.c_str())), &std::free);
  return reinterpret_cast<const char*>(d.get());
}

TEST(ArmSCII8Punctuation, StandardCodesBothWays) {
  struct Row {
    int code;
    char16_t unicode;
  };
  const Row rows[] = {{0xA0, 0x00A0}, {0xA4, u')'},    {0xA5, u'('},    {0xA6, 0x00BB},
                      {0xA7, 0x00AB}, {0xAC, u'-'},    {0xAE, 0x2026},  {0xFE, 0x055A}};
  for (const Row& r : rows) {
    const std::u16string code(1, static_cast<char16_t>(r.code));
    const std::u16string character(1, r.unicode);
    EXPECT_EQ(show(convert(Scheme::ArmSCII8, Scheme::Unicode, code)), show(character)) << r.code;
    // ")", "(" and "-" are ASCII and stay ASCII in ArmSCII-8.
    const std::u16string back = r.unicode < 0x80 ? character : code;
    EXPECT_EQ(show(convert(Scheme::Unicode, Scheme::ArmSCII8, character)), show(back)) << r.code;
  }
  // The Armenian hyphen has no code of its own: it is the hyphen-minus.
  EXPECT_EQ(show(convert(Scheme::Unicode, Scheme::ArmSCII8, u"\u058A")), "2D");
  // Codes without a character still read as nothing; the ligature's second code, the ASCII full
  // stop's and comma's codes and the abbreviation mark keep their readings.
  EXPECT_EQ(show(convert(Scheme::ArmSCII8, Scheme::Unicode,
                         units({0x80, 0x97, 0x99, 0x9F, 0xA1, 0xFF, 0xA8, 0xA9, 0xAB, 0xAD}))),
            "587 2E 2C 55F");
}

// From ArmSCII-8 a romanisation writes for each punctuation code what it writes from Unicode for
// the character the code stands for.
TEST(ArmSCII8Punctuation, RomanisationsFollowTheUnicodeCharacter) {
  const std::u16string codes = units({0xA0, 0xA4, 0xA5, 0xA6, 0xA7, 0xAC, 0xAE, 0xFE, 0x09});
  const std::u16string text = convert(Scheme::ArmSCII8, Scheme::Unicode, codes);
  for (Scheme to : kRomanisations) {
    const std::u16string out = convert(Scheme::ArmSCII8, to, codes);
    EXPECT_EQ(show(out), show(convert(Scheme::Unicode, to, text))) << info(to).token;
    EXPECT_EQ(show(out), "A0 29 28 BB AB 2D 2026 9") << info(to).token;
  }
}

// What every romanisation from Unicode carries unchanged, what it converts, what it leaves out.
TEST(Romanisation, CarriesWhatIsNotArmenian) {
  struct Row {
    std::u16string in, out;
    const char* what;
  };
  const std::vector<Row> rows = {
      {u"a\tb", u"a\tb", "tab"},
      {std::u16string(u"\0\x01\x1F\x7F", 4), std::u16string(u"\0\x01\x1F\x7F", 4), "controls"},
      {u"\u00A0\u2026\u201C\u201D\u2018\u2019\u2013\u2014\u2024", u"\u00A0\u2026\u201C\u201D\u2018\u2019\u2013\u2014\u2024",
       "typographic punctuation"},
      {u"\u058F 100", u"\u058F 100", "the dram sign"},
      {u"Привет, world", u"Привет, world", "other scripts"},
      {u"\U0001F600\uFEFF\u0080", u"\U0001F600\uFEFF\u0080", "a surrogate pair, U+FEFF, C1"},
      {u"\u00AB\u00BB", u"\u00AB\u00BB", "guillemets"},
      {u"\u058A", u"-", "the Armenian hyphen"},
      {u"\u0582\u055B\u055A\u0559", u"", "a lone YIWN and the signs without a row"},
  };
  for (Scheme to : kRomanisations)
    for (const Row& r : rows)
      EXPECT_EQ(show(convert(Scheme::Unicode, to, r.in)), show(r.out))
          << info(to).token << ": " << r.what;
}

TEST(Reverse, CarriesWhatTheSchemeDoesNotRead) {
  const std::u16string in = u"Привет, Երևան\u2026\t\u00A0\U0001F600";
  // To Unicode everything the scheme does not read is copied, Armenian letters among them.
  for (Scheme from : kLatin) {
    std::size_t leftOut = 99;
    EXPECT_EQ(show(convert(from, Scheme::Unicode, in, &leftOut)), show(in)) << info(from).token;
    EXPECT_EQ(leftOut, 0u);
  }
  // To ArmSCII-8 it is written as the Unicode text would be; what has no code is counted.
  for (Scheme from : kLatin) {
    std::size_t leftOut = 0;
    const std::u16string out = convert(from, Scheme::ArmSCII8, in, &leftOut);
    EXPECT_EQ(show(out), "2C 20 BA F1 A2 B3 DD AE 9 A0") << info(from).token;
    EXPECT_EQ(leftOut, 7u) << "six Cyrillic letters and one emoji";
  }
}

TEST(LeftOut, CountsCharactersWithNoArmSCII8Code) {
  struct Row {
    std::u16string in;
    std::size_t leftOut;
  };
  const Row rows[] = {
      {u"Երևան", 0},
      {u"\u201CԵրևան\u201D", 2},
      {u"\U0001F600", 1},        // one character, two units
      {u"\xD800\xD800", 2},      // lone surrogates count one each
      {u"\u0080\u00E9\u20AC", 3},
  };
  for (const Row& r : rows) {
    std::size_t leftOut = 99;
    convert(Scheme::Unicode, Scheme::ArmSCII8, r.in, &leftOut);
    EXPECT_EQ(leftOut, r.leftOut) << show(r.in);
  }
  // Byte level and streamed, cut inside the surrogate pair.
  std::size_t leftOut = 0;
  convertBytes(Scheme::Unicode, Scheme::ArmSCII8, "\xE2\x80\x9C" "ա\xF0\x9F\x98\x80", &leftOut);
  EXPECT_EQ(leftOut, 2u);
  StreamConverter stream(Scheme::Unicode, Scheme::ArmSCII8);
  std::u16string out;
  stream.feed(u"a\xD83D", out);
  stream.feed(u"\xDE00", out);
  stream.finish(out);
  EXPECT_EQ(stream.leftOut(), 1u);
  // A romanisation leaves nothing out.
  convertBytes(Scheme::Unicode, Scheme::ISO9985, "\xE2\x80\x9C", &leftOut);
  EXPECT_EQ(leftOut, 0u);
}

TEST(ByteOrderMark, IsASignatureOnlyAtTheStart) {
  EXPECT_EQ(convertBytes(Scheme::Unicode, Scheme::ISO9985, "\xEF\xBB\xBF" "ա"), "a");
  EXPECT_EQ(convertBytes(Scheme::Unicode, Scheme::ISO9985, "ա\xEF\xBB\xBF"), "a\xEF\xBB\xBF");
  EXPECT_EQ(convertBytes(Scheme::ISO9985, Scheme::Unicode, "\xEF\xBB\xBF" "a"), "ա");
  std::size_t leftOut = 0;
  EXPECT_EQ(convertBytes(Scheme::Unicode, Scheme::ArmSCII8, "a\xEF\xBB\xBF", &leftOut), "a");
  EXPECT_EQ(leftOut, 1u);
}

// Decomposed Latin text reads as its precomposed form, in every face.
TEST(Normalization, DecomposedReadsAsPrecomposed) {
  struct Row {
    Scheme from;
    const char* nfc;
    const char* armenian;
  };
  const Row rows[] = {
      {Scheme::ISO9985, "Žoġovowrd", "Ժողովուրդ"},
      {Scheme::HubschmannMeillet, "Žołovurd", "Ժողովուրդ"},
      {Scheme::ALALC, "Ējmiatsin", "Էջմիածին"},
      {Scheme::ISO9985, "Ṙuben ǰur", "Ռբեն ջր"},
  };
  for (const Row& r : rows) {
    const std::string decomposed = nfd(r.nfc);
    ASSERT_NE(decomposed, r.nfc);
    EXPECT_EQ(convertBytes(r.from, Scheme::Unicode, decomposed), r.armenian) << r.nfc;
    EXPECT_EQ(show(convert(r.from, Scheme::Unicode, u16(decomposed))), show(u16(r.armenian)));
    // Cut between every letter and its mark.
    for (std::size_t cut = 0; cut <= decomposed.size(); ++cut) {
      ByteStreamConverter stream(r.from, Scheme::Unicode);
      std::string out;
      stream.feed(std::string_view(decomposed).substr(0, cut), out);
      stream.feed(std::string_view(decomposed).substr(cut), out);
      stream.finish(out);
      ASSERT_EQ(out, r.armenian) << r.nfc << " cut at " << cut;
    }
  }
  // Combining marks in any order read as the canonical order; marks that compose with nothing
  // are carried.
  EXPECT_EQ(convertBytes(Scheme::ISO9985, Scheme::Unicode, "e\xCC\x84\xCC\xA3"), "\u1EB9\u0304");
  EXPECT_EQ(convertBytes(Scheme::ALALC, Scheme::Unicode, "o\xCC\x82"), "ô");
  // Armenian sources are read as they stand.
  EXPECT_EQ(convertBytes(Scheme::Unicode, Scheme::ISO9985, "a\xCC\x84"), "a\xCC\x84");
}

TEST(Normalization, WordListDecomposedEqualsPrecomposed) {
  const auto words = test::armenianWords();
  if (words.empty()) GTEST_SKIP() << "word list not installed";
  for (Scheme latin : {Scheme::ISO9985, Scheme::HubschmannMeillet, Scheme::ALALC}) {
    std::string text;
    for (std::size_t i = 0; i < words.size(); i += 7) text += test::u8(words[i]) + " ";
    const std::string romanised = convertBytes(Scheme::Unicode, latin, text);
    const std::string decomposed = nfd(romanised);
    ASSERT_NE(decomposed, romanised);
    for (Scheme to : {Scheme::Unicode, Scheme::ArmSCII8})
      EXPECT_EQ(convertBytes(latin, to, decomposed), convertBytes(latin, to, romanised))
          << info(latin).token;
  }
}

TEST(Normalization, CapitalJWithCombiningCaron) {
  struct Row {
    Scheme from;
    std::u16string in, out;
  };
  const Row rows[] = {
      {Scheme::ISO9985, u"J\u030Co", u"\u054B\u0578"},
      {Scheme::HubschmannMeillet, u"J\u030Co", u"\u054B\u0578"},
      {Scheme::ISO9985, u"\uE14Bo", u"\u054B\u0578"},          // the private-use capital
      {Scheme::ISO9985, u"j\u030Co", u"\u057B\u0578"},          // composes to U+01F0
      {Scheme::ISO9985, u"J\u0323\u030C", u"\u0541\u0323\u030C"},  // not next to each other
      {Scheme::ALALC, u"J\u030Co", u"\u054B\u030C\u0578"},      // ALA-LC's J is JHEH already
      {Scheme::ISO9985, u"\u030C", u"\u030C"},
  };
  for (const Row& r : rows)
    EXPECT_EQ(show(convert(r.from, Scheme::Unicode, r.in)), show(r.out)) << show(r.in);
  EXPECT_EQ(show(convert(Scheme::HubschmannMeillet, Scheme::ArmSCII8, u"J\u030C")), "E6");
}

}  // namespace
}  // namespace hyconv
