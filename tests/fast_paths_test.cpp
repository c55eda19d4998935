// Every fast path gives exactly what the rule walk gives, whole and cut anywhere.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <stdexcept>
#include <vector>

#include "app/dispatch.hpp"
#include "simd/kernels.hpp"
#include "reverse/common.hpp"
#include "hyconv/hyconv.hpp"
#include "support.hpp"

namespace hyconv {
namespace {

// ArmSCII-8 to UTF-8 goes byte by byte through a compiled table; the reference is the rule walk
// over UTF-16 units, then UTF-8.
TEST(FastPath, ArmSCII8ToUtf8EqualsTheRuleWalk) {
  std::mt19937 rng(14);
  std::string every;
  for (int b = 0; b < 256; ++b) every += static_cast<char>(b);
  for (int round = 0; round < 300; ++round) {
    std::string bytes = round == 0 ? every : std::string();
    const int n = std::uniform_int_distribution<int>(0, 200)(rng);
    const bool latin = round % 3 == 0;  // long ASCII runs, with ":", "`" and "~" among them
    for (int i = 0; i < n; ++i)
      bytes += static_cast<char>(latin ? std::uniform_int_distribution<int>(0x20, 0x7E)(rng)
                                       : std::uniform_int_distribution<int>(0, 255)(rng));
    std::u16string units;
    for (char c : bytes) units.push_back(static_cast<unsigned char>(c));
    const std::string expected = test::u8(convert(Scheme::ArmSCII8, Scheme::Unicode, units));
    ASSERT_EQ(convertBytes(Scheme::ArmSCII8, Scheme::Unicode, bytes), expected);
    ByteStreamConverter stream(Scheme::ArmSCII8, Scheme::Unicode);
    std::string out = round % 2 ? "already here" : "";
    const std::size_t base = out.size();
    for (std::size_t at = 0; at < bytes.size();) {
      const std::size_t k = std::uniform_int_distribution<std::size_t>(0, 17)(rng);
      const std::size_t bound = stream.maxOutput(std::min(k, bytes.size() - at));
      const std::size_t before = out.size();
      stream.feed(std::string_view(bytes).substr(at, k), out);
      ASSERT_LE(out.size() - before, bound);
      at += k;
    }
    stream.finish(out);
    ASSERT_EQ(out.substr(base), expected);
  }
}

// Every other pair converts straight from bytes to bytes. The reference: the bytes decoded into
// UTF-16 units, the rule walk, and its units written as bytes.
struct Result {
  std::string bytes;
  std::size_t leftOut = 0;
  std::size_t errorAt = SIZE_MAX;  // the offset of InvalidUtf8, if thrown
  bool operator==(const Result&) const = default;
};

// Where two results part, for a failure's message.
void PrintTo(const Result& r, std::ostream* os) {
  *os << r.bytes.size() << " bytes, " << r.leftOut << " left out";
  if (r.errorAt != SIZE_MAX) *os << ", error at " << r.errorAt;
  if (r.bytes.size() <= 200) *os << ": \"" << r.bytes << "\"";
}

Result reference(const Pair& pair, std::string_view bytes) {
  Result r;
  std::u16string units;
  if (isByteScheme(pair.from)) {
    for (char c : bytes) units.push_back(static_cast<unsigned char>(c));
  } else {
    try {
      units = test::u16(bytes);
    } catch (const InvalidUtf8& e) {
      r.errorAt = e.offset();
      return r;
    }
  }
  const std::u16string out = convert(pair.from, pair.to, units, &r.leftOut);
  if (isByteScheme(pair.to))
    for (char16_t u : out) r.bytes += static_cast<char>(u);
  else
    r.bytes = test::u8(out);
  return r;
}

// Converts in pieces of random sizes (all at once when `most` is 0).
Result streamed(const Pair& pair, std::string_view bytes, std::mt19937& rng, std::size_t most) {
  Result r;
  ByteStreamConverter stream(pair.from, pair.to);
  try {
    for (std::size_t at = 0; at < bytes.size();) {
      const std::size_t k =
          most == 0 ? bytes.size() : std::uniform_int_distribution<std::size_t>(0, most)(rng);
      const std::size_t bound = stream.maxOutput(std::min(k, bytes.size() - at));
      const std::size_t before = r.bytes.size();
      stream.feed(bytes.substr(at, k), r.bytes);
      if (r.bytes.size() - before > bound) throw std::logic_error("beyond maxOutput");
      at += k;
    }
    stream.finish(r.bytes);
  } catch (const InvalidUtf8& e) {
    return Result{{}, 0, e.offset()};
  }
  r.leftOut = stream.leftOut();
  return r;
}

// Pieces of text that wake every kind of row: Armenian letters of both cases and the ligature,
// the letters the rules read in context, Latin digraphs and apostrophes, letters with
// diacritics, signs, controls, other scripts, characters beyond the BMP, a byte order mark,
// combining marks (which the byte paths hand over), and now and then a byte that is not UTF-8.
std::vector<std::string> fragments(bool oddOnes) {
  std::vector<std::string> f = {"Երևան",  "ԵՒ",   "եւ",     "ու",     "ՈՒ",        "Ու",
                                "ոՒ",     "ո ւ",  "ովու",   "ե",      "Ե",         "ո",
                                "Ո",      "ւ",    "Ւ",      "և",      "յ",         "Յ",
                                "ա",      "Ժ",    "ծ",      "ճ",      "ջ",         "ռ",
                                "օ",      "ֆ",    "։",      "՝",      "՞",         "՜",
                                "՛",      "՚",    "՟",      "֊",      "ՙ",         "ՠ",
                                "ֈ",     " ",    " ",      "  ",     "\n",        "\r\n",
                                "\t",     "\x01", "\x7F",   ".",      ":",         "`",
                                "'",      "~",    ",",      "?",      "«",         "»",
                                "…",      "—",    "\u00A0", "ye",     "Ye",        "ev",
                                "Yev",    "yev",  "vo",     "Vo",     "o",         "ow",
                                "OW",     "u",    "U",      "tch",    "havatchya", "matcheli",
                                "tchyan", "ts",   "tsh",    "dz",     "dzh",       "gh",
                                "kh",     "zh",   "sh",     "ch",     "Ch",        "c'",
                                "t'",     "p'",   "k'",     "č'",     "Č'",        "e'",
                                "y'",     "ye'",  "r'",     "ē",      "Ē",         "ë",
                                "ç",      "č",    "ġ",      "ž",      "š",         "ò",
                                "ǰ",      "ṙ",    "Ṙ",      "\uE14B", "J",         "j",
                                "E-",     "e<",   "o-",     "R-.",    "z<",        "c,",
                                "g.",     "r.",   "o!",     "a",      "b",         "Q",
                                "x",      "W",    "w",      "abc",    "Armenia",   "中文",
                                "😀",      "𐌰",    "é",      "ñ",      "ß",         "\xEF\xBB\xBF",
                                "%s",     "<p>",  "</a>",   "1234",   "ՌՈՒԲԵՆ",     "Ռուբեն",
                                "ԽԱՉ",    "Խ",    "Ռ"};
  if (oddOnes) {
    f.insert(f.end(), {"\u030C", "J\u030C", "e\u0301", "\u0301", "Z\u030C", "\u0327",
                       "\x80", "\xC3", "\xE2\x82", "\xF0\x9F", "\xFF", "\xED\xA0\x80", "\xC0\x80"});
  }
  return f;
}

std::string text(std::mt19937& rng, const std::vector<std::string>& pool, std::size_t pieces) {
  std::string t;
  for (std::size_t i = 0; i < pieces; ++i)
    t += pool[std::uniform_int_distribution<std::size_t>(0, pool.size() - 1)(rng)];
  return t;
}

TEST(FastPath, EveryPairEqualsTheRuleWalkWholeAndInPieces) {
  std::mt19937 rng(2026);
  const std::vector<std::string> plain = fragments(false), odd = fragments(true);
  test::underEveryTier([&](simd::Tier) {
    for (const Pair& pair : test::tablePairs()) {
      SCOPED_TRACE(std::string(pair.procedure));
      for (int round = 0; round < 160; ++round) {
        std::string input;
        if (isByteScheme(pair.from) && round % 2 == 1) {
          // Armenian as ArmSCII-8 holds it: words of capitals, marks before a sentence's end.
          input = convertBytes(Scheme::Unicode, Scheme::ArmSCII8,
                               text(rng, plain, std::uniform_int_distribution<std::size_t>(0, 60)(rng)));
        } else if (isByteScheme(pair.from)) {
          const int n = std::uniform_int_distribution<int>(0, 300)(rng);
          for (int i = 0; i < n; ++i)
            input += static_cast<char>(std::uniform_int_distribution<int>(0, 255)(rng));
        } else {
          // Mostly text the byte paths read to the end; one in four holds what they hand over.
          input = text(rng, round % 4 == 3 ? odd : plain,
                       std::uniform_int_distribution<std::size_t>(0, 60)(rng));
        }
        const Result expected = reference(pair, input);
        ASSERT_EQ(streamed(pair, input, rng, 0), expected) << input;
        ASSERT_EQ(streamed(pair, input, rng, round % 2 ? 3 : 40), expected) << input;
        std::size_t leftOut = 0;
        if (expected.errorAt == SIZE_MAX) {
          ASSERT_EQ(convertBytes(pair.from, pair.to, input, &leftOut), expected.bytes);
          ASSERT_EQ(leftOut, expected.leftOut);
        }
      }
    }
  });
}

// Long texts cross the blocks and pieces in which the byte paths work; a hand-over in the middle
// of one leaves the text before it converted once.
TEST(FastPath, LongTextsAndAHandOverInTheMiddle) {
  std::mt19937 rng(9985);
  const std::vector<std::string> plain = fragments(false);
  for (const Pair& pair : test::tablePairs()) {
    SCOPED_TRACE(std::string(pair.procedure));
    std::string input = text(rng, plain, 30000);
    if (isByteScheme(pair.from))
      for (char& c : input) c = static_cast<char>(c ^ 0x80);
    else if (pair.from != Scheme::Unicode)
      input.insert(input.size() / 2, "e\u0301");  // a mark: the rest goes through the units
    const Result expected = reference(pair, input);
    ASSERT_EQ(streamed(pair, input, rng, 0), expected);
    ASSERT_EQ(streamed(pair, input, rng, 70000), expected);
  }
}

// Each byte row reads only the window it is given: here a heap block of exactly the text's size,
// so that AddressSanitizer sees a read past its end (the kernels read whole blocks near it).
TEST(FastPath, EveryByteRowReadsOnlyItsWindow) {
  std::mt19937 rng(66);
  const std::vector<std::string> plain = fragments(false);
  test::underEveryTier([&](simd::Tier) {
    for (const app::DispatchRow& row : app::dispatchTable()) {
      if (row.bytes == nullptr) continue;
      SCOPED_TRACE(std::string(row.pair.procedure));
      for (int round = 0; round < 40; ++round) {
        std::string sample =
            text(rng, plain, std::uniform_int_distribution<std::size_t>(20, 400)(rng));
        if (isByteScheme(row.pair.from))
          for (char& c : sample) c = static_cast<char>(c | 0x80);
        const auto window = std::make_unique<unsigned char[]>(sample.size());
        std::memcpy(window.get(), sample.data(), sample.size());
        const auto out = std::make_unique<char[]>(sample.size() * engine::kMostBytesPerByte +
                                                  engine::kSlack);
        engine::Scratch scratch;
        const char* end =
            row.bytes(window.get(), sample.size(), 0, sample.size(), out.get(), scratch);
        EXPECT_LE(end - out.get(),
                  static_cast<std::ptrdiff_t>(sample.size() * engine::kMostBytesPerByte));
      }
    }
  });
}

// Text the memos cannot help: letters with diacritics and other scripts in random order, among
// the schemes' own letters and marks, decomposed here and there. The kernels read what a unit
// writes alone (other alphabets, CJK, modifier letters, punctuation of three bytes); the hashed
// memos stop learning where most neighbourhoods are new, then learn again; every pair gives what
// the walk over units gives, with its count of characters left out, whole and in pieces, under
// every tier.
TEST(FastPath, TextTheMemosCannotHelp) {
  std::mt19937 rng(4096);
  const std::vector<std::string> own = {"ch", "Ch", "ts'", "e", "o", "ow", "a'", "r'", "ṙ", "ē",
                                        "ǰ", "J\u030C", "' ", " ", "\n", ".", "Z\u030C", "e\u0301", "😀",
                                        "ʻ", "ʼ", "…", "«", "ǖ", "u\u0308\u0304", "\u2001"};
  const auto randomCharacter = [&]() -> std::u16string {
    const int kind = std::uniform_int_distribution<int>(0, 9)(rng);
    if (kind < 5) return std::u16string(1, static_cast<char16_t>(
                                               std::uniform_int_distribution<int>(0xC0, 0x24F)(rng)));
    if (kind < 6) return std::u16string(1, static_cast<char16_t>(
                                               std::uniform_int_distribution<int>(0x400, 0x4FF)(rng)));
    if (kind < 7) return std::u16string(1, static_cast<char16_t>(
                                               std::uniform_int_distribution<int>(0x4E00, 0x4FFF)(rng)));
    return test::u16(own[std::uniform_int_distribution<std::size_t>(0, own.size() - 1)(rng)]);
  };
  std::u16string units;
  while (units.size() < 150000) units += randomCharacter();
  const std::string input = test::u8(units);
  test::underEveryTier([&](simd::Tier) {
    for (const Pair& pair : test::tablePairs()) {
      if (pair.from == Scheme::Unicode || isByteScheme(pair.from)) continue;
      SCOPED_TRACE(std::string(pair.procedure));
      const Result expected = reference(pair, input);
      ASSERT_EQ(streamed(pair, input, rng, 0), expected);
      ASSERT_EQ(streamed(pair, input, rng, 3000), expected);
    }
  });
}

// Runs of ASCII of every length about the kernels' blocks (64 and 128 bytes), between Armenian
// words and signs: a block may hold nothing but ASCII, a character a byte.
TEST(FastPath, AsciiRunsAsLongAsABlock) {
  std::mt19937 rng(128);
  std::vector<std::string> inputs;
  for (const int length : {31, 32, 33, 62, 63, 64, 65, 66, 126, 127, 128, 129, 130, 191, 192, 193,
                           255, 256, 257, 300}) {
    for (const char* fill : {"-", "\x0E", "ab ", "<p>%s</p>"}) {
      std::string run;
      while (run.size() < static_cast<std::size_t>(length)) run += fill;
      run.resize(static_cast<std::size_t>(length));
      inputs.push_back("Երևան " + run + "ու" + run + "։\n" + run);
    }
  }
  test::underEveryTier([&](simd::Tier) {
    for (const Pair& pair : test::tablePairs()) {
      if (isByteScheme(pair.from) || (pair.from != Scheme::Unicode && pair.to != Scheme::Unicode))
        continue;
      SCOPED_TRACE(std::string(pair.procedure));
      for (const std::string& input : inputs) {
        const Result expected = reference(pair, input);
        ASSERT_EQ(streamed(pair, input, rng, 0), expected) << input;
        ASSERT_EQ(streamed(pair, input, rng, 100), expected) << input;
      }
    }
  });
}

// The rows that judge a whole word copy long runs of what writes itself (other scripts, letters
// the scheme does not use) and walk the rest with the reach around it. Runs of every length
// about the shortest copied one, between the schemes' own spellings and the signs a pending mark
// waits for, in texts that end in such a run or in a pending mark, give what the walk gives,
// whole and in pieces, under every tier.
TEST(FastPath, WordRowsCopyWhatWritesItself) {
  std::mt19937 rng(2022);
  const std::vector<std::string> own = {
      "tsʻ", "Tsʻ", "chʻ", "ev",  "Ev", "evs", "evetʻ", "U",   "u",      "UR",     "dzh", "tsh",
      "ʹ",   "ṛ",   "Ṛ",   "ō",   "ě",  "Ē",   "t'",    "t‘",  "t’",     "“",      "”",   "ʼ",
      ". ",  ".",   "\n", "\r\n", " ", "Երևան", "ԵՐԵՎԱՆ", "ո՞ւր", "՜", "՞", "։",    "ﬓ",
      "«",   "»",   "զհ",  "ագեվազ", "Ո", "ու",  "ՈՒ",    ":",   "?",      "!",      "KH",  "e\u0301"};
  const std::vector<std::string> itself = {"ж", "Щ", "中", "é", "ß", "—", "😀", "ñ", "ŋ",
                                           "x", "q", "7", " ", ",", "\u00A0"};
  std::vector<std::string> inputs;
  for (int round = 0; round < 60; ++round) {
    std::string input;
    const int pieces = std::uniform_int_distribution<int>(1, 40)(rng);
    for (int i = 0; i < pieces; ++i) {
      const int owned = std::uniform_int_distribution<int>(0, 3)(rng);
      for (int k = 0; k < owned; ++k)
        input += own[std::uniform_int_distribution<std::size_t>(0, own.size() - 1)(rng)];
      const int run = std::uniform_int_distribution<int>(0, 40)(rng);
      for (int k = 0; k < run; ++k)
        input += itself[std::uniform_int_distribution<std::size_t>(0, itself.size() - 1)(rng)];
    }
    if (round % 3 == 0) input += "՞";
    inputs.push_back(input);
  }
  test::underEveryTier([&](simd::Tier) {
    for (const app::DispatchRow& row : app::dispatchTable()) {
      if (row.bytes == nullptr || row.reach.ahead != engine::kWordReach.ahead) continue;
      SCOPED_TRACE(std::string(row.pair.procedure));
      for (const std::string& input : inputs) {
        const Result expected = reference(row.pair, input);
        ASSERT_EQ(streamed(row.pair, input, rng, 0), expected) << input;
        ASSERT_EQ(streamed(row.pair, input, rng, 7), expected) << input;
        ASSERT_EQ(streamed(row.pair, input, rng, 200), expected) << input;
      }
    }
  });
}

// One stray sequence anywhere in a long text of what the wide kernels read (cutting a character
// where it falls): ill-formed bytes and overlong leads are errors, a combining mark in Latin text
// goes to the walk over units, wherever the 64-byte blocks put them.
TEST(FastPath, OneStrayAnywhereInALongText) {
  std::string armenian, latin;
  for (int i = 0; i < 12; ++i) {
    armenian += "Երևան ուղի «Ա» ";
    latin += "Erewan ōłi č ǰ ";
  }
  const std::string strays[] = {"\xC0\x80", "\xC1\xBF", "\x80", "\xC2", "\xDF",
                                "\xE0\xA0", "\xF0\x90\x80", "\xFF", "\u0301", "\u0531"};
  std::mt19937 rng(1);
  for (const auto& [from, to] : {std::pair{Scheme::Unicode, Scheme::ISO9985},
                                 std::pair{Scheme::Unicode, Scheme::ArmSCII8},
                                 std::pair{Scheme::ISO9985, Scheme::Unicode},
                                 std::pair{Scheme::HubschmannMeillet, Scheme::ArmSCII8}}) {
    const Pair& pair = *findPair(from, to);
    SCOPED_TRACE(std::string(pair.procedure));
    const std::string& base = from == Scheme::Unicode ? armenian : latin;
    for (const std::string& stray : strays)
      for (std::size_t at = 0; at < 140; ++at) {
        const std::string input = base.substr(0, at) + stray + base.substr(at);
        const Result expected = reference(pair, input);
        ASSERT_EQ(streamed(pair, input, rng, 0), expected) << at;
        ASSERT_EQ(streamed(pair, input, rng, 100), expected) << at;
      }
  }
}

// The wide kernel romanises a context letter from a table keyed by the classes of its two
// neighbours on either side. Every character of one and two bytes stands in each of those four
// places beside each context letter, with the other three places drawn from units of every class,
// from all such characters and now and then a longer one: any unit that the rules treat apart from
// its class gives a different romanisation here.
TEST(FastPath, EveryNeighbourOfEveryContextLetter) {
  std::mt19937 rng(2049);
  const char16_t letters[] = {0x0535, 0x0565, 0x0548, 0x0578, 0x0552, 0x0582, 0x0587};
  const char16_t samples[] = {u' ', u'\r', u'\n', 0x0582, 0x0552, 0x0561, u'b', 0x0565, 0x0578};
  // Characters of three and four bytes are copied and of no class the rules name.
  const std::u16string longer[] = {u"\u2014", u"\uFEFF", u"\uE14B", u"\u0800", u"😀"};
  const auto other = [&]() -> std::u16string {
    const auto k = std::uniform_int_distribution<std::size_t>(0, 2 * std::size(samples))(rng);
    if (k < std::size(samples)) return std::u16string(1, samples[k]);
    if (k == std::size(samples)) return longer[k % std::size(longer)];
    return std::u16string(1,
                          static_cast<char16_t>(std::uniform_int_distribution<int>(0, 0x7FF)(rng)));
  };
  std::u16string units;
  for (int u = 0; u < 0x800; ++u)
    for (int place = 0; place < 4; ++place)
      for (const char16_t letter : letters) {
        std::u16string five[5] = {other(), other(), std::u16string(1, letter), other(), other()};
        five[place < 2 ? place : place + 1] = std::u16string(1, static_cast<char16_t>(u));
        for (const std::u16string& one : five) units += one;
      }
  const std::string input = test::u8(units);
  test::underEveryTier([&](simd::Tier) {
  for (const Pair& pair : test::tablePairs()) {
    if (pair.from != Scheme::Unicode || pair.to == Scheme::ArmSCII8) continue;
    SCOPED_TRACE(std::string(pair.procedure));
    const Result expected = reference(pair, input);
    ASSERT_EQ(streamed(pair, input, rng, 0), expected);
    ASSERT_EQ(streamed(pair, input, rng, 5000), expected);
  }
  });
}

// The reverses read 64-byte blocks in the wide kernel, taking what a character writes among its
// neighbours from memos that the walk fills as it meets new neighbourhoods: what one text teaches
// them serves the next. Each text goes through twice with the kernel (the second time from what
// the first taught) and once without it, whole and in pieces. Among the Latin: letters with
// diacritics of two and three bytes, the private-use capital JHEH, capital J with a combining
// caron, digraphs whose rules look two or five units away, now and then a character of four
// bytes or a combining mark (which hands the rest to the walk over units).
TEST(FastPath, ReversesFromWhatTheMemosKept) {
  std::mt19937 rng(40);
  std::vector<std::string> pool = fragments(false);
  pool.insert(
      pool.end(),
      {"ǰ",  "J̌",  "ṙ",       "Ṙ",   "ṛ",   "Ṛ",   "ł",         "Ł",        "ō",      "Ō",   "ě",
       "Ě",  "ē",  "J\u030C", "ts'", "ch'", "dzh", "havatchya", "matcheli", "tchyan", "Yev", "ew",
       "Ew", "E-", "E<",      "R-.", "O-",  "o-",  "r-",        "C<'",      "kh",     "zh",  "sh",
       "gh", "'",  "''",      "e'",  "y'",  "\n",  " ",         "  "});
  const std::vector<std::string> rare = {"😀", "e\u0301", "\u030C", "\xEF\xBB\xBF"};
  for (const Pair& pair : test::tablePairs()) {
    if (pair.from == Scheme::Unicode || isByteScheme(pair.from)) continue;
    SCOPED_TRACE(std::string(pair.procedure));
    for (int round = 0; round < 6; ++round) {
      std::string input;
      for (int i = 0; i < 1500; ++i) {
        const bool odd = std::uniform_int_distribution<int>(0, 400)(rng) == 0;
        const auto& from = odd ? rare : pool;
        input += from[std::uniform_int_distribution<std::size_t>(0, from.size() - 1)(rng)];
      }
      const Result expected = reference(pair, input);
      // Twice under each tier: the second time from what the memos kept the first.
      test::underEveryTier([&](simd::Tier) {
        for (int time = 0; time < 2; ++time) {
          ASSERT_EQ(streamed(pair, input, rng, 0), expected);
          ASSERT_EQ(streamed(pair, input, rng, 700), expected);
        }
      });
    }
  }
}

// The memos of the reverses key what a character wrote by the bytes around it, so the cursor that
// learns it may answer only with units those bytes hold whole; anything else is a read farther,
// and the result is not kept. `-2` below stands for such a read.
TEST(FastPath, BytesAroundACharacterGiveOnlyWholeUnits) {
  struct Case {
    std::string bytes;  // two before the character, then it and what follows: five in all
    int unit, before1, before2, after1, after2;
  };
  const Case cases[] = {
      {"abcde", 'c', 'b', 'a', 'd', 'e'},
      {"\xC3\xA9xyz", 'x', 0xE9, -2, 'y', 'z'},                // é before: its lead in view
      {"\xA9" "bx\xC3\xA9", 'x', 'b', -2, 0xE9, -2},           // a last byte without its lead
      {"abxy\xC3", 'x', 'b', 'a', 'y', -2},                     // a lead cut by the end
      {"ab\xE1\xB9\x9B", 0x1E5B, 'b', 'a', -2, -2},             // the character is three bytes
      {"\xC3\xA9\xC3\xA9z", 0xE9, 0xE9, -2, 'z', -2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    ASSERT_EQ(c.bytes.size(), 5u);
    bool farther = false;
    const reverse::BytesCursor<2, 3> at(reinterpret_cast<const unsigned char*>(c.bytes.data()),
                                         &farther);
    EXPECT_EQ(at.unit(), c.unit);
    const auto unit = [](int want) { return want < 0 ? engine::kNoUnit : want; };
    EXPECT_EQ(at.before(1), unit(c.before1));
    EXPECT_EQ(at.before(2), unit(c.before2));
    EXPECT_EQ(at.after(1), unit(c.after1));
    EXPECT_EQ(at.after(2), unit(c.after2));
    // Each read beyond the bytes is noted.
    farther = false;
    at.after(3);
    EXPECT_TRUE(farther);
    farther = false;
    at.before(1);
    EXPECT_EQ(farther, c.before1 < 0);
    farther = false;
    at.after(2);
    EXPECT_EQ(farther, c.after2 < 0);
  }
  // A character of four bytes is two units, its high surrogate first.
  const std::string wide = "abcdef" "x" "\xF0\x9F\x98\x80" "yzabc";
  bool farther = false;
  const reverse::BytesCursor<6, 10> at(reinterpret_cast<const unsigned char*>(wide.data()),
                                       &farther);
  EXPECT_EQ(at.after(1), 0xD83D);
  EXPECT_EQ(at.after(2), 0xDE00);
  EXPECT_EQ(at.after(3), 'y');
  EXPECT_EQ(at.before(6), 'a');
  EXPECT_FALSE(farther);
  at.before(7);
  EXPECT_TRUE(farther);
}

// ArmSCII-8 <-> UTF-8 run through the wide kernels where the processor has them, and through the
// portable loops where it has not: both give what the rule walk gives. The texts are long runs
// of what the kernels read (Armenian, ASCII, guillemets), with now and then something they give
// back: a byte whose row is empty or is not one byte, a two-byte character from another block
// (one whose last byte is that of an Armenian letter), NUL, three- and four-byte characters (at
// the edges of the ranges that are errors), and ill-formed or cut sequences; pieces cut the
// blocks anywhere.
TEST(FastPath, EncodingsWithAndWithoutTheWideKernels) {
  std::mt19937 rng(8);
  // Characters with no code (other alphabets, CJK, punctuation of three bytes) and U+2026 are
  // common too: the kernel reads them, and counts those left out.
  const std::vector<std::string> common = {"Երևան ", "ԵՒ", "ուղի", "Խաչատրյան\n", "և", "։",
                                           "«Ա»", "ab, ", "12 ", "\u00A0", "՝", "զ", "Ֆ",
                                           "…", "中文 ", "Привет ", "\u2014", "é"};
  const std::vector<std::string> rare = {"`", std::string(1, '\0'), "\u03B1", "\u052F",
                                         "\u05D0", "😀", "\xC0\x80", "\x80", "\xC2",
                                         "\xEF\xBB\xBF", ".", "~", ":", "\u0800", "\uD7FF",
                                         "\uE000", "\uFFFD", "\xE0\x9F\x80", "\xED\xA0\x80",
                                         "\xE2\x80", "\xF4\x8F\xBF\xBF"};
  const Pair& toBytes = *findPair(Scheme::Unicode, Scheme::ArmSCII8);
  const Pair& fromBytes = *findPair(Scheme::ArmSCII8, Scheme::Unicode);
  test::underEveryTier([&](simd::Tier) {
    for (int round = 0; round < 200; ++round) {
      std::string input = round % 5 == 0 ? "\xEF\xBB\xBF" : "";
      const int n = std::uniform_int_distribution<int>(0, 400)(rng);
      for (int i = 0; i < n; ++i) {
        const bool odd = std::uniform_int_distribution<int>(0, 60)(rng) == 0;
        const auto& pool = odd ? rare : common;
        input += pool[std::uniform_int_distribution<std::size_t>(0, pool.size() - 1)(rng)];
      }
      const Result expected = reference(toBytes, input);
      ASSERT_EQ(streamed(toBytes, input, rng, 0), expected) << input;
      ASSERT_EQ(streamed(toBytes, input, rng, 150), expected) << input;
      std::size_t leftOut = 0;
      if (expected.errorAt == SIZE_MAX) {
        ASSERT_EQ(convertBytes(toBytes.from, toBytes.to, input, &leftOut), expected.bytes);
        ASSERT_EQ(leftOut, expected.leftOut);
        // The ArmSCII-8 written, read back, with a stray byte now and then.
        std::string bytes = expected.bytes;
        if (round % 3 == 0 && !bytes.empty())
          bytes[std::uniform_int_distribution<std::size_t>(0, bytes.size() - 1)(rng)] =
              static_cast<char>(std::uniform_int_distribution<int>(0x80, 0xFF)(rng));
        const Result back = reference(fromBytes, bytes);
        ASSERT_EQ(streamed(fromBytes, bytes, rng, 0), back);
        ASSERT_EQ(streamed(fromBytes, bytes, rng, 150), back);
        ASSERT_EQ(convertBytes(fromBytes.from, fromBytes.to, bytes), back.bytes);
      }
    }
  });
}

// The reverses' portable loop takes eight ASCII units among ASCII neighbours at a time and each
// other character alone, and the check of Latin text reads its letters with diacritics (leads up
// to 0xcb) sixteen bytes at a time. Runs of ASCII of every length from 0 to 19 stand between
// other characters (letters with diacritics, a sign of three bytes, a combining mark, letters a
// scheme does not read), so that each falls at every place of those eight and sixteen: a key cut
// from a byte beyond ASCII, a stop a character late or a mark taken for stable text gives another
// output than the rule walk.
TEST(FastPath, ReverseRunsOfEveryLengthBetweenOtherCharacters) {
  const std::string ascii = "Tch'ev yev ts'kh ou, Je p'u t'ik Dzor: vo ye'r oghj. ";
  const std::string others[] = {"ē", "ṙ", "«", "č", "e\u0301", "ǰ", "Ə", "ç", "ġ", "\u02BF",
                                "…", "Ō", "ł", "\u0300"};
  std::mt19937 rng(7);
  test::underEveryTier([&](simd::Tier) {
    for (const Pair& pair : test::tablePairs()) {
      if (pair.from == Scheme::Unicode || isByteScheme(pair.from)) continue;
      if (pair.to != Scheme::Unicode && pair.to != Scheme::ArmSCII8) continue;
      SCOPED_TRACE(std::string(pair.procedure));
      for (std::size_t run = 0; run < 20; ++run) {
        std::string input;
        for (std::size_t k = 0; input.size() < 500; ++k) {
          for (std::size_t i = 0; i < run; ++i) input += ascii[(k * 11 + i) % ascii.size()];
          input += others[k % std::size(others)];
        }
        const Result expected = reference(pair, input);
        ASSERT_EQ(streamed(pair, input, rng, 0), expected) << run;
        ASSERT_EQ(streamed(pair, input, rng, 70), expected) << run;
      }
    }
  });
}

// A run of other-script characters that the romanisation's walk copies at once may end past
// where the walk was to stop (the last one starts before it); the walk must then stop there, and
// not write the next character too, which the next call writes. Texts of every length of ASCII
// before a character of four bytes (the kernels leave its block to the walk) and a run of
// three-byte characters, whole and in pieces, under every tier.
TEST(FastPath, OtherScriptRunsPastTheWalksStop) {
  std::mt19937 rng(64);
  test::underEveryTier([&](simd::Tier) {
    for (const Pair& pair : test::tablePairs()) {
      if (pair.from != Scheme::Unicode || pair.to == Scheme::ArmSCII8) continue;
      SCOPED_TRACE(std::string(pair.procedure));
      for (std::size_t ascii = 0; ascii < 70; ++ascii) {
        for (const char* other : {"\uFFFD", "中"}) {
          std::string input(ascii, 'a');
          input += "😀";
          for (int k = 0; k < 28; ++k) input += other;
          const Result expected = reference(pair, input);
          ASSERT_EQ(streamed(pair, input, rng, 0), expected) << ascii;
          ASSERT_EQ(streamed(pair, input, rng, 40), expected) << ascii;
        }
      }
    }
  });
}

}  // namespace
}  // namespace hyconv
