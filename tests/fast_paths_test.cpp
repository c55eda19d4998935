// Every fast path gives exactly what the rule walk gives, whole and cut anywhere.
#include <gtest/gtest.h>

#include <random>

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

}  // namespace
}  // namespace hyconv
