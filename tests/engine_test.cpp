// The walk, neighbour look-ups at the text's edges, UTF-8 at the byte level.
#include <gtest/gtest.h>

#include <random>

#include "engine/engine.hpp"
#include "unicode/utf8.hpp"
#include "simd/kernels.hpp"
#include "hyconv/hyconv.hpp"
#include "spelt_utf8.hpp"
#include "support.hpp"

namespace hyconv {
namespace {

using engine::Cursor;
using engine::Input;
using engine::kNoUnit;

TEST(Cursor, NeighboursOutsideTheTextHoldNoUnit) {
  const std::u16string text = u"ab";
  const Input in(text);
  const Cursor first(in, 0), last(in, 1);
  EXPECT_EQ(first.before(), kNoUnit);
  EXPECT_TRUE(first.atTextStart());
  EXPECT_TRUE(first.atWordStart());
  EXPECT_EQ(first.after(), u'b');
  EXPECT_EQ(last.after(), kNoUnit);
  EXPECT_EQ(last.after(2), kNoUnit);
  EXPECT_NE(last.after(2), u' ');  // "differs from" holds outside the text
  EXPECT_FALSE(last.atWordStart());
}

TEST(Cursor, WordStart) {
  struct Row {
    std::u16string text;
    bool wordStart;  // at the last unit
  } rows[] = {{u" a", true}, {u"\ra", true}, {u"\na", true}, {u"\ta", false}, {u"(a", false},
              {u"ba", false}};
  for (const Row& r : rows) {
    const Input in(r.text);
    EXPECT_EQ(Cursor(in, 1).atWordStart(), r.wordStart) << test::show(r.text);
  }
}

// A long input comes out whole: the reservation of four units per input unit is no limit.
TEST(Walk, LongInputIsComplete) {
  std::u16string text;
  for (int i = 0; i < 40000; ++i) text += u"`~";  // each writes two units
  EXPECT_EQ(convert(Scheme::ArmSCII8, Scheme::Unicode, text).size(), 4 * 40000u);
}

TEST(Walk, EmptyAndLineBreaksInEveryPair) {
  for (const Pair& p : pairs()) {
    EXPECT_EQ(convert(p.from, p.to, u""), u"") << p.procedure;
    EXPECT_EQ(convert(p.from, p.to, u"\r\n"), u"\r\n") << p.procedure;
  }
}

TEST(Library, UnknownPairThrows) {
  EXPECT_THROW(convert(Scheme::Unicode, Scheme::Unicode, u"a"), NoConversion);
  EXPECT_THROW(convert(Scheme::BGNPCGN, Scheme::Unicode, u"a"), NoConversion);
  EXPECT_THROW(StreamConverter(Scheme::ArmSCII8, Scheme::ArmSCII8), NoConversion);
}

TEST(Library, TokensAndPairs) {
  EXPECT_EQ(schemeFromToken("ISO9985-RFC1345"), Scheme::ISO9985RFC1345);
  EXPECT_EQ(schemeFromToken("bgn"), Scheme::BGNPCGN);
  EXPECT_EQ(schemeFromToken("hm"), Scheme::HubschmannMeillet);
  EXPECT_EQ(schemeFromToken("nope"), std::nullopt);
  int previous = 0;
  for (const Pair& p : pairs()) {
    EXPECT_GT(p.order, previous) << "dispatch order";
    previous = p.order;
    EXPECT_EQ(std::string(p.procedure),
              std::string(info(p.from).name) + "To" + std::string(info(p.to).name));
  }
}

TEST(Bytes, ArmSCII8IsRawBytesAndEverythingElseUtf8) {
  EXPECT_EQ(convertBytes(Scheme::ArmSCII8, Scheme::Unicode, "\xB2\xB3"), "Աա");
  EXPECT_EQ(convertBytes(Scheme::Unicode, Scheme::ArmSCII8, "Աա"), "\xB2\xB3");
}

TEST(Bytes, Utf8Input) {
  struct Row {
    const char* what;
    std::string in;
    std::string out;  // ArmSCII-8 bytes
  } rows[] = {
      {"BOM at the start is skipped", "\xEF\xBB\xBF\xD4\xB1", "\xB2"},
      {"BOM alone", "\xEF\xBB\xBF", ""},
      {"short input that is not a BOM", "ab", "ab"},
      {"a BOM later is a character with no ArmSCII-8 code", "a\xEF\xBB\xBF", "a"},
      {"beyond the BMP: two units, both dropped", "a\xF0\x9F\x98\x80" "b", "ab"},
  };
  for (const Row& r : rows)
    EXPECT_EQ(convertBytes(Scheme::Unicode, Scheme::ArmSCII8, r.in), r.out) << r.what;
}

TEST(Bytes, InvalidUtf8ReportsTheOffsetOfTheBadSequence) {
  struct Row {
    std::string in;
    std::size_t offset;
  } rows[] = {
      {"ab\xFF", 2},           {"\x80", 0},
      {"a\xC0\xAF", 1},        // overlong
      {"ab\xED\xA0\x80", 2},   // encoded surrogate
      {"\xF4\x90\x80\x80", 0}, // beyond U+10FFFF
      {"abc\xE2\x82", 3},      // cut at the end
      {"\xD4\xB1\xD4", 2},     {"\xEF\xBB\xBF\xFF", 3},
      {"\xEF\xBB", 0},         {"a\xE2\x82\x41", 1},
  };
  for (const Row& r : rows) {
    try {
      convertBytes(Scheme::Unicode, Scheme::ArmSCII8, r.in);
      ADD_FAILURE() << "accepted input expected to fail at " << r.offset;
    } catch (const InvalidUtf8& e) {
      EXPECT_EQ(e.offset(), r.offset) << r.in;
    }
  }
}

// The decoder reports the same offset however the bytes are cut.
TEST(Bytes, InvalidUtf8OffsetAcrossPieces) {
  const std::string text = "\xD4\xB1\xD5\xA1\xE2\x82\x41";
  for (std::size_t cut = 0; cut <= text.size(); ++cut) {
    ByteStreamConverter c(Scheme::Unicode, Scheme::ArmSCII8);
    std::string out;
    try {
      c.feed(text.substr(0, cut), out);
      c.feed(text.substr(cut), out);
      c.finish(out);
      ADD_FAILURE() << "accepted at cut " << cut;
    } catch (const InvalidUtf8& e) {
      EXPECT_EQ(e.offset(), 4u) << "cut " << cut;
    }
  }
}

TEST(Bytes, Utf8Output) {
  unicode::Utf8Encoder e;
  std::string out;
  e.encode(u"a\u0531\u20AC", out);
  e.encode(u"\xD83D", out);  // a pair cut between pieces
  e.encode(u"\xDE00", out);
  e.finish(out);
  EXPECT_EQ(out, "a\xD4\xB1\xE2\x82\xAC\xF0\x9F\x98\x80");
}

// The encoder, with the wide kernel on and off and in pieces of any size, against the encoding
// spelt out a character at a time: long runs of ASCII and Armenian, with now and then a unit of
// three bytes, a surrogate pair (cut between pieces, too) or a lone surrogate.
TEST(Bytes, Utf8OutputWithAndWithoutTheWideKernel) {
  const std::u16string common[] = {u"Երևան ", u"abc ", u"\n", u"\u00AB", u"\u07FF", u"\u0080"};
  const std::u16string rare[] = {u"\u0800", u"\u2026", u"\uFFFF", u"\U0001F600", u"\xD83D",
                                 u"\xDE00", u"\u0000"};
  std::mt19937 rng(16);
  test::underEveryTier([&](simd::Tier) {
    for (int round = 0; round < 300; ++round) {
      std::u16string text;
      const int n = std::uniform_int_distribution<int>(0, 120)(rng);
      for (int i = 0; i < n; ++i) {
        const bool odd = std::uniform_int_distribution<int>(0, 40)(rng) == 0;
        text += odd ? rare[std::uniform_int_distribution<std::size_t>(0, std::size(rare) - 1)(rng)]
                    : common[std::uniform_int_distribution<std::size_t>(0, std::size(common) - 1)(
                          rng)];
      }
      unicode::Utf8Encoder e;
      std::string out = "kept";
      for (std::size_t at = 0; at < text.size();) {
        const std::size_t k = std::uniform_int_distribution<std::size_t>(0, 80)(rng);
        e.encode(std::u16string_view(text).substr(at, k), out);
        at += k;
      }
      e.finish(out);
      ASSERT_EQ(out, "kept" + test::speltUtf8(text));
    }
  });
}

}  // namespace
}  // namespace hyconv
