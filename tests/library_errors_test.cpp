// Errors that do no damage: a converter is sound after any error, can start a new text at any
// time, survives a move; sizes never wrap; memory stays near input plus output.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <limits>

#include "engine/engine.hpp"
#include "hyconv/hyconv.hpp"
#include "support.hpp"

namespace hyconv {
namespace {

std::string fed(ByteStreamConverter& c, std::initializer_list<std::string_view> pieces) {
  std::string out;
  for (std::string_view p : pieces) c.feed(p, out);
  c.finish(out);
  return out;
}

TEST(ByteStreamConverter, IsReadyForANewTextAfterAnError) {
  struct Row {
    std::vector<std::string_view> bad;  // pieces, the last one failing (in feed or finish)
    std::size_t offset;
  };
  const Row rows[] = {
      {{"abc\xE0"}, 3},               // cut at the end: finish fails
      {{"abc\xE0", "A"}, 3},          // the next piece does not continue it
      {{"ab", "\xFF"}, 2},            // a byte that starts nothing
      {{"\xEF\xBB\xBF", "a\x80"}, 4}, // offsets count the byte order mark
  };
  for (const Row& r : rows) {
    ByteStreamConverter c(Scheme::Unicode, Scheme::ISO9985);
    std::string out;
    try {
      for (std::string_view p : r.bad) c.feed(p, out);
      c.finish(out);
      ADD_FAILURE() << "no error";
    } catch (const InvalidUtf8& e) {
      EXPECT_EQ(e.offset(), r.offset);
    }
    // Fed again, over and over: each text converts as in a new converter, offsets from its start.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(fed(c, {"Եր", "ևան"}), "Erewan");
    try {
      fed(c, {"A", "\xC0"});
      ADD_FAILURE() << "no error";
    } catch (const InvalidUtf8& e) {
      EXPECT_EQ(e.offset(), 1u);
    }
  }
}

TEST(StreamConverter, NextTextStartsClean) {
  // The held tail of a text never leaks into the next one, after finish or reset.
  StreamConverter c(Scheme::Unicode, Scheme::ISO9985);
  std::u16string out;
  c.feed(u"Երևանով", out);
  c.reset();
  out.clear();
  c.feed(u"abc", out);
  c.finish(out);
  EXPECT_EQ(out, u"abc");
}

TEST(ByteStreamConverter, FailedFinishDropsTheOldTail) {
  ByteStreamConverter c(Scheme::ISO9985, Scheme::Unicode);
  std::string out;
  c.feed("Erewan\xE0", out);
  const std::size_t written = out.size();
  EXPECT_THROW(c.finish(out), InvalidUtf8);
  EXPECT_EQ(out.size(), written) << "nothing of the failed text's tail";
  EXPECT_EQ(fed(c, {"abc"}), "աբ");  // "c" alone reads as nothing in ISO 9985
}

TEST(Converters, MovedFromStartAfresh) {
  ByteStreamConverter a(Scheme::Unicode, Scheme::ISO9985);
  std::string out;
  a.feed("Եր", out);
  ByteStreamConverter b(std::move(a));
  EXPECT_EQ(fed(b, {"ևան"}), "Erewan");
  EXPECT_EQ(fed(a, {"Երևան"}), "Erewan");  // NOLINT(bugprone-use-after-move): usable by design
  EXPECT_LE(a.maxOutput(1), std::numeric_limits<std::size_t>::max());
  a.reset();

  StreamConverter s(Scheme::Unicode, Scheme::ISO9985);
  StreamConverter t(std::move(s));
  std::u16string u;
  s.feed(u"ա", u);  // NOLINT(bugprone-use-after-move)
  s.finish(u);
  EXPECT_EQ(u, u"a");
  EXPECT_EQ(s.leftOut(), 0u);
}

// A number cast to Scheme that names no scheme is refused at every entry, on either side, and
// never read as an index.
TEST(Schemes, ValuesOutsideTheEnumerationAreRefused) {
  const auto refused = [](auto call) {
    EXPECT_THROW(call(), std::invalid_argument);
  };
  for (const Scheme bad : {static_cast<Scheme>(kSchemeCount), static_cast<Scheme>(42),
                           static_cast<Scheme>(-1)}) {
    for (const auto& [from, to] : {std::pair{bad, Scheme::Unicode}, std::pair{Scheme::Unicode, bad}}) {
      refused([&] { convert(from, to, u"a"); });
      refused([&] { convertBytes(from, to, "a"); });
      refused([&] { StreamConverter c(from, to); });
      refused([&] { ByteStreamConverter c(from, to); });
      refused([&] { findPair(from, to); });
      refused([&] { NoConversion e(from, to); });
    }
    refused([&] { info(bad); });
  }
  // The library goes on as before.
  EXPECT_EQ(convertBytes(Scheme::Unicode, Scheme::ISO9985, "Երևան"), "Erewan");
}

TEST(Sizes, NeverWrap) {
  constexpr std::size_t kMax = std::numeric_limits<std::size_t>::max();
  EXPECT_THROW(engine::checkedMul(kMax / 2, 3), std::length_error);
  EXPECT_THROW(engine::checkedAdd(kMax, 1), std::length_error);
  EXPECT_EQ(engine::checkedMul(kMax / 4, 4), kMax / 4 * 4);
  ByteStreamConverter c(Scheme::ISO9985, Scheme::Unicode);
  EXPECT_EQ(c.maxOutput(kMax), kMax);
  EXPECT_EQ(c.maxOutput(kMax / 8), kMax);
  EXPECT_LT(c.maxOutput(1 << 16), kMax);
  // The bound holds for a piece that grows the most: a Latin unit that decomposes to three.
  std::string out;
  const std::string worst = "\xF0\x9D\x85\xA0";  // U+1D160: NFC gives three code points
  c.feed(worst, out);
  const std::size_t bound = c.maxOutput(0);
  const std::size_t before = out.size();
  c.finish(out);
  EXPECT_LE(out.size() - before, bound);
}

// Peak memory of convertBytes on a large text, measured in a child process: near the input plus
// the output, not a multiple of them.
TEST(ConvertBytes, PeakStaysNearInputPlusOutput) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's own memory hides the figure";
#else
  constexpr std::size_t kInput = std::size_t{64} << 20;
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::string input(kInput, '\xB3');  // ArmSCII-8 small AYB: two bytes each in UTF-8
    const std::string out = convertBytes(Scheme::ArmSCII8, Scheme::Unicode, input);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto peak = static_cast<std::size_t>(usage.ru_maxrss) * 1024;
    _exit(out.size() == 2 * kInput && peak < kInput + out.size() + (std::size_t{48} << 20) ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << "peak above input + output + 48 MiB";
#endif
}

}  // namespace
}  // namespace hyconv
