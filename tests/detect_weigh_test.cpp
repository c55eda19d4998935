// The source detector's weigher: how Armenian one reading of a text looks, and the verdict over
// the readings of every candidate.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "detect/weigh.hpp"
#include "unicode/utf8.hpp"

namespace hyconv::weigh {
namespace {

Evidence weigh(std::string_view text) {
  Weigher w;
  w.add(text);
  return w.evidence();
}

// UTF-8 of one code point.
std::string utf8(char32_t c) {
  std::string out;
  unicode::appendUtf8(c, out);
  return out;
}

// The junk a wrong reading of Armenian UTF-8 gives. As Latin-1: each byte its own character
// ("Õ€Õ¡..."), the lead bytes letters, the continuation bytes C1 controls or symbols. As an 8-bit
// Armenian encoding (capital letters on the even codes from 0xB2, small on the odd): letters, but
// in the order of the UTF-8 bytes, the same lead letter every other one.
std::string asLatin1(std::string_view bytes) {
  std::string out;
  for (const unsigned char b : bytes) out += utf8(b);
  return out;
}
std::string asEightBit(std::string_view bytes) {
  std::string out;
  for (const unsigned char b : bytes) {
    if (b >= 0xB2 && b <= 0xFD)
      out += utf8((b & 1) ? 0x561 + (b - 0xB3) / 2 : 0x531 + (b - 0xB2) / 2);
    else
      out += utf8(b);
  }
  return out;
}

const std::vector<std::string>& armenianSentences() {
  static const std::vector<std::string> sentences = {
      "Երեկ երեկոյան մենք հավաքվեցինք ընկերոջս տանը և երկար խոսեցինք ապագայի մասին։",
      "Ֆայլը չի կարող բացվել, քանի որ այն վնասված է կամ պաշտպանված գաղտնաբառով։",
      "Գրադարանը բաց է ամեն օր՝ առավոտյան իննից մինչև երեկոյան վեցը։",
      "ՀԱՅԱՍՏԱՆԻ ՀԱՆՐԱՊԵՏՈՒԹՅԱՆ ԿԱՌԱՎԱՐՈՒԹՅՈՒՆ",
      // A line of about twenty letters, with a Latin word and digits in it.
      "Ներբեռնել PDF ֆայլը 2024 թվականին",
  };
  return sentences;
}

// Each sentence reads as Armenian, and its right reading wins over its junk readings; the junk
// does not look Armenian on its own.
TEST(Weigh, ArmenianSentencesWinOverTheirMisreadings) {
  for (const std::string& s : armenianSentences()) {
    SCOPED_TRACE(s);
    const std::vector<Evidence> readings = {weigh(asLatin1(s)), weigh(asEightBit(s)), weigh(s)};
    EXPECT_FALSE(readings[0].armenian());
    EXPECT_FALSE(readings[1].armenian());
    EXPECT_TRUE(readings[2].armenian());
    const Verdict v = choose(readings);
    EXPECT_EQ(v.best, 2);
    EXPECT_GT(v.confidence, 0.5);
    EXPECT_LE(v.confidence, 1.0);
    ASSERT_EQ(v.closest.size(), 3u);
    EXPECT_EQ(v.closest[0], 2);
  }
}

// What is not Armenian gets no verdict, whatever candidate reads it. English read back through
// the informal scheme is all Armenian letters, in English order (that reader drops the w).
TEST(Weigh, EnglishAndNoiseAreUnknown) {
  const std::string englishAsVemor =
      "Տհե եատհեռ իլլ ստայ ցոլդ անդ ետ ֆոռ տհե ռեստ օֆ տհե եեկ, իտհ ստռոնգ ինդս ալոնգ տհե "
      "ցոաստ:\nՊլեասե չեցկ տհատ տհե ֆիլե եիսծ անդ տհատ յոու հավե պեռմիսսիոն տո ռեադ իտ:\n";
  const std::string english =
      "The weather will stay cold and wet for the rest of the week, with strong winds along the "
      "coast.\nPlease check that the file exists and that you have permission to read it.\n";
  std::mt19937 random(9985);
  std::string noise(1 << 16, '\0');
  for (char& c : noise) c = static_cast<char>(random() & 0xFF);
  // The noise as an 8-bit Armenian encoding reads it: a third of its bytes are letters.
  const std::vector<Evidence> readings = {weigh(english), weigh(englishAsVemor), weigh(noise),
                                          weigh(asEightBit(noise)), weigh(asLatin1(noise))};
  for (const Evidence& e : readings) EXPECT_FALSE(e.armenian());
  const Verdict v = choose(readings);
  EXPECT_EQ(v.best, -1);
  EXPECT_EQ(v.confidence, 0.0);
  EXPECT_EQ(v.closest.size(), readings.size());
  EXPECT_FALSE(clear(readings));
}

TEST(Weigh, NothingToWeighIsUnknown) {
  EXPECT_EQ(choose({}).best, -1);
  EXPECT_TRUE(choose({}).closest.empty());
  const std::vector<Evidence> empty = {weigh(""), weigh(""), Weigher().evidence()};
  EXPECT_EQ(empty[0], Evidence{});
  EXPECT_EQ(choose(empty).best, -1);
  // A word or two is too little to tell by.
  EXPECT_EQ(choose(std::vector<Evidence>{weigh("Բարև")}).best, -1);
}

// The weigher keeps its place between pieces: a text cut anywhere, even inside a character, gives
// the evidence of the whole, and asking for the evidence on the way changes nothing.
TEST(Weigh, PiecesCutAnywhereGiveTheEvidenceOfTheWhole) {
  const std::string text = "Մայրաքաղաք Yerevan՝ «և» ﬓ \xF0\x9F\x99\x82 \xE2\x82\xAC\xC3 x\xED\xA0"
                           "\x80 \xF4\x90\x80\x80 ok \xE0\x80\xAF \xD5";
  const Evidence whole = weigh(text);
  for (std::size_t cut = 0; cut <= text.size(); ++cut) {
    Weigher w;
    w.add(text.substr(0, cut));
    (void)w.evidence();
    w.add(text.substr(cut));
    EXPECT_EQ(w.evidence(), whole) << "cut at " << cut;
  }
  Weigher bytes;
  for (const char c : text) bytes.add(std::string_view(&c, 1));
  EXPECT_EQ(bytes.evidence(), whole);
}

// What counts as broken, what as foreign, and what as nothing at all: each line one character
// (or one ill-formed sequence) between two Armenian letters.
TEST(Weigh, CharactersAreCountedByKind) {
  struct Case {
    std::string middle;
    std::uint64_t broken, foreign, latin, letters;
  };
  const std::vector<Case> cases = {
      {"", 0, 0, 0, 2},
      {" ", 0, 0, 0, 2},
      {"\t", 0, 0, 0, 2},
      {"\r\n", 0, 0, 0, 2},
      {"x", 0, 0, 1, 2},
      {"\xC3\xA9", 0, 1, 0, 2},          // é
      {"\xD0\x96", 0, 1, 0, 2},          // Ж
      {"\xD6\x87", 0, 0, 0, 4},          // the ligature ech yiwn: two letters
      {"\xEF\xAC\x93", 0, 0, 0, 4},      // the ligature men now
      {"\xD5\x9B", 0, 0, 0, 2},          // the emphasis mark, inside a word
      {"'", 0, 0, 0, 2},                 // an apostrophe, inside a word
      {"\xEF\xBB\xBF", 0, 0, 0, 2},      // the byte order mark
      {std::string(1, '\0'), 1, 0, 0, 2},
      {"\x07", 1, 0, 0, 2},
      {"\x7F", 1, 0, 0, 2},
      {"\xC2\x85", 1, 0, 0, 2},          // a C1 control
      {"\xEF\xBF\xBD", 1, 0, 0, 2},      // U+FFFD
      {"\xEE\x80\x80", 1, 0, 0, 2},      // private use
      {"\xEF\xBF\xBE", 1, 0, 0, 2},      // a noncharacter
      {"\x80", 1, 0, 0, 2},              // a continuation byte alone
      {"\xC0\xAF", 2, 0, 0, 2},          // an overlong form: two bytes that start nothing
      {"\xE0\x80\xAF", 3, 0, 0, 2},      // an overlong form of three bytes
      {"\xED\xA0\x80", 3, 0, 0, 2},      // a surrogate
      {"\xF4\x90\x80\x80", 4, 0, 0, 2},  // past U+10FFFF
      {"\xE2\x82", 1, 0, 0, 2},          // a character cut short by the letter after it
      {"\xF0\x9F\x99", 1, 0, 0, 2},
      {"\xFF", 1, 0, 0, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.middle));
    const Evidence e = weigh("ա" + c.middle + "բ");
    EXPECT_EQ(e.broken, c.broken);
    EXPECT_EQ(e.foreign, c.foreign);
    EXPECT_EQ(e.latin, c.latin);
    EXPECT_EQ(e.letters, c.letters);
  }
  // A character still open at the end is broken, until the rest of it comes.
  Weigher w;
  w.add("ա\xD5");
  EXPECT_EQ(w.evidence().broken, 1u);
  w.add("\xA2");
  EXPECT_EQ(w.evidence().broken, 0u);
  EXPECT_EQ(w.evidence().letters, 2u);
}

// Texts that differ only where the model does not look weigh alike: capital and small letters,
// a ligature and its two letters, runs of white space, the end of the text with or without a
// line break.
TEST(Weigh, EquivalentTextsWeighAlike) {
  struct Case {
    std::string a, b;
  };
  const std::vector<Case> cases = {
      {"ՀԱՅԱՍՏԱՆԻ ՀԱՆՐԱՊԵՏՈՒԹՅՈՒՆ ԵՎ ԱՅԼՆ", "հայաստանի հանրապետություն եվ այլն"},
      {"Նևիս և Սենտ Կիտս", "Նեւիս եւ Սենտ Կիտս"},
      {"մնացել է", "ﬓացել է"},
      {"բարի   լույս\t\tբոլորին", "բարի լույս բոլորին"},
      {"բարի լույս բոլորին\n", "բարի լույս բոլորին"},
      {"\xEF\xBB\xBFբարի լույս", "բարի լույս"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.a);
    const Evidence a = weigh(c.a), b = weigh(c.b);
    EXPECT_EQ(a.likelihood, b.likelihood);
    EXPECT_EQ(a.chance, b.chance);
    EXPECT_EQ(a.steps, b.steps);
    EXPECT_EQ(a.letters, b.letters);
  }
}

// Two candidates that read the same text tie, and the earlier wins, as sure as if it were alone; a
// Latin scheme's reading that took the input's Armenian letters over loses to the Unicode reading
// of the same text.
TEST(Weigh, TiesGoToTheEarlierCandidate) {
  const Evidence e = weigh(armenianSentences()[0]);
  const Evidence junk = weigh(asLatin1(armenianSentences()[0]));
  std::vector<Evidence> readings = {junk, e, e, e};
  const Verdict v = choose(readings);
  EXPECT_EQ(v.best, 1);
  EXPECT_EQ(v.closest, (std::vector<int>{1, 2, 3, 0}));
  EXPECT_EQ(v.confidence, choose(std::vector<Evidence>{junk, e}).confidence);
  readings[1].kept = readings[2].kept = e.letters;
  EXPECT_EQ(choose(readings).best, 3);
}

// A reading that splits a letter in two, or leaves a letter of the romanisation in a word, scores
// below the right one. (One that drops a letter it cannot read may not: "հինաստան" for
// "Չինաստան" is a likely word. The caller must count what its readers drop.)
TEST(Weigh, TheRightReadingOfARomanisationWins) {
  struct Case {
    std::string right, wrong;
  };
  const std::vector<Case> cases = {
      // "Chinastan" read with ch as one letter, and as two.
      {"Չինաստանի Ժողովրդական Հանրապետություն", "Ցհինաստանի Ժողովրդական Հանրապետություն"},
      {"Քուվեյթի Պետություն և Կատարի Պետություն", "Qուվեյթի Պետություն և Կատարի Պետություն"},
      {"պատկերի վերնագիրը պարունակում է կեղծ տվյալ",
       "պատկերի վեռնագիռե պառունակում ե- կեղծ տվյալ"},
      {"վերնագիրը պարունակում է կեղծ տվյալներ", "վերնագիրə պարունակում ē կեղծ տվյալներ"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.wrong);
    const std::vector<Evidence> readings = {weigh(c.wrong), weigh(c.right)};
    EXPECT_EQ(choose(readings).best, 1);
  }
}

// Reading may stop early only on a long text whose best reading leads every other by far.
TEST(Weigh, ClearOnlyWithALongLead) {
  std::string page;
  for (int i = 0; i < 6; ++i)
    for (const std::string& s : armenianSentences()) page += s + "\n";
  std::vector<Evidence> readings = {weigh(asLatin1(page)), weigh(page), weigh(asEightBit(page))};
  EXPECT_EQ(choose(readings).best, 1);
  EXPECT_TRUE(clear(readings));
  // The same reading twice is no rival.
  readings.push_back(readings[1]);
  EXPECT_TRUE(clear(readings));
  // A line is too short, however clear its verdict.
  const std::string line = armenianSentences()[0];
  EXPECT_FALSE(clear(std::vector<Evidence>{weigh(asLatin1(line)), weigh(line)}));
  // A rival that differs in a word or two is too close.
  std::string near = page;
  near.replace(near.find("պաշտպանված"), std::string("պաշտպանված").size(), "պաշտպանվաձ");
  EXPECT_FALSE(clear(std::vector<Evidence>{weigh(page), weigh(near)}));
}

}  // namespace
}  // namespace hyconv::weigh
