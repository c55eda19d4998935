// Helpers shared by the tests: readable literals, running one procedure, the Armenian word list.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "engine/engine.hpp"
#include "simd/kernels.hpp"
#include "unicode/utf8.hpp"
#include "hyconv/hyconv.hpp"

namespace hyconv::test {

// Runs `body` under each kernel tier this machine has, each forced in turn, then goes back to the
// tier in use before.
template <class Body>
void underEveryTier(Body body) {
  const simd::Tier had = simd::kernels().tier;
  for (const simd::Tier tier : simd::kTiers) {
    if (!simd::use(tier)) continue;
    SCOPED_TRACE("kernels: " + std::string(simd::nameOf(tier)));
    body(tier);
  }
  simd::use(had);
}

// UTF-8 source text to UTF-16 units.
// The pairs of the dispatch table, without the misread sources' pairs (their text is read back
// first, then goes through the pair from Unicode; utf16's bytes are not UTF-8).
inline std::vector<Pair> tablePairs() {
  std::vector<Pair> list;
  for (const Pair& p : pairs())
    if (!isMisreadSource(p.from)) list.push_back(p);
  return list;
}

inline std::u16string u16(std::string_view utf8) {
  unicode::Utf8Decoder d;
  engine::UnitBuffer out;
  d.decode(utf8, out);
  d.finish(out);
  return out.take();
}

inline std::string u8(std::u16string_view units) {
  unicode::Utf8Encoder e;
  std::string out;
  e.encode(units, out);
  e.finish(out);
  return out;
}

// ArmSCII-8 text: one unit per byte value.
inline std::u16string units(std::initializer_list<int> values) {
  std::u16string out;
  for (int v : values) out.push_back(static_cast<char16_t>(v));
  return out;
}

// Units as "41 531 ..." (hex), so that a failed comparison shows exactly what differs.
inline std::string show(std::u16string_view text) {
  std::string out;
  char buf[8];
  for (char16_t u : text) {
    if (!out.empty()) out += ' ';
    std::snprintf(buf, sizeof buf, "%X", static_cast<unsigned>(u));
    out += buf;
  }
  return out;
}

inline std::u16string run(engine::ConversionProcedure procedure, std::u16string_view text) {
  return engine::convertWhole(procedure, text);
}

// One row of a table of cases: an input and what the procedure must make of it.
struct Case {
  std::u16string in;
  std::u16string out;
};

inline void expectAll(engine::ConversionProcedure procedure, const std::vector<Case>& cases) {
  for (const Case& c : cases)
    EXPECT_EQ(show(run(procedure, c.in)), show(c.out)) << "input: " << show(c.in);
}

// A pair's conversion of `text` fed in pieces of `piece` units (or bytes), then finished.
inline std::u16string streamed(Scheme from, Scheme to, std::u16string_view text,
                               std::size_t piece) {
  StreamConverter c(from, to);
  std::u16string out;
  for (std::size_t at = 0; at < text.size(); at += piece) c.feed(text.substr(at, piece), out);
  c.finish(out);
  return out;
}
inline std::string streamedBytes(Scheme from, Scheme to, std::string_view bytes,
                                 std::size_t piece) {
  ByteStreamConverter c(from, to);
  std::string out;
  for (std::size_t at = 0; at < bytes.size(); at += piece) c.feed(bytes.substr(at, piece), out);
  c.finish(out);
  return out;
}

// ArmSCII-8 text held as units, as the raw bytes it stands for.
inline std::string bytesOf(std::u16string_view armscii8) {
  std::string bytes;
  for (char16_t u : armscii8) bytes.push_back(static_cast<char>(u));
  return bytes;
}

// The words of the Armenian word list (Unicode, affix flags removed), or none if it is absent.
inline std::vector<std::u16string> armenianWords() {
  std::vector<std::u16string> words;
  std::ifstream in(HYCONV_WORDLIST);
  std::string line;
  bool first = true;
  while (std::getline(in, line)) {
    if (first) {  // the first line is the count
      first = false;
      continue;
    }
    const auto slash = line.find('/');
    if (slash != std::string::npos) line.resize(slash);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    if (!line.empty()) words.push_back(u16(line));
  }
  return words;
}

}  // namespace hyconv::test
