// Normalization of Latin sources: exactly NFC wherever real text goes, cut into short pieces where
// a run of combining marks goes on and on, and cut at the same places whole and streamed.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utf8proc.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "unicode/nfc.hpp"
#include "engine/stream.hpp"
#include "hyconv/hyconv.hpp"
#include "support.hpp"

extern char** environ;

namespace hyconv {
namespace {

// The library's NFC of a whole text, with no cut: the reference.
std::u16string unboundedNfc(std::u16string_view text) {
  const std::string utf8 = test::u8(text);
  utf8proc_uint8_t* result = nullptr;
  const utf8proc_ssize_t n =
      utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(utf8.data()),
                   static_cast<utf8proc_ssize_t>(utf8.size()), &result,
                   static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE));
  EXPECT_GE(n, 0);
  const std::string nfc(reinterpret_cast<const char*>(result), n < 0 ? 0 : std::size_t(n));
  std::free(result);
  return test::u16(nfc);
}

// The most non-starters in a row in the decomposed form of a text.
int longestRunOfNonStarters(std::u16string_view text) {
  const std::string utf8 = test::u8(text);
  utf8proc_uint8_t* nfd = utf8proc_NFD(reinterpret_cast<const utf8proc_uint8_t*>(utf8.c_str()));
  int run = 0, longest = 0;
  utf8proc_int32_t cp = 0;
  for (const utf8proc_uint8_t* p = nfd; *p != 0;) {
    p += utf8proc_iterate(p, -1, &cp);
    run = utf8proc_get_property(cp)->combining_class != 0 ? run + 1 : 0;
    longest = std::max(longest, run);
  }
  std::free(nfd);
  return longest;
}

std::u16string whole(std::u16string_view text) {
  engine::UnitBuffer out;
  unicode::appendNfc(text, out);
  return out.take();
}

// The streaming walk with nothing but normalization in it: every unit is copied.
void copyUnits(const engine::Input& in, std::ptrdiff_t begin, std::ptrdiff_t end,
               engine::UnitBuffer& out) {
  for (std::ptrdiff_t p = begin; p < end; ++p) out.AppendUnit(static_cast<char16_t>(in.inside(p)));
}

// The text fed in pieces of `piece` units; `mostHeld` is the most units the streamer held.
std::u16string streamed(std::u16string_view text, std::size_t piece,
                        std::size_t* mostHeld = nullptr) {
  engine::Streamer streamer(copyUnits, true);
  engine::UnitBuffer out;
  for (std::size_t at = 0; at < text.size(); at += piece) {
    streamer.feed(text.substr(at, piece), out);
    if (mostHeld != nullptr) *mostHeld = std::max(*mostHeld, streamer.held());
  }
  streamer.finish(out);
  return out.take();
}

// The text converted from ISO 9985 by the byte stream, `piece` bytes at a time: the straight
// road over bytes reads the stable text ahead, then hands over to the walk over units.
std::string bytesStreamed(const std::string& utf8, std::size_t piece) {
  ByteStreamConverter stream(Scheme::ISO9985, Scheme::Unicode);
  std::string out;
  for (std::size_t at = 0; at < utf8.size(); at += piece)
    stream.feed(std::string_view(utf8).substr(at, piece), out);
  stream.finish(out);
  return out;
}

std::u16string times(std::u16string_view units, int n) {
  std::u16string out;
  for (int i = 0; i < n; ++i) out += units;
  return out;
}

// Marks of two classes in turn, `n` of them, the acute first: NFC sorts them, all of the lower
// class first, so where a cut falls shows in the result.
const std::u16string kAcute = u"\u0301";       // class 230
const std::u16string kGraveBelow = u"\u0316";  // class 220
std::u16string alternating(int n) {
  std::u16string out;
  for (int i = 0; i < n; ++i) out += i % 2 == 0 ? kAcute : kGraveBelow;
  return out;
}

// Each row is a text written as the pieces it must be cut into: each piece is normalized on its
// own, by the library. A row of one piece is the text's NFC, no cut at all.
TEST(Nfc, CutsBeforeTheThirtyFirstNonStarterWholeAndStreamed) {
  struct Row {
    const char* what;
    std::vector<std::u16string> pieces;
  };
  const std::u16string musical = u"\U0001D16D\U0001D165";  // classes 226 and 216
  std::vector<Row> rows = {
      {"thirty marks of two classes are sorted as one run", {u"a" + alternating(30)}},
      {"the thirty-first goes on its own", {u"a" + alternating(30), kGraveBelow}},
      {"one class, thirty-five marks", {u"a" + times(kAcute, 30), times(kAcute, 5)}},
      {"a precomposed letter's own mark counts", {u"\u00E9" + alternating(29), kGraveBelow}},
      {"a character that decomposes to two marks counts two",
       {u"a" + times(u"\u0F73", 15), u"\u0F73"}},
      {"two marks after twenty-nine do not fit",
       {u"a" + alternating(29), u"\u0344" + kGraveBelow}},
      {"marks beyond the BMP", {u"x" + times(musical, 15), u"\U0001D165"}},
      {"a letter between runs starts the count again",
       {u"a" + alternating(30) + u"e" + alternating(30)}},
      {"Hangul vowels after a syllable join nothing and stay as they are",
       {u"\u1100\u1161\u11A8" + times(u"\u1161", 40)}},
      {"a trailing consonant joins a syllable written whole or in jamo",
       {u"\uAC00\u11A8\u1100\u1161\u11A8\u11A8"}},
      {"starters join through a composite", {u"\u0CC6\u0CC2\u0CD5\u0DD9\u0DCF\u0DCA"}},
      {"a singleton's letter takes the marks after it", {u"a\u0301\u212B\u0301\u212B"}},
  };
  // A long run: cut every thirty.
  Row longRun{"a hundred marks, in pieces of thirty", {u"a" + alternating(30)}};
  for (int i = 0; i < 2; ++i) longRun.pieces.push_back(alternating(30));
  longRun.pieces.push_back(alternating(10));
  rows.push_back(longRun);

  for (const Row& r : rows) {
    std::u16string text, expected;
    for (const std::u16string& p : r.pieces) {
      text += p;
      expected += unboundedNfc(p);
    }
    if (r.pieces.size() == 1) {
      ASSERT_LE(longestRunOfNonStarters(text), 30) << r.what;
    }
    EXPECT_EQ(test::show(whole(text)), test::show(expected)) << r.what;
    for (const std::size_t piece : {1, 2, 3, 7, 31})
      EXPECT_EQ(test::show(streamed(text, piece)), test::show(expected))
          << r.what << ", pieces of " << piece;
    // The same cuts where the byte stream takes over from its straight road.
    const std::u16string converted = u"Hayastan, Erewan, Gyowmri, Vanajor: " + text;
    const std::string wholeBytes =
        test::u8(convert(Scheme::ISO9985, Scheme::Unicode, converted));
    for (const std::size_t piece : {1, 3, 64})
      EXPECT_EQ(bytesStreamed(test::u8(converted), piece), wholeBytes)
          << r.what << ", bytes in pieces of " << piece;
  }
}

// A lone surrogate has no NFC form: it stays, and the marks after it are normalized on their own.
// Every letter and mark of the scripts that combine most (Latin, Greek, Cyrillic, Armenian, kana
// with their sound marks) and a sample of the rest of the BMP: where the table of pairs answers,
// it answers as the library's NFC of the two; and it answers for the letters of U+00C0-U+024F
// typed decomposed with one mark.
TEST(Nfc, LetterAndMarkComposeAsTheLibrary) {
  std::vector<char32_t> letters, marks;
  for (char32_t cp = 0x20; cp < 0x600; ++cp) letters.push_back(cp);
  for (char32_t cp = 0x3040; cp < 0x3100; ++cp) letters.push_back(cp);
  for (char32_t cp = 0x1E00; cp < 0x2000; ++cp) letters.push_back(cp);
  for (char32_t cp = 0x600; cp < 0x10000; cp += 97) letters.push_back(cp);
  for (char32_t cp = 0x300; cp < 0x370; ++cp) marks.push_back(cp);
  for (char32_t cp : {0x483, 0x591, 0x5B0, 0x93C, 0x3099, 0x309A, 0x20D0, 0x1DC0, 0xFE20})
    marks.push_back(cp);
  int answered = 0;
  for (const char32_t letter : letters) {
    if (letter >= 0xD800 && letter <= 0xDFFF) continue;
    for (const char32_t mark : marks) {
      char32_t composite = 0xFFFFFFFF;
      if (!unicode::composeLetterAndMark(letter, mark, composite)) continue;
      ++answered;
      const std::u16string pair{static_cast<char16_t>(letter), static_cast<char16_t>(mark)};
      const std::u16string expected = unboundedNfc(pair);
      const std::u16string got =
          composite != 0 ? std::u16string(1, static_cast<char16_t>(composite)) : pair;
      ASSERT_EQ(test::u8(got), test::u8(expected))
          << std::hex << "U+" << std::uint32_t(letter) << " U+" << std::uint32_t(mark);
    }
  }
  EXPECT_GT(answered, 10000);
  for (char32_t cp = 0xC0; cp < 0x250; ++cp) {
    utf8proc_uint8_t* d = utf8proc_NFD(reinterpret_cast<const utf8proc_uint8_t*>(
        test::u8(std::u16string(1, static_cast<char16_t>(cp))).c_str()));
    const std::u16string decomposed = test::u16(reinterpret_cast<const char*>(d));
    std::free(d);
    if (decomposed.size() != 2) continue;
    char32_t composite = 0;
    EXPECT_TRUE(unicode::composeLetterAndMark(decomposed[0], decomposed[1], composite))
        << std::uint32_t(cp);
    EXPECT_EQ(std::uint32_t(composite), std::uint32_t(cp));
  }
}

TEST(Nfc, LoneSurrogatesStayAsTheyStand) {
  const struct {
    std::u16string in, out;
  } rows[] = {
      {u"a\u0301\xD800\u0301\u0316", u"\u00E1\xD800\u0316\u0301"},
      {u"\xDC00\u0316\u0301e\u0301", u"\xDC00\u0316\u0301\u00E9"},
      {u"e\xD800", u"e\xD800"},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(test::show(whole(r.in)), test::show(r.out));
    for (const std::size_t piece : {1, 2, 5})
      EXPECT_EQ(test::show(streamed(r.in, piece)), test::show(r.out)) << "pieces of " << piece;
  }
}

// Random text from characters that combine, reorder, join each other or decompose: streamed
// equals whole whatever the pieces, and equals the library's NFC wherever no run of non-starters
// is longer than thirty.
TEST(Nfc, RandomTextMatchesTheLibraryAndStreamsAlike) {
  const std::vector<std::u16string> marks = {
      u"\u0301", u"\u0316", u"\u030C", u"\u0345", u"\u0313", u"\u0344", u"\u0F71", u"\u0F72",
      u"\u0F73", u"\u0DCA", u"\U0001D165", u"\U0001D16D"};
  const std::vector<std::u16string> others = {
      u"a", u"e", u"Z", u" ", u"\u00E9", u"\u1F82", u"\u1100", u"\u1161", u"\u11A8", u"\uAC00",
      u"\uAC01", u"\u0CC6", u"\u0CC2", u"\u0CD5", u"\u0CCA", u"\u0B47", u"\u0B3E", u"\u0DD9",
      u"\u0DCF", u"\u212B", u"\uF900", u"\u0958", u"\u093C", u"\U0001D158", u"\U0001D15E",
      u"\U00011131", u"\U00011127"};
  std::mt19937 rng(20261216);
  const auto pick = [&](const std::vector<std::u16string>& from) {
    return from[std::uniform_int_distribution<std::size_t>(0, from.size() - 1)(rng)];
  };
  int compared = 0;
  for (int round = 0; round < 3000; ++round) {
    std::u16string text;
    // Every fourth text mostly marks, so that runs longer than thirty come up.
    const int percentMarks = round % 4 == 0 ? 95 : 40;
    const int n = std::uniform_int_distribution<int>(0, round % 4 == 0 ? 120 : 30)(rng);
    for (int i = 0; i < n; ++i)
      text += std::uniform_int_distribution<int>(0, 99)(rng) < percentMarks ? pick(marks)
                                                                             : pick(others);
    const std::u16string w = whole(text);
    if (longestRunOfNonStarters(text) <= 30) {
      ASSERT_EQ(test::show(w), test::show(unboundedNfc(text))) << test::show(text);
      ++compared;
    }
    const std::size_t piece = std::uniform_int_distribution<std::size_t>(1, 13)(rng);
    ASSERT_EQ(test::show(streamed(text, piece)), test::show(w))
        << test::show(text) << ", pieces of " << piece;
  }
  EXPECT_GT(compared, 1000);
}

// However long a run goes on without a stable character, the streamer holds no more than a piece
// and the stretch since the last cut; and streamed still equals whole.
TEST(Nfc, StreamingHoldsLittleOnLongRuns) {
  const struct {
    const char* what;
    std::u16string head, unit;
  } rows[] = {
      {"one mark", u"a", kAcute},
      {"marks of two classes", u"a", kAcute + kGraveBelow},
      {"a character that decomposes to two marks", u"a", u"\u0F73"},
      {"marks beyond the BMP", u"\U0001D158", u"\U0001D165"},
      {"Hangul vowels", u"\u1100", u"\u1161"},
      {"Hangul trailing consonants", u"\uAC00", u"\u11A8"},
      {"Hangul syllables in jamo", u"", u"\u1100\u1161\u11A8"},
      {"a vowel sign that joins the sign before", u"\u0B47", u"\u0B3E"},
      {"singletons", u"a", u"\u212B\uF900"},
  };
  constexpr std::size_t kPiece = 4096;
  for (const auto& r : rows) {
    const std::u16string text = r.head + times(r.unit, 200000 / static_cast<int>(r.unit.size()));
    std::size_t mostHeld = 0;
    const std::u16string out = streamed(text, kPiece, &mostHeld);
    EXPECT_LE(mostHeld, kPiece + 100) << r.what;
    EXPECT_EQ(out, whole(text)) << r.what;
  }
}

// The command reads a long run of marks in flat memory, and in time that a normalization whose
// time grows with the square of the run would exceed many times over (the test's time limit is
// set in CMakeLists.txt). This process stays small: the child's peak counts it too.
TEST(Nfc, CommandReadsALongRunOfMarksInFlatMemory) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's own memory hides the figure";
#endif
  if (std::string_view(HYCONV_CLI).empty()) GTEST_SKIP() << "the command is not built";
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("hyconv-nfc-" + std::to_string(getpid()));
  fs::create_directories(dir);
  const fs::path in = dir / "in.txt", out = dir / "out.txt", err = dir / "err.txt";
  // "a" and four million marks of two classes, eight megabytes.
  constexpr std::size_t kPairs = 2000000;
  {
    std::ofstream file(in, std::ios::binary);
    file << "a";
    const std::string block = test::u8(times(kAcute + kGraveBelow, 1000));
    for (std::size_t i = 0; i < kPairs / 1000; ++i) file << block;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::string program = HYCONV_CLI, f = "-f", from = "iso9985", t = "-t", to = "unicode";
  char* argv[] = {program.data(), f.data(), from.data(), t.data(), to.data(), nullptr};
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv, environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  rusage usage{};
  ASSERT_EQ(wait4(pid, &status, 0, &usage), pid);

  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_LT(usage.ru_maxrss, 16 * 1024) << "peak RSS in KiB";
  // Everything came out: "a" and its acute became one character, and the first thirty marks
  // were sorted among themselves.
  EXPECT_EQ(fs::file_size(out), fs::file_size(in) - 1);
  const std::string head = test::u8(u"\u00E1" + times(kGraveBelow, 15) + times(kAcute, 14));
  std::string got(head.size(), '\0');
  std::ifstream(out, std::ios::binary).read(got.data(), static_cast<std::streamsize>(got.size()));
  EXPECT_EQ(got, head);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace hyconv
